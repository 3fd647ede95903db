#pragma once
// The welfare and strategy tabs' container, built once: a capsule strip of title buttons over a
// horizontally paged scroll view with one child page per button. A page's view is built (and its
// first request sent) on the first visit of its page only; the strip follows swipes; a tap on the
// selected button does nothing; back closes the user centre. The pages come from the user
// centre's page makers by name (a placeholder where a maker is missing). A page gets its
// appearance calls, as UIKit gives them to a child whose view enters the window: when it is first
// shown while the container is, and with the container after that while it is the page in sight.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::sdk {

class QxSuPagesVC : public platform::UIViewController, public platform::UIScrollViewDelegate {
public:
    static constexpr int kButtonTagBase = 10;
    static constexpr float kStripHeight = 36;

    struct Page {
        const char* stripTitle;
        const char* pageName;
    };
    // The navigation title, the pages in order, and the strip's width for a view width.
    QxSuPagesVC(const char* title, std::vector<Page> pages, std::function<float(float viewWidth)> stripWidth);

    // Made on first access.
    const std::shared_ptr<platform::UIView>& topView();
    const std::shared_ptr<platform::UIScrollView>& scrollView();
    const std::shared_ptr<platform::UIButton>& backBtn();
    platform::UIButton* nowBtn() const { return selected.lock().get(); }

    void viewDidLoad() override;
    void addVcs();
    void doBtnClick(platform::UIButton& button);
    void goBack();
    void scrollViewDidEndScrollingAnimation(platform::UIScrollView& view) override;
    void scrollViewDidEndDecelerating(platform::UIScrollView& view) override;

protected:
    // The page in sight: it appears and disappears with the container (its tab).
    platform::UIViewController* shownChild() const override;

private:
    void loadShownPage(platform::UIScrollView& view);
    size_t shownIndex() const;

    const char* navigationTitle;
    std::vector<Page> pageList;
    std::function<float(float)> widthOfStrip;
    std::shared_ptr<platform::UIView> strip;
    std::shared_ptr<platform::UIScrollView> pager;
    std::shared_ptr<platform::UIButton> back;
    std::weak_ptr<platform::UIButton> selected;
};

// The welfare tab: "福利", "活动", "礼包", "开服"; the strip 64 points narrower than the view.
class QxSuWelfareVC : public QxSuPagesVC {
public:
    QxSuWelfareVC();
};

// The strategy tab: "攻略", "评论"; the strip 240 points wide.
class QxSuStrategyVC : public QxSuPagesVC {
public:
    QxSuStrategyVC();
};

}  // namespace velmo::sdk
