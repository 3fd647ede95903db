// The user centre in the SDK's whole run: a player signs in through the channel adapter, taps the
// floating button, which opens the user centre, changes tabs, and logs out from the mine page;
// the logout reaches the adapter's logout notice and the user centre closes. From the floating
// button the welfare tab's real pages are reached by taps and swipes (the rebate button, a gift
// received and copied), and the strategy tab builds its reviews on their first visit only.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UserCentreFixture.h"
#include "platform/aggregation/ChannelAdapterInterface.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "sdk/account/AccountScreens.h"
#include "sdk/channel/ChannelAdapter.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/core/views/BVMHelperBtn.h"
#include "sdk/usercenter/QxSuPagesVC.h"
#include "sdk/usercenter/QxSuWebVC.h"

namespace velmo::test {
namespace {

using namespace platform;
using Dict = Value::Dictionary;
using Array = Value::Array;

class UserCentreFlowTest : public UserCentreFixture {
protected:
    // A tab's item in the tab bar.
    bool tapTab(sdk::QxSuTabBarVC& tabs, const std::string& title) {
        // Searches only inside the tab bar, so a page label with the same title is never tapped.
        // Returns false if nothing is found or the tap fails.
        UIView* item = driver.find([&](UIView& v) {
            return ScreenDriver::textOf(v) == title && v.isDescendantOfView(&tabs.tabBar());
        });
        return item && driver.tap(*item);
    }
    // The first view showing `text` inside `root`.
    UIView* textIn(UIView& root, const std::string& text) {
        // Returns the first match in the driver's search order, limited to views under `root`.
        return driver.find([&](UIView& v) { return ScreenDriver::textOf(v) == text && v.isDescendantOfView(&root); });
    }
    sdk::QxSuPagesVC& container(sdk::QxSuTabBarVC& tabs, size_t index) {
        // Each tab's controller is taken to be a navigation controller whose root is a
        // QxSuPagesVC. at() throws for an index past the last tab.
        auto& navigation = static_cast<UINavigationController&>(*tabs.viewControllers().at(index));
        return static_cast<sdk::QxSuPagesVC&>(*navigation.viewControllers().front());
    }
};

// Home reply with "a" set to 1 and a user info entry. Tests that open the user centre feed it to
// "sdkhomexiao/index".
Value mineReply() {
    return Value(Dict{{"a", Value(1)}, {"c", Value(Dict{{"uinfo", Value(Dict{{"nicename", Value("小明")}})}})}});
}

TEST_F(UserCentreFlowTest, TheFloatingButtonOpensItAndItsLogoutReachesTheAdapter) {
    // Replies for the password login, the sub-account list that signInAsAPlayer chooses from, and
    // the user centre's home request.
    setReplies({{"login/dologin", Value(Dict{{"z", Value(1)}, {"b", Value("player01")}, {"c", Value("pw")},
                                            {"d", Value("main-sign")}, {"sid", Value("s1")}, {"rz", Value("0")},
                                            {"isck", Value("1")}, {"nrz", Value("1")}})},
                {"loginxiao/xiaohao",
                 Value(Dict{{"code", Value(1)},
                            {"data", Value(Array{Value(Dict{{"id", Value(31)}, {"nickname", Value("小号一")},
                                                            {"username", Value("xh31")}, {"sign", Value("sub-sign")},
                                                            {"login_time", Value("1700000031")}, {"lasttime", Value(1)}})})}})},
                {"sdkhomexiao/index", Value(Dict{{"a", Value(1)}, {"c", Value(Dict{{"uinfo", Value(Dict{{"nicename", Value("小明")}})}})}})}});
    sdk::installAccountScreens();
    sdk::installUserCentre();
    std::vector<std::string> notices;
    // Keeps only names that begin with "Channel". rfind with position 0 acts as a prefix test, so
    // other notices are dropped.
    auto token = NotificationCenter::defaultCenter().addObserver("", [&](const Notification& n) {
        if (n.name.rfind("Channel", 0) == 0)
            notices.push_back(n.name);
    });
    sdk::ChannelAdapter::defaultChannel().login();
    // Gives the login window time to appear before the fixture signs in through it.
    driver.advance(0.6);
    signInAsAPlayer("player01", "secret1", "小号一");
    // Exactly one notice after signing in: the login, with no logout yet.
    ASSERT_EQ(notices, std::vector<std::string>{kChannelLoginNotification});
    ASSERT_TRUE(sdk::BVMHelperBtn::exists());
    ASSERT_FALSE(sdk::BVMHelperBtn::shared().isHidden());

    // Half hidden on the edge, it is first dragged into the screen.
    sdk::BVMHelperBtn::shared().setCenter(CGPoint{187, 300});
    ASSERT_TRUE(driver.tap(sdk::BVMHelperBtn::shared())) << driver.lastFailure();
    driver.advance(0.5);
    ASSERT_NE(driver.byText("我的"), nullptr) << "the user centre is open";
    // The floating button hides while the user centre is open.
    EXPECT_TRUE(sdk::BVMHelperBtn::shared().isHidden());
    // Opening asks for the home data once.
    EXPECT_EQ(requestsTo("sdkhomexiao/index").size(), 1u);
    ASSERT_TRUE(driver.tapText("攻略")) << driver.lastFailure();
    driver.advance(0.3);
    EXPECT_NE(driver.byText("评论"), nullptr) << "the strategy tab's strip";
    ASSERT_TRUE(driver.tapText("我的")) << driver.lastFailure();
    driver.advance(0.3);
    // The logout lies at the page's end: a finger on a row draws the page up first.
    ASSERT_TRUE(driver.dragOn("实名认证", CGPoint{0, -500})) << driver.lastFailure();
    ASSERT_TRUE(driver.tapText("退出登录")) << driver.lastFailure();
    driver.advance(0.5);
    // Removed before the checks because the callback writes into `notices`, a local that is
    // destroyed when the test ends.
    NotificationCenter::defaultCenter().removeObserver(token);
    // The logout notice follows the login in order, and nothing else came through.
    EXPECT_EQ(notices, (std::vector<std::string>{kChannelLoginNotification, kChannelLogoutNotification}));
    EXPECT_EQ(driver.byText("退出登录"), nullptr) << "the user centre closed";
    // Besides the notice, the logout must also have reached the server.
    EXPECT_FALSE(requestsTo("login/logout").empty()) << "the server heard of the logout";
}

TEST_F(UserCentreFlowTest, TheLoginWindowsAgreementLinksOpenTheUserCentresWebPage) {
    sdk::installAccountScreens();
    sdk::installUserCentre();
    // Both callbacks do nothing, because this test only follows the link.
    sdk::SdkLoginWindow::shared().loadAlterLoginVC([](auto&&...) {}, [](auto&&...) {});
    driver.advance(0.6);
    // The phone form's link (the form in sight).
    UIView* link = driver.find([](UIView& v) {
        if (ScreenDriver::textOf(v) != "《用户协议》")
            return false;
        for (UIView* up = v.superview(); up; up = up->superview()) {
            if (up->layoutClassName() == "QxPhoneLoginView")
                return true;
        }
        return false;
    });
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(driver.tap(*link)) << driver.lastFailure();
    driver.advance(0.5);
    // The newest window's root sits in a navigation controller that holds the login window and,
    // above it, the pushed web page.
    UIViewController* root = UIApplication::shared().windows().back()->rootViewController().get();
    ASSERT_NE(root, nullptr);
    UINavigationController* navigation = root->navigationController();
    ASSERT_NE(navigation, nullptr);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto& page = static_cast<sdk::QxSuWebVC&>(*navigation->viewControllers().back());
    EXPECT_EQ(page.name, "用户协议");
    // The page's address is the server URL plus "Agreement/xieyi", and its web view starts loading
    // that same address.
    EXPECT_EQ(page.url, serverUrl() + "Agreement/xieyi");
    EXPECT_TRUE(page.isShowSuperVc);
    // webView is held weakly, so it is locked before use.
    ASSERT_TRUE(page.webView.lock());
    ASSERT_TRUE(page.webView.lock()->lastStartedRequest());
    EXPECT_EQ(page.webView.lock()->lastStartedRequest()->url, serverUrl() + "Agreement/xieyi");
    ASSERT_TRUE(driver.tap(*page.backBtn())) << driver.lastFailure();
    driver.advance(0.5);
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "back pops to the login window";
}

TEST_F(UserCentreFlowTest, TheWelfareTabsPagesAreReachedByTapsAndSwipesAndAGiftIsReceivedAndCopied) {
    // The gift comes first unreceived (status "0"), then as a copy with status "1". The card reply
    // carries the two lists in that order.
    Dict gift{{"id", Value(31)}, {"name", Value("新手礼包")}, {"status", Value("0")}, {"code", Value("VLM-8F3K")},
              {"card_context", Value("进游戏兑换")}, {"end_time", Value("2026-12-31")}, {"excerpt", Value("金币×100")}};
    Dict received = gift;
    received["status"] = Value("1");
    setReplies({{"sdkhomexiao/index", mineReply()},
                {"Sdkdetail/fuli",
                 Value(Dict{{"a", Value(1)}, {"b", Value("ok")},
                            {"c", Value(Dict{{"fanli", Value("单日充值满100元返利10%")},
                                             {"vipList", Value(Array{Value(Dict{{"item1", Value("VIP1")}, {"item2", Value("100")}})})},
                                             {"box_content", Value("每日登录送好礼")}})}})},
                {"Sdkdetail/gameActivity", Value(Dict{{"lists", Value(Array{})}, {"now_page", Value(1)}, {"total_page", Value(1)}})},
                {"Sdkdetail1/card", Value(Array{Value(Array{Value(gift)}), Value(Array{Value(received)})})},
                {"Card1/receive", Value(Dict{{"a", Value(1)}, {"b", Value("领取成功")}})}});
    std::shared_ptr<sdk::QxSuTabBarVC> tabs = openFromTheFloatingButton();
    ASSERT_TRUE(tabs) << "the floating button opened the user centre";
    ASSERT_TRUE(tapTab(*tabs, "福利")) << driver.lastFailure();
    driver.advance(0.5);
    // The welfare tab is the second tab, index 1.
    sdk::QxSuPagesVC& welfare = container(*tabs, 1);
    // Its first page must be a real page built with the reply, not a placeholder.
    ASSERT_FALSE(sdk::UserCentrePages::isPlaceholder(*welfare.childViewControllers().at(0)));
    EXPECT_NE(textIn(*welfare.view(), "单日充值满100元返利10%"), nullptr) << "the welfare page's reply shown";

    // The rebate button leads to the customer service, the fifth tab.
    UIView* rebate = textIn(*welfare.view(), "申请返利");
    ASSERT_NE(rebate, nullptr);
    ASSERT_TRUE(driver.tap(*rebate)) << driver.lastFailure();
    driver.advance(0.3);
    EXPECT_EQ(tabs->selectedIndex(), 4u);

    ASSERT_TRUE(tapTab(*tabs, "福利")) << driver.lastFailure();
    driver.advance(0.3);
    // Two swipes over the pages (the welfare page's scroll view, then the activities' table).
    for (const char* title : {"活动", "礼包"}) {
        ASSERT_TRUE(driver.page(*welfare.scrollView(), 1)) << driver.lastFailure();
        driver.advance(1);
        ASSERT_NE(welfare.nowBtn(), nullptr);
        EXPECT_EQ(welfare.nowBtn()->currentTitle(), title);
    }
    // The offset that the two one-page swipes end at.
    EXPECT_EQ(welfare.scrollView()->contentOffset().x, 750);
    // The third child is the gifts page, and the searches below stay inside it.
    UIView& gifts = *welfare.childViewControllers().at(2)->view();
    UIView* receive = textIn(gifts, "领取");
    ASSERT_NE(receive, nullptr) << "the gifts page shows the gift";
    ASSERT_TRUE(driver.tap(*receive)) << driver.lastFailure();
    // Long enough for the receipt's reply and the list's reload to arrive.
    driver.advance(3);
    EXPECT_EQ(requestsTo("Card1/receive").size(), 1u);
    // Two list requests: the first load and the reload after the receipt.
    EXPECT_EQ(requestsTo("Sdkdetail1/card").size(), 2u) << "the list again after the receipt";
    UIView* copy = textIn(gifts, "复制");
    ASSERT_NE(copy, nullptr) << "the received gift offers its code";
    ASSERT_TRUE(driver.tap(*copy)) << driver.lastFailure();
    // The code reaches the pasteboard at once, while the toast waits 0.1 s. At 0.05 s it has not
    // shown; at 0.11 s it has.
    EXPECT_EQ(driver.pasteboard(), "VLM-8F3K");
    driver.advance(0.05);
    EXPECT_NE(lastToast(), "复制成功") << "not before 0.1 s";
    driver.advance(0.06);
    EXPECT_EQ(lastToast(), "复制成功");
}

TEST_F(UserCentreFlowTest, TheStrategyTabBuildsTheReviewsOnTheirFirstVisitAndSwipingBackReloadsNothing) {
    setReplies({{"sdkhomexiao/index", mineReply()},
                {"Sdkdetail/gonglue",
                 Value(Dict{{"lists", Value(Array{Value(Dict{{"post_title", Value("新手攻略")}, {"post_date", Value("2026-12-01")},
                                                            {"openurl", Value("https://127.0.0.1:1/a")}})})},
                            {"now_page", Value(1)}, {"total_page", Value(1)}})},
                {"Sdkcomments/get",
                 Value(Dict{{"a", Value(1)}, {"b", Value("ok")},
                            {"c", Value(Dict{{"lists", Value(Array{Value(Dict{{"id", Value(5)}, {"full_name", Value("玩家5")},
                                                                               {"content", Value("画面精致")}})})},
                                             {"now_page", Value(1)}, {"total_page", Value(1)}})}})}});
    std::shared_ptr<sdk::QxSuTabBarVC> tabs = openFromTheFloatingButton();
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(tapTab(*tabs, "攻略")) << driver.lastFailure();
    driver.advance(0.5);
    sdk::QxSuPagesVC& strategy = container(*tabs, 3);
    EXPECT_NE(textIn(*strategy.view(), "新手攻略"), nullptr);
    EXPECT_EQ(requestsTo("Sdkdetail/gonglue").size(), 1u);
    // The reviews page exists but neither loads its view nor asks the server anything until it is
    // first shown.
    EXPECT_TRUE(requestsTo("Sdkcomments/get").empty()) << "the reviews wait for their first visit";
    UIViewController& reviews = *strategy.childViewControllers().at(1);
    EXPECT_FALSE(sdk::UserCentrePages::isPlaceholder(reviews));
    EXPECT_FALSE(reviews.isViewLoaded());

    // Swiping onto the second page builds the reviews view and requests the reviews once.
    ASSERT_TRUE(driver.page(*strategy.scrollView(), 1)) << driver.lastFailure();
    driver.advance(1);
    ASSERT_NE(strategy.nowBtn(), nullptr);
    EXPECT_EQ(strategy.nowBtn()->currentTitle(), "评论");
    ASSERT_TRUE(reviews.isViewLoaded());
    // Kept so the test can later check that the same view is still used.
    UIView* built = reviews.view().get();
    EXPECT_NE(textIn(*built, "画面精致"), nullptr) << "the review listed";
    EXPECT_EQ(requestsTo("Sdkcomments/get").size(), 1u);

    for (const char* title : {"攻略", "评论"}) {
        // -1 swipes back to the strategy page and 1 forward to the reviews, one page each time.
        ASSERT_TRUE(driver.page(*strategy.scrollView(), std::string(title) == "攻略" ? -1 : 1)) << driver.lastFailure();
        driver.advance(1);
        EXPECT_EQ(strategy.nowBtn()->currentTitle(), title);
    }
    // Returning to the page neither rebuilds the view nor repeats either request.
    EXPECT_EQ(reviews.view().get(), built) << "built once";
    EXPECT_EQ(requestsTo("Sdkdetail/gonglue").size(), 1u) << "nothing reloaded";
    EXPECT_EQ(requestsTo("Sdkcomments/get").size(), 1u) << "nothing reloaded";
}

}  // namespace
}  // namespace velmo::test
