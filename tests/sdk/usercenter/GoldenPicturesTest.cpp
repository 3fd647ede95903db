// The user centre's screens as pictures at 375 × 667 (tolerance 2 a channel), each made by the
// test's own first run (VELMO_UPDATE_GOLDENS=1) and looked at before it was committed, each
// reached by taps: the mine page (no phone bound), the binding form on the mine page's cover, the
// sub-account page with a row open, and the service tab's web page (the stand-in panel where no
// display is).

#include <gtest/gtest.h>

#include <memory>

#include "UserCentreFixture.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/usercenter/QxSuSubNameVC.h"
#include "sdk/usercenter/QxSuUserVC.h"

namespace velmo::test {
namespace {

using namespace platform;
using Dict = Value::Dictionary;
using Array = Value::Array;

class GoldenPicturesTest : public UserCentreFixture {
protected:
    void SetUp() override {
        UserCentreFixture::SetUp();
        paintIcons();
        sdk::ShareVale::sharedInstance()->xiaohao_nickName = std::string("小号一");
    }
    Value profile() {
        return Value(Dict{{"a", Value(1)},
                          {"c", Value(Dict{{"uinfo", Value(Dict{{"nicename", Value("小明")},
                                                                {"user_login", Value("vm_001")},
                                                                {"money", Value(128)},
                                                                {"djq", Value("3.50")},
                                                                {"starcoin", Value(6)},
                                                                {"ismobile", Value(0)},
                                                                {"id_card", Value(0)},
                                                                {"weidu", Value(2)}})},
                                           {"coupon", Value(Dict{{"money", Value("20")}, {"count", Value(3)}})}})}});
    }
    sdk::QxSuUserVC& mine(sdk::QxSuTabBarVC& tabs) {
        return static_cast<sdk::QxSuUserVC&>(
            *static_cast<UINavigationController&>(*tabs.viewControllers()[0]).viewControllers().front());
    }
};

TEST_F(GoldenPicturesTest, TheMinePageAndItsBindingForm) {
    setReplies({{"sdkhomexiao/index", profile()}});
    std::shared_ptr<sdk::QxSuTabBarVC> tabs = openUserCentre();
    ASSERT_TRUE(tabs);
    driver.advance(3);
    EXPECT_TRUE(matchesGolden(screen(), "sdk_usercentre_mine.png", 2));
    ASSERT_TRUE(driver.tapOn("手机绑定")) << driver.lastFailure();
    driver.advance(0.5);
    EXPECT_TRUE(matchesGolden(screen(), "sdk_usercentre_binding.png", 2));
}

TEST_F(GoldenPicturesTest, TheSubAccountPageWithARowOpen) {
    auto row = [](const char* id, const char* nick, const char* last) {
        return Value(Dict{{"username", Value(id)}, {"nickname", Value(nick)}, {"rolename", Value("剑客")},
                          {"rolelevel", Value("52")}, {"zonename", Value("一区")}, {"lasttime", Value(last)}});
    };
    setReplies({{"sdkhomexiao/index", profile()},
                {"Sdkhome/myxiaohao", Value(Dict{{"a", Value(1)}, {"c", Value(Array{row("xh_1", "小号一", "1"), row("xh_2", "小号二", "0")})}})}});
    std::shared_ptr<sdk::QxSuTabBarVC> tabs = openUserCentre();
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(driver.tapOn("小号管理")) << driver.lastFailure();
    driver.advance(0.5);
    auto& page = static_cast<sdk::QxSuSubNameVC&>(
        *static_cast<UINavigationController&>(*tabs->viewControllers()[0]).viewControllers().back());
    UITableView& table = *page.tableView.lock();
    auto& cell = static_cast<sdk::QxSuSuNameCell&>(*table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(driver.tap(*cell.btn.lock())) << driver.lastFailure();
    driver.advance(3);
    EXPECT_TRUE(matchesGolden(screen(), "sdk_usercentre_subaccounts.png", 2));
}

TEST_F(GoldenPicturesTest, TheServiceTab) {
    // An address that stays the same from run to run (the loopback server's port does not): the
    // mine page's request fails at once there, and its toast is waited out.
    useBaseUrl("http://127.0.0.1:9/");
    std::shared_ptr<sdk::QxSuTabBarVC> tabs = openUserCentre();
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(driver.tapText("客服")) << driver.lastFailure();
    driver.advance(5);
    EXPECT_TRUE(matchesGolden(screen(), "sdk_usercentre_service.png", 2));
}

}  // namespace
}  // namespace velmo::test
