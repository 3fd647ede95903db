// The channel aggregation client over a recording adapter: what it hands the adapter, how it
// reads the adapter's synchronous notices, and the notifications the shell then hears (always
// after the call returned).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestTempDir.h"
#include "platform/aggregation/ChannelAggregationClient.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"

using namespace velmo::platform;

namespace {

// Posts the notices a real adapter would, synchronously, and records the calls.
struct RecordingAdapter final : ChannelAdapterInterface {
    // Every adapter call made, in order, as text, so tests compare exact sequences.
    std::vector<std::string> calls;
    Value::Dictionary config;
    ChannelProductInfo product;
    std::string id, nick, session;
    // The error code the next buyOrderId posts, set per case by the payment test.
    int64_t rechargeError = 0;

    static void post(const char* name, Value::Dictionary info) { NotificationCenter::defaultCenter().post(name, info); }
    // Keeps the configuration it was started with and posts the init notice before returning, as
    // the client expects of a real adapter.
    int initWithDictionary(const Value::Dictionary& c, const Value::Dictionary&) override {
        config = c;
        post(kChannelInitDidFinishedNotification, {{"error", 0}, {"msg", "channel init success"}});
        return 0;
    }
    std::string channelVersion() const override { return "3.2"; }
    Value channelCode() const override { return Value("977"); }
    std::string channelName() const override { return "n"; }
    std::string frameworkVersion() const override { return "v1"; }
    int loginCheckLevel() const override { return 1; }
    int login() override {
        calls.push_back("login");
        id = "ann", nick = "Ann", session = "sess";
        post(kChannelLoginNotification, {{"error", 0}, {"msg", "login success"}, {"userId", "ann"}});
        return 0;
    }
    int logout() override {
        calls.push_back("logout");
        post(kChannelLogoutNotification, {{"error", 0}, {"msg", "logout"}});
        return 0;
    }
    int isLogined(const std::function<void(bool)>&) const override { return 0; }
    std::string userId() const override { return id; }
    std::string userNick() const override { return nick; }
    std::string sessionId() const override { return session; }
    void updateUserId(const Value& v) override { calls.push_back("updateUserId " + v.asString()); }
    void updateUserNick(const Value& v) override { calls.push_back("updateUserNick " + v.asString()); }
    void updateUserDict(const Value::Dictionary& d) override { calls.push_back("updateUserDict " + Value(d).toJson()); }
    Value::Dictionary realNameInfo() const override { return {}; }
    void updateRoleInfoWith(const ChannelRoleInfo& role, bool isCreate) override {
        calls.push_back("role " + role.gameRoleID + " " + role.serverName + " " + std::to_string(isCreate));
    }
    void updatePayDict(const Value::Dictionary& d) override { calls.push_back("updatePayDict " + Value(d).toJson()); }
    // Posts the recharge result synchronously, carrying rechargeError, the client's order id and
    // the product's order id as cpOrderId.
    int buyOrderId(const std::string& orderId, const ChannelProductInfo& p, const ChannelRoleInfo&) override {
        calls.push_back("buyOrderId " + orderId);
        product = p;
        post(kChannelRechargeResultNotification,
             {{"error", int(rechargeError)}, {"msg", "recharge message"}, {"orderId", orderId}, {"cpOrderId", p.productOrderID}});
        return 0;
    }
    bool respondsTo(std::string_view selector) const override {
        // respondsTo is const but must still be recorded; answering false means the client goes no
        // further with optional calls.
        const_cast<RecordingAdapter*>(this)->calls.push_back("respondsTo " + std::string(selector));
        return false;
    }
    int openURLFromSource(const std::string& url, const std::string& source) override {
        calls.push_back("openURL " + url + " from " + source);
        return 0;
    }
    int openURL(const std::string& url) override {
        calls.push_back("openURL " + url);
        return 0;
    }
    int openURLWithOptions(const std::string& url, const Value::Dictionary&) override {
        calls.push_back("openURL " + url + " with options");
        return 0;
    }
    uint32_t supportedInterfaceOrientationsForWindow() const override { return 2; }
};

// The registry takes a plain function, so the adapter instance is reached through this global,
// which SetUp points at the fixture's member.
RecordingAdapter* adapter = nullptr;
ChannelAdapterInterface& recordingAdapter() { return *adapter; }

struct ChannelClientTest : ::testing::Test {
    velmo::test::LogCapture log;
    velmo::test::TempDir bundle;
    RecordingAdapter recording;
    ChannelAggregationClient client;
    std::vector<std::string> heard;
    NotificationCenter::ObserverId observer = 0;

