#pragma once
// A strip of equal-width title buttons with separators and a border, one of them selected, which
// tells its delegate each tap (also of the selected item). Items are the strip's subviews tagged
// 1000 + their number. No screen makes one yet; it is a ready part. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"

namespace velmo::sdk {

class QxTab;

class QxTabDelegate {
public:
    virtual ~QxTabDelegate() = default;
    virtual void tabDidSelectedItemNumber(QxTab& tab, int number) = 0;
};

class QxTab : public platform::UIView {
public:
    static constexpr int kItemTagBase = 1000;

    QxTab(platform::CGRect frame, float lineWidth, platform::UIColor lineColor);

    // Builds the items (a second call adds a second set on top). An empty list builds nothing.
    void setItemsWithTitle(const std::vector<std::string>& titles, platform::UIColor normalItemColor,
                           platform::UIColor selectItemColor, platform::UIColor normalTitleColor,
                           platform::UIColor selectTitleColor, float titleTextSize, int selectItemNumber);
    void clickedButton(platform::UIButton& button);
    // Selects the item without telling the delegate; a number past the items selects none.
    void setTabStateIndex(int index);

    QxTabDelegate* delegate = nullptr;
    float lineWidth() const { return line; }
    platform::UIColor lineColor() const { return lineTint; }

private:
    void paint(platform::UIButton& button, bool selected) const;

    float line;
    platform::UIColor lineTint;
    platform::UIColor normalItem{}, selectItem{}, normalTitle{}, selectTitle{};
};

}  // namespace velmo::sdk
