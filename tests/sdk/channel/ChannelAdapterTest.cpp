// The channel adapter: its notices (posted synchronously, state written first), the login window
// it opens once, the logouts, the real-name answer, the payment's notice, the role report, and
// the channel code from the handed-over configuration or the bundle's file in each of its forms.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "SdkFacadeFixture.h"
#include "platform/aggregation/ChannelAdapterInterface.h"
#include "platform/foundation/NotificationCenter.h"
#include "sdk/channel/ChannelAdapter.h"
#include "sdk/channel/ChannelAdapterCooperater.h"
#include "sdk/channel/ChannelNotifyInfo.h"
#include "sdk/core/VaVavInitUtil.h"

namespace velmo::test {
namespace {

using platform::Value;
using sdk::ChannelAdapter;
using Dictionary = Value::Dictionary;

class ChannelAdapterTest : public SdkFacadeFixture {
protected:
    void SetUp() override {
        SdkFacadeFixture::SetUp();
        auto& center = platform::NotificationCenter::defaultCenter();
        // The observer is registered under the empty name and then filters by the "Channel" prefix
        // itself. It records each notice as its name plus its user info as JSON.
        token = center.addObserver("", [this](const platform::Notification& n) {
            if (n.name.rfind("Channel", 0) != 0)
                return;
            notices.push_back(n.name + " " + Value(n.userInfo).toJson());
            // What the client reads back inside its handler.
            readInside.push_back(adapter().userId() + "|" + adapter().userNick() + "|" + adapter().sessionId());
        });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        SdkFacadeFixture::TearDown();
    }
    // Every test uses the one `defaultChannel` instance, so its state carries over between calls
    // within a test.
    static ChannelAdapter& adapter() { return ChannelAdapter::defaultChannel(); }
    // Opens the login window and answers it with success.
    void signIn(const char* user, const char* sign, const char* rz) {
        adapter().login();
        // If the login window did not open, the failed assertion ends only this helper, and the
        // caller goes on to fail its own checks.
        ASSERT_TRUE(screens->loginSuccess);
        screens->loginSuccess("1700000000", std::string(user), std::string(sign), std::string(rz));
    }
    static std::string fixture(const std::string& relative) {
        // The whole fixture file is read as raw bytes from under the directory named by
        // `VELMO_TEST_DATA`.
        std::ifstream in(std::string(getenv("VELMO_TEST_DATA")) + "/" + relative, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::vector<std::string> notices, readInside;
    platform::NotificationCenter::ObserverId token = 0;
};

TEST(ChannelNotifyInfoTest, NamesAndUserInformationOfEachPayload) {
    sdk::ChannelInitNotifyInfo failedInit;
    failedInit.state = 0;
    sdk::ChannelLoginNotifyInfo login = sdk::ChannelLoginNotifyInfo::info();
    login.uid = "ann";
    // `failed` starts as a copy of `cancelled`, so the two differ only in the state set below.
    // State 2 gives error -32 and state 3 gives -31.
    sdk::ChannelRechargeNotiInfo cancelled = sdk::ChannelRechargeNotiInfo::info(), failed = cancelled;
    cancelled.state = 2;
    failed.state = 3;
    struct Case {
        std::string name;
        Dictionary info;
        std::string expectedName;
        Dictionary expected;
    } cases[] = {
        {sdk::ChannelInitNotifyInfo::successInfo().getNotifyName(), sdk::ChannelInitNotifyInfo::info().getNotifyDic(),
         "ChannelInitDidFinishedNotification", {{"error", 0}, {"msg", "channel init success"}}},
        {failedInit.getNotifyName(), failedInit.getNotifyDic(), "ChannelInitDidFinishedNotification",
         {{"error", -1}, {"msg", "channel init fail"}}},
        {login.getNotifyName(), login.getNotifyDic(), "ChannelLoginNotification",
         {{"error", 0}, {"msg", "login success"}, {"userId", "ann"}}},
        {sdk::ChannelLoginNotifyInfo::zhuxiaoInfo().getNotifyName(), sdk::ChannelLoginNotifyInfo::zhuxiaoInfo().getNotifyDic(),
         "ChannelLogoutNotification", {{"error", 0}, {"msg", "logout"}}},
        {cancelled.getNotifyName(), cancelled.getNotifyDic(), "ChannelRechargeResultNotification",
         {{"error", -32}, {"msg", "recharge message"}, {"orderId", ""}, {"cpOrderId", ""}, {"sdkOrderId", ""}}},
        {failed.getNotifyName(), failed.getNotifyDic(), "ChannelRechargeResultNotification",
         {{"error", -31}, {"msg", "recharge message"}, {"orderId", ""}, {"cpOrderId", ""}, {"sdkOrderId", ""}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.name, c.expectedName);
        EXPECT_EQ(c.info, c.expected) << c.expectedName;
    }
}

TEST(ChannelAdapterAnswers, FixedTextsAndParameterText) {
    ChannelAdapter& adapter = ChannelAdapter::defaultChannel();
    EXPECT_EQ(adapter.channelName(), "斯沃克_iOS");
    EXPECT_EQ(adapter.channelVersion(), "3.2");
    EXPECT_EQ(adapter.frameworkVersion(), "v1");
    EXPECT_EQ(adapter.loginCheckLevel(), 1);
    EXPECT_FALSE(adapter.respondsTo("showToolBar:"));
    // In this parser a repeated key keeps its last value (a → "3"), a piece with several '=' keeps
    // the text after the last one (b=x=2 → "2"), and a piece without '=' maps to itself (c → "c").
    EXPECT_EQ(ChannelAdapter::praramsDicFromAtEqualStr("a=1&b=x=2&a=3&c"),
              (Dictionary{{"a", "3"}, {"b", "2"}, {"c", "c"}}));
}

TEST_F(ChannelAdapterTest, StartPostsTheInitNoticeBeforeReturningAndStartsTheSdk) {
    adapter().initWithDictionary({{"channel_type", "77"}}, {});
    // The init notice has already been posted by the time `initWithDictionary` returns, which is
    // why this check comes before any settling.
    EXPECT_EQ(notices, (std::vector<std::string>{
                           R"(ChannelInitDidFinishedNotification {"error":0,"msg":"channel init success"})"}));
    // The handed-over `channel_type` becomes the channel code exactly as given, as the text "77".
    EXPECT_EQ(adapter().channelCode(), Value("77"));
    settle();
    // After settling, starting the SDK has sent only the customer-service request.
    EXPECT_EQ(paths(), (std::vector<std::string>{"Service/getkefu"}));
}

TEST_F(ChannelAdapterTest, TwoLoginsOneWindowAndTheSessionIsInPlaceInsideTheNotice) {
    EXPECT_EQ(adapter().login(), 0);
    EXPECT_EQ(adapter().login(), 0);
    // The second login, made while the window is still open, opens no second window.
    EXPECT_EQ(screens->calls, (std::vector<std::string>{"QxLoginVC"}));
    screens->loginSuccess("1700000000", std::string("ann"), std::string("sig"), std::string("1"));
    EXPECT_EQ(notices, (std::vector<std::string>{
                           R"(ChannelLoginNotification {"error":0,"msg":"login success","sessionId":"sig","userId":"ann"})"}));
    // The nick defaults to the user name, and the session is the sign that came with the login.
    EXPECT_EQ(readInside, (std::vector<std::string>{"ann|ann|sig"}));
    bool logined = false;
    adapter().isLogined([&](bool value) { logined = value; });
    EXPECT_TRUE(logined);

    // After the window closed, a login opens one again; an empty sign leaves "sessionId" out.
    signIn("bob", "", "1");
    EXPECT_EQ(notices.back(), R"(ChannelLoginNotification {"error":0,"msg":"login success","userId":"bob"})");
    EXPECT_EQ(adapter().sessionId(), "");

    // The client's server names the account its own way.
    adapter().updateUserId(Value("u-77"));
    // Neither an empty text nor a number replaces the nick, so it stays "bob".
    adapter().updateUserNick(Value(""));
    adapter().updateUserNick(Value(5));
    EXPECT_EQ(adapter().userId(), "u-77");
    EXPECT_EQ(adapter().userNick(), "bob") << "only non-empty texts replace";
}

TEST_F(ChannelAdapterTest, LogoutsFromTheUserCentreAndFromTheClient) {
    signIn("ann", "sig", "2");
    // Code "-9" from the login window is treated as a logout: the id, nick and session are cleared
    // before the notice, and the age goes back to -1.
    screens->loginFailed(std::string("注销"), std::string("-9"));
    EXPECT_EQ(notices.back(), R"(ChannelLogoutNotification {"error":0,"msg":"logout"})");
    EXPECT_EQ(readInside.back(), "||");
    EXPECT_EQ(adapter().realNameInfo()["age"], Value(-1));
    settle();
    EXPECT_TRUE(paths().empty()) << "the adapter calls no LoginOut for -9";

    // Other failures leave the window open: nothing posted, a second login opens nothing.
    adapter().login();
    size_t posted = notices.size();
    // Failure codes other than "-9" post nothing and keep the window open, so the login that
    // follows opens no new one. The two recorded calls are the first sign-in and the login just
    // above.
    screens->loginFailed(std::string("密码错误"), std::string("3"));
    screens->loginFailed(std::string("服务器错误"), std::string("501"));
    adapter().login();
    EXPECT_EQ(notices.size(), posted);
    EXPECT_EQ(screens->calls.size(), 2u);

    EXPECT_EQ(adapter().logout(), 0);
    EXPECT_EQ(notices.back(), R"(ChannelLogoutNotification {"error":0,"msg":"logout"})");
    settle();
    EXPECT_EQ(paths(), (std::vector<std::string>{"login/logout"})) << "the client's logout runs LoginOut";
    // After the client's own logout, the shared `loginStyle` reads 2.
    EXPECT_EQ(sdk::ShareVale::sharedInstance()->loginStyle(), 2u);
}

TEST_F(ChannelAdapterTest, AForcedUpdateLeavesLoginInertUntilRestart) {
    // While an update address is set, login shows the update prompt in the window instead of the
    // login screen.
    sdk::VaVavInitUtil::sharedInstance().setUpdateUrl("https://example.com/app");
    adapter().login();
    EXPECT_EQ(window->subviews().size(), 1u) << "the update prompt";
    sdk::VaVavInitUtil::sharedInstance().setUpdateUrl(std::nullopt);
    // Clearing the address afterwards does not bring login back: later calls neither open a window
    // nor post a notice.
    adapter().login();
    adapter().login();
    EXPECT_TRUE(screens->calls.empty());
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(window->subviews().size(), 1u);
}

TEST_F(ChannelAdapterTest, RealNameInformationFromTheLoginsStatus) {
    auto info = [](bool realName, int age) {
        return Dictionary{{"realName", realName}, {"age", age}, {"realResumeGame", true}, {"other", ""}};
    };
    EXPECT_EQ(adapter().realNameInfo(), info(false, -1)) << "before any login";
    struct Case {
        const char* rz;
        Dictionary expected;
    } cases[] = {{"2", info(true, 10)}, {"1", info(true, 20)}, {"7", info(true, 20)}, {"0", info(false, -1)}};
    for (const Case& c : cases) {
        signIn("ann", "sig", c.rz);
        EXPECT_EQ(adapter().realNameInfo(), c.expected) << c.rz;
    }
}

TEST_F(ChannelAdapterTest, APaymentOpensThePayCentreAndPostsItsResult) {
    platform::ChannelProductInfo product;
    product.productOrderID = "cp-9";
    product.productName = "Gems";
    product.amount = 6;
    platform::ChannelRoleInfo role;
    role.gameRoleID = "r1";
    role.serverId = "s1";
    adapter().updatePayDict({{"order_id", "ord-1"}});
    EXPECT_EQ(adapter().buyOrderId("ord-1", product, role), 0);
    // The amount 6 is sent as the text "6.00", and the order id passed to `buyOrderId` goes out as
    // `cpExtend`.
    EXPECT_EQ(screens->pay.aliPayMoney, "6.00");
    EXPECT_EQ(screens->pay.cpExtend, "ord-1");
    EXPECT_EQ(screens->pay.roleId, "r1");
    EXPECT_EQ(screens->pay.serviceId, "s1");
    screens->paySuccess(std::string("9000"), std::string("6.00"));
    // The notice's `cpOrderId` comes from the product's `productOrderID`, and its `orderId` from
    // the order passed in.
    EXPECT_EQ(notices.back(), R"(ChannelRechargeResultNotification {"cpOrderId":"cp-9","error":0,"msg":"recharge message","orderId":"ord-1","sdkOrderId":""})");
    screens->payFailed(std::string("用户取消"), std::string("6001"), std::string("6.00"));
    EXPECT_EQ(notices.back(), R"(ChannelRechargeResultNotification {"cpOrderId":"cp-9","error":-31,"msg":"recharge message","orderId":"ord-1","sdkOrderId":""})")
        << "every failure, a cancel too, is -31";
}

TEST_F(ChannelAdapterTest, RoleReportLogsItsOutcome) {
    platform::ChannelRoleInfo role;
    role.gameRoleID = "r1";
    role.gameRoleName = "Ann";
    role.gameUserLevel = "3";
    role.serverId = "z1";
    adapter().updateRoleInfoWith(role);
    // Without a server name the report is refused with the "incomplete information" log line. With
    // the name added and settled, it logs success.
    EXPECT_TRUE(log.contains("渠道上传角色信息：信息不全"));
    role.serverName = "Zone";
    adapter().updateRoleInfoWith(role, true);
    settle();
    EXPECT_TRUE(log.contains("渠道上传角色信息：提交成功"));
    EXPECT_EQ(member(member(onlyEntry(), "fields"), "h"), Value("")) << "the adapter's attach is the empty text";

    // The setters turn a null value into "0" for fight power and "" for the party name, and write
    // an integer as its decimal text.
    role.setFightPower(Value());
    role.setPartyName(Value());
    role.setRoleCreatTime(Value(int64_t(1700000000)));
    EXPECT_EQ(role.fightPower, "0");
    EXPECT_EQ(role.partyName, "");
    EXPECT_EQ(role.roleCreatTime, "1700000000");
}

TEST_F(ChannelAdapterTest, ChannelCodeFromTheDictionaryOrTheFile) {
    const std::string plist123 =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>channel_type</key><integer>123</integer></dict></plist>";
    struct Case {
        const char* name;
        Dictionary handed;
        std::optional<std::string> file;
        const char* key;
        Value code;
        bool unreadableLine;
    } cases[] = {
        {"handed over", {{"channel_type", "77"}}, plist123, "vlmcfg", Value("77"), false},
        {"plist file", {}, plist123, "vlmcfg", Value(123), false},
        {"handed over without the key", {{"other", "x"}}, plist123, "vlmcfg", Value(123), false},
        {"DES keyed archive", {}, fixture("platform/plist/archive.des"), "vlmcfg", Value("1001"), false},
        {"DES with a key over 8 characters", {}, fixture("platform/plist/archive.des"), "vlmcfg123", Value("977"), true},
        {"DES with another key", {}, fixture("platform/plist/archive.des"), "other", Value("977"), true},
        {"DES without a key", {}, fixture("platform/plist/archive.des"), "", Value("977"), true},
        {"neither", {}, std::string("not a configuration"), "vlmcfg", Value("977"), true},
        {"no file", {}, std::nullopt, "vlmcfg", Value("977"), false},
    };
    for (const Case& c : cases) {
        log.clear();
        // Any file left by the previous case is deleted first, so the "no file" case really has
        // none.
        std::filesystem::remove(bundlePath() + "/ChannelConfigFile.cfg");
        if (c.file)
            writeBundleFile("ChannelConfigFile.cfg", *c.file);
        setSetting("sdk.channelConfigKey", Value(c.key));
        sdk::ChannelAdapterCooperater::defaultCooperater().channelCfgDic = c.handed;
        EXPECT_EQ(adapter().channelCode(), c.code) << c.name;
        EXPECT_EQ(log.contains("参数配置文件读取失败"), c.unreadableLine) << c.name;
        // None of the log lines may contain the configured key text.
        EXPECT_FALSE(log.contains("vlmcfg")) << "the key is never logged";
    }
}

}  // namespace
}  // namespace velmo::test
