// The whole chain behind the shell's aggregation client when the settings choose the channel:
// shell, channel aggregation client, channel adapter, SDK facade and a login window that answers
// as a player signing in would, and back to the game; with the loopback SDK server.

#include <gtest/gtest.h>

#include "SdkFacadeFixture.h"
#include "ShellFixture.h"
#include "platform/aggregation/ChannelAggregationClient.h"
#include "sdk/channel/ChannelAdapter.h"

namespace velmo::test {
namespace {

using platform::Value;

// Drives the full chain through a real AppDelegate. The shell's calls land in `record`: sent
// lines, and log lines that `log.contains` checks. The SDK's requests are checked through
// `paths()`, and its login and pay windows through `screens` from SdkFacadeFixture.
class ChannelChainTest : public SdkFacadeFixture {
protected:
    // The channel config is written, the adapter registered and the channel client installed
    // before the delegate launches, so launching already finds the channel that the settings
    // choose.
    void SetUp() override {
        SdkFacadeFixture::SetUp();
        ExternalInterface::reset();
        // The channel_type 7 here is what the first test reads back from channelType(), and the cq
        // "vlmo" appears in the game's user id "agg_vlmo_ann".
        writeBundleFile("ChannelConfigFile.cfg",
                        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>channel_type</key><string>7</string>"
                        "<key>cq</key><string>vlmo</string></dict></plist>");
        sdk::registerChannelAdapter();
        platform::AggregationClient::install(std::make_unique<platform::ChannelAggregationClient>());
        shellDefaults = std::make_unique<platform::UserDefaults>(home / "shell-defaults.json");
        // Keeps the userInfo of the latest aggregation login notification, so a test can compare
        // exactly what the client announced.
        clientLogins = platform::NotificationCenter::defaultCenter().addObserver(
            platform::kAggregationLoginNotification,
            [this](const platform::Notification& n) { clientLoginInfo = n.userInfo; });
        auto runtime = std::make_unique<RecordingRuntime>(record, *shellDefaults);
        delegate = std::make_unique<AppDelegate>(std::move(runtime), host, testSettings(), *shellDefaults,
                                                 home / "shell-bundle", home / "Caches");
        // Draining after launch lets the SDK's start-up request settle, so the first test sees
        // exactly one path, "Service/getkefu".
        ASSERT_TRUE(delegate->didFinishLaunching({}));
        drain();
    }
    // The observer goes first because its callback captures `this`, and the delegate is released
    // before the client is uninstalled.
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(clientLogins);
        delegate.reset();
        platform::AggregationClient::install(nullptr);
        ExternalInterface::reset();
        SdkFacadeFixture::TearDown();
    }
    // Sends `name` and `value` as the game's JSON message with no callback, then drains so every
    // consequence is visible to the next check.
    void fromGame(const std::string& name, const std::string& value) {
        ExternalInterface::toNative(ExternalInterface::messageJson(name, value), nullptr);
        drain();
    }
    // A task on the main queue can start a transfer (the logout's request goes out after its
    // report), and a transfer's completion posts the next task: settle until neither is left.
    void drain() {
        // The loop runs at most eight rounds; if work is still pending after that it returns
        // anyway, and the following expectations see whatever has settled.
        for (int i = 0; i < 8; ++i) {
            settle();
            if (platform::MainQueue::pending() == 0 && sdk::SdkHTTPClient::Loader::get().inFlight() == 0)
                return;
        }
    }
    // Finds the first sent line that starts with `name` and a space, and parses the rest as JSON.
    // For "onUserInfo {…}" it parses from character 11 on. It returns an empty dictionary when no
    // such line parses to a dictionary.
    Value::Dictionary sentJson(const std::string& name) const {
        for (const std::string& line : record.sent)
            if (line.rfind(name + " ", 0) == 0) {
                Value v;
                if (Value::fromJson(line.substr(name.size() + 1), v) && v.dictionary())
                    return *v.dictionary();
            }
        return {};
    }

    ShellEvents record;
    RecordingHost host{record};
    std::unique_ptr<platform::UserDefaults> shellDefaults;
    std::unique_ptr<AppDelegate> delegate;
    platform::NotificationCenter::ObserverId clientLogins = 0;
    Value::Dictionary clientLoginInfo;
};

TEST_F(ChannelChainTest, ALoginInTheWindowReachesTheGameAsTheChannelsUser) {
    EXPECT_TRUE(log.contains("初始化成功"));
    EXPECT_EQ(paths(), (std::vector<std::string>{"Service/getkefu"})) << "the SDK started";
    EXPECT_EQ(platform::AggregationClient::defaultInstance().channelType(), 7);

    fromGame("@onClickLogin", "");
    ASSERT_EQ(screens->calls, (std::vector<std::string>{"QxLoginVC"}));
    // The window answers as a player signing in: the user "ann" with the token "sig".
    screens->loginSuccess(std::string("t"), std::string("ann"), std::string("sig"), std::string("1"));
    drain();
    EXPECT_EQ(clientLoginInfo, (Value::Dictionary{{"error", 0}, {"msg", "login success"}, {"user_token", "sig"}}));
    EXPECT_EQ(platform::AggregationClient::defaultInstance().userId(), "ann");
    Value::Dictionary user = sentJson("onUserInfo");
    // The uid is the prefix "agg", then the channel's cq "vlmo", then the user "ann", joined by
    // underscores.
    EXPECT_EQ(user["uid"], Value("agg_vlmo_ann")) << "agent word, channel, user";
    EXPECT_EQ(user["token"], Value("sig"));
    EXPECT_FALSE(log.contains("登录失败"));
}

TEST_F(ChannelChainTest, APaymentAndALogoutComeBackThroughTheClient) {
    fromGame("@onClickLogin", "");
    screens->loginSuccess(std::string("t"), std::string("ann"), std::string("sig"), std::string("1"));
    drain();

    fromGame("@onClickPay", R"({"order_id": "cp-1", "amount": 6, "role_id": "r1", "server_id": "s1"})");
    ASSERT_EQ(screens->calls.back(), "QxPayVC");
    // The amount 6 reaches the pay window with two decimals.
    EXPECT_EQ(screens->pay.aliPayMoney, "6.00");
    EXPECT_EQ(screens->pay.roleId, "r1");
    EXPECT_EQ(screens->pay.cpExtend, "12345678-1") << "the client's own order id";
    screens->payFailed(std::string("支付失败"), std::string("0"), std::string("6.00"));
    drain();
    // The shell's failure line names the client's order id before the game's "cp-1".
    EXPECT_TRUE(log.contains("充值失败数据12345678-1,cp-1")) << "-31 reaches the shell as -400";

    // The account switch logs out through the client: the user id is cleared and the SDK's last
    // request is the logout.
    fromGame("@SwitchAccount", "");
    EXPECT_TRUE(log.contains("注销成功"));
    EXPECT_EQ(platform::AggregationClient::defaultInstance().userId(), "");
    EXPECT_EQ(paths().back(), "login/logout");
}

// The SDK's recharge codes map to the shell's codes: 0 stays 0, -31 becomes -400, and -32 becomes
// -401.
TEST(ChannelClientMapping, RechargeErrors) {
    EXPECT_EQ(platform::ChannelAggregationClient::shellRechargeError(0), 0);
    EXPECT_EQ(platform::ChannelAggregationClient::shellRechargeError(-31), -400);
    EXPECT_EQ(platform::ChannelAggregationClient::shellRechargeError(-32), -401);
}

}  // namespace
}  // namespace velmo::test
