// The shell's message handlers, the messages it sends the game, and the client's notifications.

#include "ShellFixture.h"
#include "platform/foundation/Clock.h"

namespace velmo::test {
namespace {

using platform::Value;

// Parses JSON text into a dictionary. A failed parse records a test failure that shows the text.
// Text that parses to something other than an object yields an empty dictionary, so the comparison
// that follows fails instead of dereferencing null.
Value::Dictionary parseObject(const std::string& json) {
    Value v;
    EXPECT_TRUE(Value::fromJson(json, v)) << json;
    return v.dictionary() ? *v.dictionary() : Value::Dictionary();
}

// The value of the one message sent under `name`.
std::string sentValue(const ShellEvents& r, const std::string& name) {
    // Matches by prefix: `rfind(name + " ", 0) == 0` checks only the start of each sent line. The
    // trailing space keeps "onLogout" from also matching a longer name. For "onUserInfo {...}" the
    // value is everything after the 11th character. Exactly one match is required, so a missing or
    // repeated message fails.
    std::string found;
    int count = 0;
    for (const auto& s : r.sent)
        if (s.rfind(name + " ", 0) == 0) {
            found = s.substr(name.size() + 1);
            ++count;
        }
    EXPECT_EQ(count, 1) << name;
    return found;
}

// These are the scripted client's answers. The login test expects uid "agg_qx01_10001", which
// joins "agg", the config's "cq" code and the login's userId.
const char* kLoginScript = R"({
    "init": {"error": 0}, "channelType": 7, "config": {"cq": "qx01"},
    "login": {"error": 0, "msg": "login success", "userId": "10001", "userNick": "Ann", "user_token": "tok-1"},
    "logout": {"error": 0, "msg": "logout"}})";

// The echo must carry the value verbatim: empty, with quotes, and with a trailing newline. `sent`
// is cleared on each pass so every check sees one message.
TEST_F(ShellTest, SendToNativeEchoes) {
    launch();
    for (const char* value : {"", "hello", "{\"a\":1} with \"quotes\"\n"}) {
        record.sent.clear();
        fromGame("sendToNative", value);
        EXPECT_EQ(record.sent, (std::vector<std::string>{std::string("sendToJS Native get message: ") + value}));
    }
}

TEST_F(ShellTest, InitializationIsAnsweredWithTheSettings) {
    launch();
    fromGame("@initializationSDK", "");
    EXPECT_TRUE(log.contains("Get @initializationSDK: "));
    // Every member is compared as a string, including code "0" and the fixture's settings.
    EXPECT_EQ(parseObject(sentValue(record, "onInitializeComplete")),
              (Value::Dictionary{{"code", "0"}, {"agent_id", "agg"}, {"channelId", "abcd"}, {"pfID", "10000"},
                                 {"host", "http://game.test"}, {"gameVersion", "1.0.0"}}));
}

TEST_F(ShellTest, LoginIsAnsweredWithTheUserAndTheToolBar) {
    useClient(kLoginScript);
    launch();
    fromGame("@onClickLogin", "");
    // The device id is compared with the delegate's own value, so the test does not depend on what
    // the id is.
    EXPECT_EQ(parseObject(sentValue(record, "onUserInfo")),
              (Value::Dictionary{{"uid", "agg_qx01_10001"}, {"userName", "Ann"}, {"token", "tok-1"},
                                 {"deviceId", delegate->deviceId()}, {"channelId", "qx01"}}));
    // Showing the tool bar is the client's last step after a successful login.
    EXPECT_EQ(client->callLog().back(), "showToolBar 1");
}

// Without a config "cq", the channel falls back to channelType 7, giving uid "agg_7_5". With no
// nick, no token and no stored UUID, the answer holds only uid and channelId.
TEST_F(ShellTest, LoginWithoutChannelCodeOrDeviceId) {
    useClient(R"({"channelType": 7, "login": {"error": 0, "userId": "5"}})");
    launch();
    // The UUID is removed after launch and before login, and the expected answer has no deviceId,
    // so the login reads the stored value at that moment.
    defaults->removeObjectForKey("UUID");
    fromGame("@onClickLogin", "");
    EXPECT_EQ(parseObject(sentValue(record, "onUserInfo")),
              (Value::Dictionary{{"uid", "agg_7_5"}, {"channelId", "7"}}));
}