    void SetUp() override {
        MainQueue::discardAll();
        std::ofstream(bundle / "ChannelConfigFile.cfg")
            << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>cq</key><string>qx7</string>"
               "<key>channel_type</key><string>7</string></dict></plist>";
        // Points the bundle at the temporary folder holding the plist; reload makes the bundle
        // read it, and TearDown reloads again after unsetting.
        setenv("VELMO_BUNDLE", bundle.path().c_str(), 1);
        Bundle::reload();
        adapter = &recording;
        // Registers under the client's adapter class name, so initWithConfig finds and starts the
        // recording adapter.
        ChannelAdapterRegistry::registerClass(kChannelAdapterClassName, &recordingAdapter);
        observer = NotificationCenter::defaultCenter().addObserver("", [this](const Notification& n) {
            if (n.name.rfind("Aggregation", 0) == 0)
                heard.push_back(n.name + " " + Value(n.userInfo).toJson());
        });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(observer);
        ChannelAdapterRegistry::registerClass(kChannelAdapterClassName, nullptr);
        MainQueue::discardAll();
        unsetenv("VELMO_BUNDLE");
        Bundle::reload();
    }
    // The adapter posts its init notice inside the call, yet the shell must hear nothing until the
    // main queue is drained.
    void start() {
        client.initWithConfig({"12345678", "0"}, {});
        EXPECT_TRUE(heard.empty()) << "answers come after the call";
        MainQueue::drain();
    }
};

TEST_F(ChannelClientTest, StartsTheAdapterByNameWithTheBundlesConfiguration) {
    start();
    // The plist's entries reach the adapter as a dictionary of strings.
    EXPECT_EQ(recording.config, (Value::Dictionary{{"channel_type", "7"}, {"cq", "qx7"}}));
    EXPECT_EQ(heard, (std::vector<std::string>{
                         R"(AggregationInitFinishedNotification {"error":0,"msg":"channel init success"})"}));
    EXPECT_EQ(client.getConfigValue("cq"), "qx7");
    EXPECT_EQ(client.getConfigValue("none"), std::nullopt);
    // The channel type comes from the adapter's code "977", not from the plist's channel_type of
    // 7.
    EXPECT_EQ(client.channelType(), 977) << "the adapter's channel code as a number";
}

TEST_F(ChannelClientTest, WithoutTheAdapterClassTheStartFails) {
    // With no factory registered, init answers error -1 and later calls such as login are refused
    // with -1 too.
    ChannelAdapterRegistry::registerClass(kChannelAdapterClassName, nullptr);
    start();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].find(R"("error":-1)"), std::string::npos);
    client.login();
    MainQueue::drain();
    EXPECT_NE(heard.back().find("AggregationLoginNotification {\"error\":-1"), std::string::npos);
}

TEST_F(ChannelClientTest, ALoginIsReadInsideTheNoticeAndAccepted) {
    start();
    client.login();
    // The client reacts inside the synchronous login notice: before login returns it pushes the
    // user's id, nick and a dictionary of both to the adapter.
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"login", "updateUserId ann", "updateUserNick Ann",
                                                         R"(updateUserDict {"userId":"ann","userName":"Ann"})"}));
    MainQueue::drain();
    // The adapter's session id becomes the user_token.
    EXPECT_EQ(heard.back(), R"(AggregationLoginNotification {"error":0,"msg":"login success","user_token":"sess"})");
    EXPECT_EQ(client.userId(), "ann");
    EXPECT_EQ(client.userNick(), "Ann");
    client.logout();
    MainQueue::drain();
    EXPECT_EQ(heard.back(), R"(AggregationLogoutNotification {"error":0,"msg":"logout"})");
    EXPECT_EQ(client.userId(), "");
}

TEST_F(ChannelClientTest, APaymentGetsAClientOrderAndItsResultIsMapped) {
    start();
    AggregationOrderInfo order;
    order.cpOrderID = Value("cp-1");
    order.amount = 6;
    AggregationRoleInfo role;
    role.gameRoleID = Value(42);
    role.serverName = Value("Zone");
    struct Case {
        int64_t adapterError;
        // Adapter recharge codes map to shell codes: 0 stays 0, -31 becomes -400, -32 becomes
        // -401.
        int shellError;
    } cases[] = {{0, 0}, {-31, -400}, {-32, -401}};
    int n = 0;
    for (const Case& c : cases) {
        recording.rechargeError = c.adapterError;
        recording.calls.clear();
        client.payOrderInfo(order, role);
        // Client order ids are the first configuration string, a dash and a count from 1:
        // 12345678-1, -2, -3.
        std::string id = "12345678-" + std::to_string(++n);
        // The order id is handed over through updatePayDict before buyOrderId is called with it.
        EXPECT_EQ(recording.calls, (std::vector<std::string>{"updatePayDict {\"order_id\":\"" + id + "\"}", "buyOrderId " + id}));
        EXPECT_EQ(recording.product.productOrderID, "cp-1");
        EXPECT_FLOAT_EQ(recording.product.amount, 6);
        MainQueue::drain();
        EXPECT_EQ(heard.back(), "AggregationRechargeNotification {\"cpOrderId\":\"cp-1\",\"error\":" +
                                    std::to_string(c.shellError) + ",\"msg\":\"recharge message\",\"orderId\":\"" + id + "\"}");
    }
    client.updateRoleInfo(role, true);
    // The creation flag is printed by to_string, so true shows as 1.
    EXPECT_EQ(recording.calls.back(), "role 42 Zone 1");
}

TEST_F(ChannelClientTest, OptionalCallsAreAskedAndURLsForwarded) {
    start();
    recording.calls.clear();
    client.showToolBar(true);
    client.applicationDidBecomeActive();
    client.openURL("x://a", "", {});
    client.openURL("x://b", "com.app", {});
    client.openURL("x://c", "com.app", {{"k", "v"}});
    // The toolbar and activation calls only ask respondsTo with their selector names; openURL
    // chooses the plain call for an empty source, the source call otherwise, and the options call
    // whenever options are given.
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"respondsTo showToolBar:", "respondsTo applicationDidBecomeActive:",
                                                         "openURL x://a", "openURL x://b from com.app",
                                                         "openURL x://c with options"}));
}

}  // namespace
