// The user centre in the SDK's whole run: a player signs in through the channel adapter, taps the
// floating button, which opens the user centre, changes tabs, and logs out from the mine page;
// the logout reaches the adapter's logout notice and the user centre closes.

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
#include "sdk/usercenter/QxSuWebVC.h"

namespace velmo::test {
namespace {

using namespace platform;
using Dict = Value::Dictionary;
using Array = Value::Array;

class UserCentreFlowTest : public UserCentreFixture {};

TEST_F(UserCentreFlowTest, TheFloatingButtonOpensItAndItsLogoutReachesTheAdapter) {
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
    auto token = NotificationCenter::defaultCenter().addObserver("", [&](const Notification& n) {
        if (n.name.rfind("Channel", 0) == 0)
            notices.push_back(n.name);
    });
    sdk::ChannelAdapter::defaultChannel().login();
    driver.advance(0.6);
    signInAsAPlayer("player01", "secret1", "小号一");
    ASSERT_EQ(notices, std::vector<std::string>{kChannelLoginNotification});
    ASSERT_TRUE(sdk::BVMHelperBtn::exists());
    ASSERT_FALSE(sdk::BVMHelperBtn::shared().isHidden());

    // Half hidden on the edge, it is first dragged into the screen.
    sdk::BVMHelperBtn::shared().setCenter(CGPoint{187, 300});
    ASSERT_TRUE(driver.tap(sdk::BVMHelperBtn::shared())) << driver.lastFailure();
    driver.advance(0.5);
    ASSERT_NE(driver.byText("我的"), nullptr) << "the user centre is open";
    EXPECT_TRUE(sdk::BVMHelperBtn::shared().isHidden());
    EXPECT_EQ(requestsTo("sdkhomexiao/index").size(), 1u);
    ASSERT_TRUE(driver.tapText("攻略")) << driver.lastFailure();
    driver.advance(0.3);
    EXPECT_NE(driver.byText("评论"), nullptr) << "the strategy tab's strip";
    ASSERT_TRUE(driver.tapText("我的")) << driver.lastFailure();
    driver.advance(0.3);
    // The logout lies at the page's end: the page is scrolled there first.
    auto* page = static_cast<UIScrollView*>(driver.byOutlet("scrollView"));
    ASSERT_NE(page, nullptr);
    page->setContentOffset(CGPoint{0, page->contentSize().height - page->bounds().size.height});
    driver.runDue();
    ASSERT_TRUE(driver.tapText("退出登录")) << driver.lastFailure();
    driver.advance(0.5);
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(notices, (std::vector<std::string>{kChannelLoginNotification, kChannelLogoutNotification}));
    EXPECT_EQ(driver.byText("退出登录"), nullptr) << "the user centre closed";
    EXPECT_FALSE(requestsTo("login/logout").empty()) << "the server heard of the logout";
}

TEST_F(UserCentreFlowTest, TheLoginWindowsAgreementLinksOpenTheUserCentresWebPage) {
    sdk::installAccountScreens();
    sdk::installUserCentre();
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
    UIViewController* root = UIApplication::shared().windows().back()->rootViewController().get();
    ASSERT_NE(root, nullptr);
    UINavigationController* navigation = root->navigationController();
    ASSERT_NE(navigation, nullptr);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto& page = static_cast<sdk::QxSuWebVC&>(*navigation->viewControllers().back());
    EXPECT_EQ(page.name, "用户协议");
    EXPECT_EQ(page.url, serverUrl() + "Agreement/xieyi");
    EXPECT_TRUE(page.isShowSuperVc);
    ASSERT_TRUE(page.webView.lock());
    ASSERT_TRUE(page.webView.lock()->lastStartedRequest());
    EXPECT_EQ(page.webView.lock()->lastStartedRequest()->url, serverUrl() + "Agreement/xieyi");
    ASSERT_TRUE(driver.tap(*page.backBtn())) << driver.lastFailure();
    driver.advance(0.5);
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "back pops to the login window";
}

}  // namespace
}  // namespace velmo::test