TEST_F(ShellTest, FailedLoginShowsAnAlertAndSendsNothing) {
    // A login error of -2 ends in the alert below, with its title, message and button joined by
    // "|", and in no onUserInfo.
    useClient(R"({"login": {"error": -2, "msg": "cancelled"}})");
    launch();
    fromGame("@onClickLogin", "");
    EXPECT_TRUE(record.sent.empty());
    EXPECT_EQ(record.events, (std::vector<std::string>{"alert 提示|登录失败|确定"}));
}

TEST_F(ShellTest, SwitchAccountLogsOutAtOnceAndAgainOnTheClientsAnswer) {
    useClient(kLoginScript);
    launch();
    fromGame("@SwitchAccount", "");
    // The first onLogout is sent at once. The second follows the client's successful logout
    // answer.
    EXPECT_EQ(record.sent, (std::vector<std::string>{"onLogout ", "onLogout "}));
    // Only the tail of the client's call log is compared, because it begins with the calls made at
    // launch.
    std::vector<std::string> calls(client->callLog().end() - 2, client->callLog().end());
    EXPECT_EQ(calls, (std::vector<std::string>{"logout", "hideToolBar"}));
    EXPECT_TRUE(log.contains("注销成功"));
}

TEST_F(ShellTest, FailedLogoutSendsOnlyTheImmediateOnLogout) {
    // With a logout error of -1, only the immediate onLogout goes out and the failure is logged.
    useClient(R"({"logout": {"error": -1}})");
    launch();
    fromGame("@SwitchAccount", "");
    EXPECT_EQ(record.sent, (std::vector<std::string>{"onLogout "}));
    EXPECT_TRUE(log.contains("注销失败"));
}

TEST_F(ShellTest, StateMessages) {
    launch();
    // The loading view is shown and its event cleared, so only a removal can appear in
    // `record.events` later.
    delegate->showLoadingView();
    record.events.clear();
    fromGame("@onState", R"({"state":"starting"})");
    EXPECT_TRUE(log.contains("Engine starting"));
    // These are ignored without a log line or an event: another state, a missing "state" key, an
    // array, and a non-string state.
    for (const char* ignored : {R"({"state":"paused"})", R"({"other":1})", R"(["running"])", R"({"state":3})"})
        fromGame("@onState", ignored);
    EXPECT_TRUE(record.events.empty());
    // Unquoted keys make the JSON unparsable. This case logs a failure and still removes nothing.
    fromGame("@onState", "{state:running}");
    EXPECT_TRUE(log.contains("onState message failed to analyze"));
    EXPECT_TRUE(record.events.empty());
    // Only a "running" state removes the loading image.
    fromGame("@onState", R"({"state":"running"})");
    EXPECT_TRUE(log.contains("Engine is rendering"));
    EXPECT_EQ(record.events, (std::vector<std::string>{"removeLoadingImage"}));
    EXPECT_FALSE(delegate->loadingViewShown());
}

TEST_F(ShellTest, OpenUrlOpensOnlyWebPages) {
    launch();
    struct Case {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://game.test/help?a=1", true},
        {"http://game.test/", true},
        {"HTTPS://Game.Test/x", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"tel:10086", false},
        {"weixin://dl/business", false},
        {"http://", false},
        {"not a url", false},
        {"https://game.test/a b", false},
        {"", false},
    };
    // Events and log are cleared per case, so a refusal line from one URL cannot satisfy the check
    // for the next. Only http and https URLs with a host and no spaces open, and the scheme's case
    // does not matter.
    for (const Case& c : cases) {
        record.events.clear();
        log.clear();
        fromGame("@openUrl", c.url);
        if (c.opened) {
            EXPECT_EQ(record.events, (std::vector<std::string>{std::string("openUrl ") + c.url})) << c.url;
        } else {
            EXPECT_TRUE(record.events.empty()) << c.url;
            EXPECT_TRUE(log.contains("@openUrl refused")) << c.url;
        }
    }
}

TEST_F(ShellTest, CopyAndDialog) {
    launch();
    // A copy goes to the pasteboard. A dialog becomes an alert with the same title and button as a
    // failed login.
    fromGame("@onCopy", "code 1234");
    fromGame("@onShowDialog", "服务器维护中");
    EXPECT_EQ(record.events, (std::vector<std::string>{"pasteboard code 1234", "alert 提示|服务器维护中|确定"}));
}

