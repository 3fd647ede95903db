// The welfare and strategy tabs' container: the capsule strip and the pager laid out for the
// screen, pages built on their first visit only (from the page makers, or as placeholders), the
// strip following taps and swipes, a tap on the selected button doing nothing, and back closing
// the user centre with the floating button coming back unless it was switched off.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "UserCentreFixture.h"
#include "platform/uikit/UILayoutRegistry.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/core/views/BVMHelperBtn.h"
#include "platform/uikit/UITableView.h"
#include "sdk/usercenter/QxSuPagesVC.h"

namespace velmo::test {
namespace {

using namespace platform;

// A page that counts how often its view is built; its view passes touches on, so a swipe over
// it reaches the pager (the kit has no gesture arbitration between a page and its pager).
struct CountingPage : UIViewController {
    explicit CountingPage(int& loads) : loads(loads) {}
    void loadView() override { setView(std::make_shared<UIView>(UIScreen::mainBounds())); }
    void viewDidLoad() override { ++loads; }
    int& loads;
};

class ContainersTest : public UserCentreFixture {
protected:
    // Every page of the container counted under its name.
    void countPages(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            sdk::UserCentrePages::setMaker(name, [this, name](const sdk::PageArguments&) {
                return std::make_shared<CountingPage>(loads[name]);
            });
        }
    }
    // The pages whose view was built, with the times.
    std::map<std::string, int> built() const {
        std::map<std::string, int> out;
        for (const auto& [name, count] : loads) {
            if (count)
                out[name] = count;
        }
        return out;
    }
    std::string selectedTitle(sdk::QxSuPagesVC& pages) { return pages.nowBtn() ? pages.nowBtn()->currentTitle() : ""; }
    std::map<std::string, int> loads;
};

TEST_F(ContainersTest, StripAndPagerAreLaidOutForTheScreen) {
    struct Case {
        std::shared_ptr<sdk::QxSuPagesVC> pages;
        const char* title;
        CGRect strip;
        std::vector<std::string> buttons;
    };
    Case cases[] = {
        // 85 points from the screen's top: 21 under the navigation bar, where the view starts.
        {std::make_shared<sdk::QxSuWelfareVC>(), "福利", CGRectMake(32, 21, 311, 36), {"福利", "活动", "礼包", "开服"}},
        {std::make_shared<sdk::QxSuStrategyVC>(), "攻略", CGRectMake(67.5f, 21, 240, 36), {"攻略", "评论"}},
    };
    for (Case& c : cases) {
        showInNavigation(c.pages);
        EXPECT_EQ(c.pages->navigationItem().title, c.title);
        EXPECT_EQ(c.pages->topView()->frame(), c.strip) << c.title;
        EXPECT_EQ(c.pages->topView()->layer().cornerRadius(), 18);
        std::vector<std::string> titles;
        for (const auto& button : c.pages->topView()->subviews())
            titles.push_back(static_cast<UIButton&>(*button).currentTitle());
        EXPECT_EQ(titles, c.buttons);
        UIScrollView& pager = *c.pages->scrollView();
        // 21 under the strip, down to the view's foot (a tab's view ends at the tab bar).
        EXPECT_EQ(pager.frame(), CGRectMake(0, 78, 375, 667 - 44 - 78)) << c.title;
        EXPECT_EQ(pager.contentSize(), (CGSize{375.0f * float(c.buttons.size()), 0}));
        EXPECT_TRUE(pager.isPagingEnabled());
        EXPECT_EQ(selectedTitle(*c.pages), c.buttons[0]);
        EXPECT_EQ(c.pages->childViewControllers().size(), c.buttons.size());
        EXPECT_EQ(c.pages->navigationItem().leftView, c.pages->backBtn());
    }
}

TEST_F(ContainersTest, PagesAreBuiltOnTheirFirstVisitOnlyAndTheStripFollows) {
    countPages({"QxWelfareVC", "QxActivityVC", "QxGiftVC", "QxServerVC"});
    auto pages = std::make_shared<sdk::QxSuWelfareVC>();
    showInNavigation(pages);
    EXPECT_EQ(built(), (std::map<std::string, int>{{"QxWelfareVC", 1}})) << "page 0 at once";
    ASSERT_TRUE(driver.tapText("礼包"));
    driver.advance(1);
    EXPECT_EQ(pages->scrollView()->contentOffset().x, 750);
    EXPECT_EQ(built(), (std::map<std::string, int>{{"QxWelfareVC", 1}, {"QxGiftVC", 1}})) << "the pages passed stay unbuilt";
    UIView* gift = pages->childViewControllers()[2]->view().get();
    EXPECT_EQ(gift->superview(), pages->scrollView().get());
    EXPECT_EQ(gift->frame(), CGRectMake(750, 0, 375, pages->scrollView()->bounds().size.height));

    // A tap on the selected button does nothing.
    ASSERT_TRUE(driver.tapText("礼包"));
    driver.advance(1);
    EXPECT_EQ(pages->scrollView()->contentOffset().x, 750);

    // Swipes: one page back builds the activities, then the strip follows; back again rebuilds nothing.
    ASSERT_TRUE(driver.page(*pages->scrollView(), -1)) << driver.lastFailure();
    driver.advance(1);
    EXPECT_EQ(selectedTitle(*pages), "活动");
    ASSERT_TRUE(driver.page(*pages->scrollView(), -1)) << driver.lastFailure();
    driver.advance(1);
    EXPECT_EQ(selectedTitle(*pages), "福利");
    ASSERT_TRUE(driver.tapText("礼包"));
    driver.advance(1);
    EXPECT_EQ(built(), (std::map<std::string, int>{{"QxWelfareVC", 1}, {"QxActivityVC", 1}, {"QxGiftVC", 1}}));
    EXPECT_TRUE(pages->topView()->subviews()[2]->isDescendantOfView(pages->view().get()));
    EXPECT_TRUE(static_cast<UIButton&>(*pages->topView()->subviews()[2]).isSelected());
    EXPECT_FALSE(static_cast<UIButton&>(*pages->topView()->subviews()[0]).isSelected());
}

TEST_F(ContainersTest, PagesNotBuiltYetArePlaceholdersWithOneLogLineEach) {
    for (const char* name : {"QxStrategyVC", "QxPingVC"})
        sdk::UserCentrePages::setMaker(name, nullptr);
    auto pages = std::make_shared<sdk::QxSuStrategyVC>();
    showInNavigation(pages);
    ASSERT_EQ(pages->childViewControllers().size(), 2u);
    for (const auto& child : pages->childViewControllers())
        EXPECT_TRUE(sdk::UserCentrePages::isPlaceholder(*child));
    EXPECT_EQ(log.count("the page QxStrategyVC is not built yet"), 1u);
    EXPECT_EQ(log.count("the page QxPingVC is not built yet"), 1u);
    ASSERT_TRUE(driver.tapText("评论"));
    driver.advance(1);
    EXPECT_TRUE(pages->childViewControllers()[1]->isViewLoaded());
    EXPECT_EQ(log.count("QxPingVC"), 1u) << "one line, not one per visit";

    // A storyboard without one of the welfare scenes: its place is kept, so the pages after it
    // stay under their own strip buttons.
    countPages({"QxWelfareVC", "QxGiftVC", "QxServerVC"});
    sdk::UserCentrePages::setMaker("QxActivityVC", [](const sdk::PageArguments&) { return nullptr; });
    auto welfare = std::make_shared<sdk::QxSuWelfareVC>();
    showInNavigation(welfare);
    ASSERT_EQ(welfare->childViewControllers().size(), 4u);
    EXPECT_TRUE(sdk::UserCentrePages::isPlaceholder(*welfare->childViewControllers()[1]));
    EXPECT_EQ(log.count("the page QxActivityVC cannot be made"), 1u);
    ASSERT_TRUE(driver.tapText("礼包")) << driver.lastFailure();
    driver.advance(1);
    EXPECT_EQ(built(), (std::map<std::string, int>{{"QxWelfareVC", 1}, {"QxGiftVC", 1}}));
}

// Installing the user centre, as the program does, registers the classes of its lists too: the
// welfare container's gift and server pages come from the storyboard and the activity, gift and
// server rows from their cells' layouts (without them the program showed empty placeholders).
TEST_F(ContainersTest, InstallingTheUserCentreRegistersItsLists) {
    for (const char* name : {"QxGiftVC", "QxServerVC", "QxSuBillVC", "QxSuCouponVC", "QxActivityCell", "QxGiftCell",
                             "QxServerCell", "QxUserMsgCell", "QxSuOrderCell", "QxWelfareVipCell"})
        EXPECT_NE(platform::UILayoutRegistry::shared().find(name), nullptr) << name;
}

TEST_F(ContainersTest, BackClosesTheUserCentreAndTheFloatingButtonComesBackUnlessSwitchedOff) {
    for (bool switchedOff : {false, true}) {
        sdk::ShareVale::sharedInstance()->isHideSuspend = switchedOff;
        sdk::BVMHelperBtn::hide();
        auto pages = std::make_shared<sdk::QxSuWelfareVC>();
        showInNavigation(pages);
        ASSERT_NE(presenter->presentedViewController(), nullptr);
        ASSERT_TRUE(driver.tap(*pages->backBtn())) << driver.lastFailure();
        driver.advance(1);
        EXPECT_EQ(presenter->presentedViewController(), nullptr) << "switched off: " << switchedOff;
        EXPECT_EQ(sdk::BVMHelperBtn::shared().isHidden(), switchedOff);
    }
}

}  // namespace
}  // namespace velmo::test
