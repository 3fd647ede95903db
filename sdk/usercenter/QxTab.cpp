/*
 * Lays out and repaints a tab strip. The constructor draws the border, setItemsWithTitle adds one
 * button per title plus separators, and a tap runs clickedButton, which repaints through
 * setTabStateIndex before telling the delegate. The four colours are stored once and reused by
 * paint on every repaint.
 */
#include "sdk/usercenter/QxTab.h"

namespace velmo::sdk {

using namespace platform;

QxTab::QxTab(CGRect frame, float lineWidth, UIColor lineColor) : UIView(frame), line(lineWidth), lineTint(lineColor) {
    setClipsToBounds(true);
    layer().setBorderWidth(lineWidth);
    layer().setBorderColor(lineColor);
}

void QxTab::paint(UIButton& button, bool selected) const {
    button.setTitleColor(selected ? selectTitle : normalTitle, UIControlStateNormal);
    button.layer().setBackgroundColor(selected ? selectItem : normalItem);
}

void QxTab::setItemsWithTitle(const std::vector<std::string>& titles, UIColor normalItemColor, UIColor selectItemColor,
                              UIColor normalTitleColor, UIColor selectTitleColor, float titleTextSize,
                              int selectItemNumber) {
    // Stored before the empty check, so even an empty call changes later repaints.
    normalItem = normalItemColor;
    selectItem = selectItemColor;
    normalTitle = normalTitleColor;
    selectTitle = selectTitleColor;
    if (titles.empty())
        return;
    float height = frame().size.height;
    // Example: a 300-wide strip with 3 titles gives items 100 wide at x 0, 100 and 200.
    float itemWidth = frame().size.width / float(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        auto button = std::make_shared<UIButton>(CGRectMake(itemWidth * float(i), 0, itemWidth, height));
        button->setTitle(titles[i], UIControlStateNormal);
        button->titleLabel().setFont(UIFont::systemFontOfSize(titleTextSize));
        button->setTag(kItemTagBase + int(i));
        paint(*button, int(i) == selectItemNumber);
        // Weak capture, so a button's action never keeps the strip that owns it alive.
        std::weak_ptr<UIView> self = weak_from_this();
        button->addTarget(
            [self](UIControl& tapped) {
                if (auto strip = self.lock())
                    static_cast<QxTab&>(*strip).clickedButton(static_cast<UIButton&>(tapped));
            },
            UIControlEventTouchUpInside);
        addSubview(button);
    }
    for (size_t k = 1; k < titles.size(); ++k) {
        auto separator = std::make_shared<UIView>(CGRectMake(itemWidth * float(k) - line / 2, 0, line, height));
        separator->layer().setBackgroundColor(lineTint);
        addSubview(separator);
    }
}

void QxTab::clickedButton(UIButton& button) {
    // The item number comes back from the tag set when building.
    int number = button.tag() - kItemTagBase;
    setTabStateIndex(number);
    if (delegate)
        delegate->tabDidSelectedItemNumber(*this, number);
}

void QxTab::setTabStateIndex(int index) {
    for (const std::shared_ptr<UIView>& item : subviews()) {
        // Only item buttons are tagged from 1000 here, so the cast assumes no other subview
        // carries such a tag.
        if (item->tag() >= kItemTagBase)
            paint(static_cast<UIButton&>(*item), item->tag() == kItemTagBase + index);
    }
}

}  // namespace velmo::sdk