TEST_F(ShellTest, MessagesThatOnlyLog) {
    launch();
    // Each of these five messages only logs "Get <name>: <value>".
    for (const char* name : {"@onError", "@onJSError", "@adJustData", "@restartApp", "@onTips"}) {
        fromGame(name, "v");
        EXPECT_TRUE(log.contains(std::string("Get ") + name + ": v")) << name;
    }
    EXPECT_TRUE(record.events.empty());
    EXPECT_TRUE(record.sent.empty());
}

// A script that throws every frame reports every error to the shell; the shell's log line for it
// is written once a second, with a count.
TEST_F(ShellTest, RepeatedErrorReportsLogOnceASecond) {
    // The stepped clock moves only by `advanceMicros`, which makes the once-a-second grouping
    // exact. It is uninstalled at the end.
    platform::SteppedClock clock;
    platform::Clock::setCurrent(&clock);
    launch();
    // Frame 0 at t=0 logs the full message. Frames 1 to 49 (0.02 s to 0.98 s) are counted. Frame
    // 50 at t=1.0 s writes "repeated 49 times" and the full message again. Frames 51 to 74 leave
    // 24 counted, written when the delegate is destroyed. The count line keeps only the message's
    // first line.
    for (int frame = 0; frame < 75; ++frame) {  // 1.5 seconds at 50 frames a second
        fromGame("@onJSError", "Error: boom\n    at loop");
        clock.advanceMicros(20000);
    }
    EXPECT_EQ(log.count("Get @onJSError: Error: boom\n    at loop"), 2u);
    EXPECT_EQ(log.count("Get @onJSError: Error: boom (repeated 49 times)"), 1u);
    delegate.reset();  // the count still open is written at the end
    EXPECT_EQ(log.count("Get @onJSError: Error: boom (repeated 24 times)"), 1u);
    platform::Clock::setCurrent(nullptr);
}

TEST_F(ShellTest, RoleReportCreationOrUpdate) {
    launch();
    // A report without data_type is a creation. zone_id keeps its JSON type as serverId, and an
    // absent vip_level stays null.
    fromGame("@reportInfo", R"({"zone_id": 12, "role_name": "Ann"})");
    EXPECT_TRUE(client->lastRoleWasCreation());
    EXPECT_EQ(client->lastRole().serverId, Value(12)) << "passed on as the number it was";
    EXPECT_EQ(client->lastRole().gameRoleName, Value("Ann"));
    EXPECT_TRUE(client->lastRole().vipLevel.isNull());
    // When a report has zone_id, its server_id is not used as serverId.
    fromGame("@reportInfo", R"({"zone_id": "s1", "role_name": "Ann", "data_type": null, "server_id": "ignored"})");
    EXPECT_FALSE(client->lastRoleWasCreation()) << "any data_type member makes it an update";
    EXPECT_EQ(client->lastRole().serverId, Value("s1"));
}

TEST_F(ShellTest, MalformedRoleOrPaymentIsRefusedWithALogLine) {
    launch();
    // Refused role reports: not JSON, an array, an empty object, data_type alone, and empty text.
    const char* roles[] = {"not json", "[1,2]", "{}", R"({"data_type": 1})", ""};
    for (const char* value : roles) {
        log.clear();
        fromGame("@reportInfo", value);
        EXPECT_TRUE(log.contains("@reportInfo refused")) << value;
    }
    // Refused orders: no order_id, an empty or null one, and truncated JSON.
    const char* orders[] = {"not json", "[1,2]", "{}", R"({"order_id": ""})", R"({"order_id": null, "amount": 6})",
                            R"({"amount": 6, "goods_desc": "gems"})", R"({"order_id": "a")"};
    for (const char* value : orders) {
        log.clear();
        fromGame("@onClickPay", value);
        EXPECT_TRUE(log.contains("@onClickPay refused")) << value;
    }
    // The single call is the client's start, so no refused message reached the client.
    EXPECT_EQ(client->callLog().size(), 1u) << "only the client's start: no role report, no payment";
    EXPECT_TRUE(record.sent.empty());
}

