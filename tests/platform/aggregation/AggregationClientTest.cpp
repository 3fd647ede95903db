/*
 * Tests the aggregation client the shell talks to: the fallback that answers every call as failed
 * when no client is installed, installing a client as the default instance, and the scripted
 * client that answers from a JSON script. Every answer is a notification posted on the main queue,
 * so each test makes its calls, drains the queue, then compares what the fixture heard. SetUp and
 * TearDown discard queued work and uninstall any client, so no answer or client leaks between
 * tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestTempDir.h"
#include "platform/aggregation/AggregationClient.h"
#include "platform/aggregation/ScriptedAggregationClient.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"

using namespace velmo::platform;

namespace {

// Every aggregation notification, as "<name> <user info as JSON>".
struct AggregationTest : ::testing::Test {
    velmo::test::LogCapture log;
    // Each heard notification in the order it was posted, as "<name> <user info as JSON>".
    std::vector<std::string> heard;
    NotificationCenter::ObserverId observer = 0;

    void SetUp() override {
        // Drops answers still queued from an earlier test so they cannot land in this one's list.
        MainQueue::discardAll();
        observer = NotificationCenter::defaultCenter().addObserver("", [this](const Notification& n) {
            // rfind at position 0 is a starts-with test: of everything the empty-name observer
            // receives, only names beginning with "Aggregation" are kept.
            if (n.name.rfind("Aggregation", 0) == 0)
                heard.push_back(n.name + " " + Value(n.userInfo).toJson());
        });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(observer);
        MainQueue::discardAll();
        // Puts the fallback client back as the default instance; the install test shows its
        // channel type then reads 0.
        AggregationClient::install(nullptr);
    }
    static ScriptedAggregationClient scripted(const char* json) {
        Value script;
        EXPECT_TRUE(Value::fromJson(json, script)) << json;
        // A script whose top level is not an object still builds a client, over an empty
        // dictionary, which answers no call.
        return ScriptedAggregationClient(script.dictionary() ? *script.dictionary() : Value::Dictionary());
    }
};

TEST_F(AggregationTest, WithoutAClientEverythingIsAnsweredAsFailedAfterTheCall) {
    AggregationClient& client = AggregationClient::defaultInstance();
    client.initWithConfig({"12345678", "01234567890123456789012345678901"}, {});
    client.login();
    AggregationOrderInfo order;
    order.cpOrderID = "cp-9";
    client.payOrderInfo(order, {});
    // The fallback queues its answers instead of posting them inside the call.
    EXPECT_TRUE(heard.empty()) << "answers come after the call returned";
    MainQueue::drain();
    // Each call gets its own notification with error -1; the payment's carries -400 and echoes the
    // order's cpOrderID.
    EXPECT_EQ(heard, (std::vector<std::string>{
                         R"(AggregationInitFinishedNotification {"error":-1,"msg":"aggregation client unavailable"})",
                         R"(AggregationLoginNotification {"error":-1,"msg":"aggregation client unavailable"})",
                         R"(AggregationRechargeNotification {"cpOrderId":"cp-9","error":-400,"msg":"aggregation client unavailable"})"}));
    EXPECT_EQ(client.userId(), "");
    EXPECT_FALSE(client.getConfigValue("cq"));
    EXPECT_TRUE(log.contains("login refused"));
}

TEST_F(AggregationTest, InstalledClientIsTheDefaultInstance) {
    auto fake = std::make_unique<ScriptedAggregationClient>(Value::Dictionary{{"channelType", 5}});
    ScriptedAggregationClient* raw = fake.get();
    AggregationClient::install(std::move(fake));
    EXPECT_EQ(&AggregationClient::defaultInstance(), raw);
    EXPECT_EQ(AggregationClient::defaultInstance().channelType(), 5);
    AggregationClient::install(nullptr);
    EXPECT_EQ(AggregationClient::defaultInstance().channelType(), 0);
}

TEST_F(AggregationTest, ScriptedLoginSignsInAndLogoutSignsOut) {
    auto client = scripted(R"({
        "init": {"error": 0, "msg": "ok"}, "pauseOver": true,
        "login": [{"error": -2, "msg": "cancelled"},
                  {"error": 0, "userId": "10001", "userNick": "Ann", "user_token": "t1"}],
        "logout": {"error": 0, "msg": "bye"}})");
    client.initWithConfig({"12345678", "0123"}, {});
    client.login();
    MainQueue::drain();
    EXPECT_EQ(client.userId(), "") << "a failed login signs nobody in";
    client.login();
    // Script entries are used in order and the last one repeats, so the third login gets the
    // success entry again.
    client.login();  // the last entry repeats
    MainQueue::drain();
    EXPECT_EQ(client.userId(), "10001");
    EXPECT_EQ(client.userNick(), "Ann");
    client.logout();
    MainQueue::drain();
    EXPECT_EQ(client.userId(), "");
    // "pauseOver": true adds a PauseOver notification after init; a successful login reports only
    // error and user_token, not the user's id or nick.
    EXPECT_EQ(heard, (std::vector<std::string>{
                         R"(AggregationInitFinishedNotification {"error":0,"msg":"ok"})",
                         R"(AggregationPauseOverNotification {"error":0,"msg":"pause over"})",
                         R"(AggregationLoginNotification {"error":-2,"msg":"cancelled"})",
                         R"(AggregationLoginNotification {"error":0,"user_token":"t1"})",
                         R"(AggregationLoginNotification {"error":0,"user_token":"t1"})",
                         R"(AggregationLogoutNotification {"error":0,"msg":"bye"})"}));
    // Every call is logged, unanswered ones too; initWithConfig shows both configuration strings.
    EXPECT_EQ(client.callLog(), (std::vector<std::string>{"initWithConfig 12345678 0123", "login", "login", "login", "logout"}));
}

TEST_F(AggregationTest, ScriptedPaymentRecordsTheOrderAndAnswersWithItsIds) {
    auto client = scripted(R"({"pay": [{"error": 0, "orderId": "AG-1"}, {"error": -401, "cpOrderId": "named"}]})");
    AggregationOrderInfo order;
    order.cpOrderID = "cp-1";
    order.count = 3;
    order.amount = 6.5;
    AggregationRoleInfo role;
    role.serverId = 7;
    client.payOrderInfo(order, role);
    client.payOrderInfo(order, role);
    MainQueue::drain();
    // The first answer takes cpOrderId from the order; the second entry names its own cpOrderId,
    // which replaces the order's.
    EXPECT_EQ(heard, (std::vector<std::string>{
                         R"(AggregationRechargeNotification {"cpOrderId":"cp-1","error":0,"orderId":"AG-1"})",
                         R"(AggregationRechargeNotification {"cpOrderId":"named","error":-401})"}));
    EXPECT_EQ(client.lastOrder().count, 3);
    EXPECT_EQ(client.lastRole().serverId, Value(7));
}

TEST_F(AggregationTest, CallsWithoutAScriptedAnswerStayUnanswered) {
    auto client = scripted("{}");
    client.initWithConfig({}, {});
    client.login();
    client.logout();
    client.payOrderInfo({}, {});
    client.updateRoleInfo({}, true);
    client.showToolBar(true);
    client.hideToolBar();
    MainQueue::drain();
    EXPECT_TRUE(heard.empty());
    // Seven calls are logged even though the empty script answers none, and the role update's
    // creation flag is kept.
    EXPECT_EQ(client.callLog().size(), 7u);
    EXPECT_TRUE(client.lastRoleWasCreation());
}

TEST_F(AggregationTest, ConfigurationValues) {
    auto client = scripted(R"({"channelType": 12, "config": {"cq": "qx01", "n": 5, "list": [1]}})");
    EXPECT_EQ(client.channelType(), 12);
    EXPECT_EQ(client.getConfigValue("cq"), "qx01");
    // A numeric value is returned as its text, "5"; an array, an absent key or an empty script
    // gives no value.
    EXPECT_EQ(client.getConfigValue("n"), "5");
    EXPECT_FALSE(client.getConfigValue("list"));
    EXPECT_FALSE(client.getConfigValue("absent"));
    EXPECT_FALSE(scripted("{}").getConfigValue("cq"));
}

TEST_F(AggregationTest, ScriptFilesThatCannotBeUsed) {
    velmo::test::TempDir dir;
    EXPECT_EQ(ScriptedAggregationClient::fromFile(dir / "missing.json"), nullptr);
    // An empty file, a JSON array, truncated JSON and a bare string: none is a JSON object, so
    // each yields nullptr.
    for (const char* text : {"", "[1,2]", "{\"login\":", "\"text\""}) {
        std::string path = dir / "bad.json";
        FILE* f = fopen(path.c_str(), "w");
        fputs(text, f);
        fclose(f);
        EXPECT_EQ(ScriptedAggregationClient::fromFile(path), nullptr) << text;
    }
    EXPECT_TRUE(log.contains("holds no JSON object"));
}

}  // namespace