TEST_F(ShellTest, PaymentFillsRoleAndOrderFromTheGame) {
    useClient(R"({"pay": {"error": 0, "orderId": "AG-1"}})");
    launch();
    // goods_desc fills both goodsID and productDesc, and goods_name2 fills productName.
    fromGame("@onClickPay", R"({"order_id": "cp-7", "goods_desc": "60 gems", "goods_name2": "Gems", "count": 2,
                               "amount": 6.5, "server_id": 3, "zone_id": 99, "role_id": "r1", "role_name": "Ann",
                               "role_level": 30, "vip_level": 2, "money_yb": 100, "party_name": "P",
                               "server_name": "S3", "ProdId": "p60", "ItemId": 60})");
    const auto& order = client->lastOrder();
    EXPECT_EQ(order.goodsID, Value("60 gems"));
    EXPECT_EQ(order.productDesc, Value("60 gems"));
    EXPECT_EQ(order.productName, Value("Gems"));
    EXPECT_EQ(order.cpOrderID, Value("cp-7"));
    EXPECT_EQ(order.count, 2);
    EXPECT_DOUBLE_EQ(order.amount, 6.5);
    EXPECT_EQ(order.callbackUrl, "http://127.0.0.1/pay/notify");
    // extrasParams is JSON holding the fixed pfid plus ProdId as "pid" and ItemId as "iid", with
    // ItemId keeping its numeric type.
    EXPECT_EQ(parseObject(order.extrasParams), (Value::Dictionary{{"pfid", "10000"}, {"pid", "p60"}, {"iid", 60}}));
    const auto& role = client->lastRole();
    EXPECT_EQ(role.serverId, Value(3)) << "a payment reads server_id, not zone_id";
    EXPECT_EQ(role.serverName, Value("S3"));
    EXPECT_EQ(role.gameRoleID, Value("r1"));
    EXPECT_EQ(role.gameUserLevel, Value(30));
    EXPECT_EQ(role.vipLevel, Value(2));
    EXPECT_EQ(role.gameUserBalance, Value(100));
    EXPECT_EQ(role.partyName, Value("P"));
    // The success line joins the client's order id and then the game's cp order id.
    EXPECT_TRUE(log.contains("充值成功数据：AG-1,cp-7"));
    EXPECT_TRUE(record.sent.empty()) << "no payment result reaches the game";
}

TEST_F(ShellTest, PaymentWithoutCountOrAmount) {
    launch();
    // A missing count or amount becomes 0. A numeric order_id is kept as the number 42, and
    // extrasParams falls back to pfid alone.
    fromGame("@onClickPay", R"({"order_id": 42})");
    EXPECT_EQ(client->lastOrder().count, 0);
    EXPECT_EQ(client->lastOrder().amount, 0.0);
    EXPECT_EQ(client->lastOrder().cpOrderID, Value(42));
    EXPECT_EQ(parseObject(client->lastOrder().extrasParams), (Value::Dictionary{{"pfid", "10000"}}));
}

TEST_F(ShellTest, RechargeNotificationsAreOnlyLogged) {
    launch();
    struct Case {
        int error;
        const char* line;
    } cases[] = {{0, "充值成功数据：o,c"}, {-400, "充值失败数据o,c"}, {-401, "充值失败数据o,c"}, {-402, nullptr}};
    for (const Case& c : cases) {
        log.clear();
        // The notification is posted straight to the default center, without the client. Errors 0,
        // -400 and -401 each log one line, and -402 logs nothing about recharge.
        platform::NotificationCenter::defaultCenter().post(platform::kAggregationRechargeNotification,
                                                           {{"error", c.error}, {"orderId", "o"}, {"cpOrderId", "c"}});
        if (c.line)
            EXPECT_EQ(log.count(c.line), 1u) << c.error;
        else
            EXPECT_FALSE(log.contains("充值")) << c.error;
    }
    EXPECT_TRUE(record.sent.empty());
}

TEST_F(ShellTest, InitFailureAndPauseOverAreLogged) {
    // An init error of -1 is logged at launch. The scripted pauseOver makes the shell log
    // onClientPauseOver.
    useClient(R"({"init": {"error": -1, "msg": "no"}, "pauseOver": true})");
    launch();
    EXPECT_TRUE(log.contains("渠道初始化失败"));
    EXPECT_TRUE(log.contains("onClientPauseOver"));
}

TEST_F(ShellTest, HandlersQueuedPastTheDelegateDoNothing) {
    launch();
    // The message is queued while the delegate exists, and it is drained only after the delegate
    // is destroyed. The handler then finds no delegate and sends nothing.
    ExternalInterface::toNative(ExternalInterface::messageJson("sendToNative", "late"), nullptr);
    delegate.reset();
    drain();
    EXPECT_TRUE(record.sent.empty());
}

}  // namespace
}  // namespace velmo::test
