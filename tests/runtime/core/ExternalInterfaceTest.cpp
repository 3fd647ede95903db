/*
 * Tests ExternalInterface, the name-keyed message channel between the scripts and native handlers.
 * Calls toward native (callNative, toNative) are announced to NotificationCenter observers at
 * once, while the handler itself is queued on MainQueue and runs on drain. callJS messages toward
 * the scripts are announced and then queued on the task pool's main-thread queue for a
 * ScriptMessageTarget, whereas toJS and global events reach the target at once. This state is
 * static, so the fixture resets it and both queues around each test and collects announcements
 * through an observer.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "MainThreadDrain.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/core/Logger.h"
#include "runtime/core/TaskPool.h"

using velmo::ExternalInterface;
using velmo::platform::MainQueue;
using velmo::platform::NotificationCenter;

namespace {

// A context that records what reaches velmo_native.invokeCallback.
struct RecordingContext final : velmo::ScriptMessageTarget {
    // DebugModeLogsTrafficWithSecretsMasked turns this on to have traffic logged.
    bool debug = false;
    bool hasNativeObject = true;
    std::vector<std::string> delivered;
    bool isDebugMode() const override { return debug; }
    // Records the JSON and returns true. With hasNativeObject off it returns false without
    // recording, as a context lacking velmo_native would.
    bool invokeCallback(const std::string& json) override {
        if (!hasNativeObject)
            return false;
        delivered.push_back(json);
        return true;
    }
};

struct Announcement {
    std::string op, name, value;
    // Defaulted equality lets whole announcement lists be compared with EXPECT_EQ.
    bool operator==(const Announcement&) const = default;
};

struct ExternalInterfaceTest : ::testing::Test {
    velmo::test::LogCapture log;
    std::mutex announcedMutex;  // senders on other threads announce too
    std::vector<Announcement> announced;
    NotificationCenter::ObserverId observer = 0;

    // reset and discardAll clear whatever an earlier test left, and TaskPool::init is needed for
    // callJS to queue. The observer copies op, name and value from each notification's userInfo.
    // The log is cleared last so setup output is not counted.
    void SetUp() override {
        ExternalInterface::reset();
        MainQueue::discardAll();
        velmo::TaskPool::init();
        velmo::Logger::setLevel(velmo::LOG_WARNING);
        observer = NotificationCenter::defaultCenter().addObserver(
            ExternalInterface::kNotificationName, [this](const velmo::platform::Notification& n) {
                std::lock_guard<std::mutex> lock(announcedMutex);
                announced.push_back({n.userInfo.at("op").asString(), n.userInfo.at("name").asString(),
                                     n.userInfo.at("value").asString()});
            });
        log.clear();
    }
    // The observer is removed first, since its lambda captures this fixture; TaskPool::shutdown
    // drops whatever callJS left queued.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(observer);
        ExternalInterface::reset();
        MainQueue::discardAll();
        velmo::TaskPool::shutdown();
        velmo::Logger::setLevel(velmo::LOG_WARNING);
    }
    // Registers a handler that appends "<tag>:<value>" to `calls`.
    static void record(const std::string& name, const std::string& tag, std::vector<std::string>& calls) {
        // The handler holds calls by reference, so the vector must live until the main queue is
        // drained.
        ExternalInterface::registerHandler(name, [tag, &calls](const std::string& v) { calls.push_back(tag + ":" + v); });
    }
};

// A name with '|' anywhere, even alone or at the end, is refused with a warning and is then
// unknown to callNative; neither step is announced.
TEST_F(ExternalInterfaceTest, NameWithVerticalBarIsRefusedAndNeverFound) {
    std::vector<std::string> calls;
    for (const char* name : {"a|b", "|", "end|"}) {
        SCOPED_TRACE(name);
        log.clear();
        EXPECT_FALSE(ExternalInterface::registerHandler(name, [&](const std::string&) { calls.push_back("ran"); }));
        EXPECT_TRUE(log.contains(std::string("Warning: function name (") + name + ") have illegal character"));
        EXPECT_FALSE(ExternalInterface::callNative(name, "v"));
        EXPECT_TRUE(log.contains(std::string(name) + " is not found."));
    }
    MainQueue::drain();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(announced.empty()) << "refused names and unknown messages are not announced";
}

// Only the second handler is kept, with one warning. Both registrations are announced as "add"
// with an empty value, then the call as "callnative".
TEST_F(ExternalInterfaceTest, SecondRegistrationReplacesTheFirstWithOneWarning) {
    std::vector<std::string> calls;
    record("@onTips", "first", calls);
    EXPECT_FALSE(log.contains("already exists"));
    record("@onTips", "second", calls);
    EXPECT_EQ(log.count("Warning: @onTips already exists."), 1u);
    ExternalInterface::callNative("@onTips", "hello");
    MainQueue::drain();
    EXPECT_EQ(calls, (std::vector<std::string>{"second:hello"}));
    EXPECT_EQ(announced, (std::vector<Announcement>{{"add", "@onTips", ""},
                                                    {"add", "@onTips", ""},
                                                    {"callnative", "@onTips", "hello"}}));
}

// The handler is picked when the call is queued, not when it runs, so "1" reaches the old one even
// after the replacement.
TEST_F(ExternalInterfaceTest, ReplacedHandlerStillRunsForCallsQueuedBeforeIt) {
    std::vector<std::string> calls;
    record("m", "old", calls);
    ExternalInterface::callNative("m", "1");
    record("m", "new", calls);
    ExternalInterface::callNative("m", "2");
    MainQueue::drain();
    EXPECT_EQ(calls, (std::vector<std::string>{"old:1", "new:2"}));
}

// toNative parses the JSON, announces at once and queues the handler; drain reports the one task
// it ran.
TEST_F(ExternalInterfaceTest, HandlerRunsOnlyAfterTheScriptCallReturned) {
    std::vector<std::string> calls;
    record("sendToNative", "h", calls);
    announced.clear();
    ExternalInterface::toNative(R"({"functionName":"sendToNative","value":"ping"})", nullptr);
    EXPECT_EQ(announced, (std::vector<Announcement>{{"callnative", "sendToNative", "ping"}})) << "announced at once";
    EXPECT_TRUE(calls.empty()) << "the handler waits for the main queue";
    EXPECT_EQ(MainQueue::drain(), 1u);
    EXPECT_EQ(calls, (std::vector<std::string>{"h:ping"}));
}

TEST_F(ExternalInterfaceTest, ScriptMessagesThatAreRefused) {
    std::vector<std::string> calls;
    record("x", "h", calls);
    announced.clear();
    // Every refused shape, including an empty string and cut JSON, ends in the same log line about
    // an empty functionName, with nothing queued or announced.
    const char* refused[] = {
        R"({"functionName":"","value":"v"})",  // empty name
        R"({"value":"v"})",                    // no name
        R"({"functionName":7,"value":"v"})",   // name not a string
        R"(["x","v"])",                        // not an object
        "not json at all",
        "",
        R"({"functionName":"x","value":)",     // cut short
    };
    for (const char* json : refused) {
        SCOPED_TRACE(json);
        log.clear();
        ExternalInterface::toNative(json, nullptr);
        EXPECT_EQ(log.count("ExternalInterface: length of functionName is 0."), 1u);
    }
    MainQueue::drain();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(announced.empty());
}

// A script's message nested 80,000 levels deep is refused with the reason, and nothing is sent
// (the reader was recursive: the process died of a stack overflow).
TEST_F(ExternalInterfaceTest, DeeplyNestedMessagesAreRefusedWithTheReason) {
    std::vector<std::string> calls;
    record("x", "h", calls);
    std::string deep(80000, '[');
    deep += std::string(80000, ']');
    // All three exceed the 256-level limit: 80,000 levels inside value, 80,000 as the whole
    // message, and 300 arrays inside two objects. Each refused message also logs the empty
    // functionName line.
    const std::string messages[] = {
        R"({"functionName":"x","value":)" + deep + "}",
        deep,
        R"({"functionName":"x","value":{"a":)" + std::string(300, '[') + std::string(300, ']') + "}}",
    };
    for (const std::string& json : messages) {
        log.clear();
        ExternalInterface::toNative(json, nullptr);
        EXPECT_TRUE(log.contains("ExternalInterface: a message from the scripts is refused: nests "
                                 "deeper than 256 levels"));
        EXPECT_TRUE(log.contains("ExternalInterface: length of functionName is 0."));
    }
    // loadErrorValue falls back the same way for a too-deep text: url null and code "0".
    EXPECT_EQ(ExternalInterface::loadErrorValue(R"({"code":404,"url":)" + deep + "}"),
              R"({"error":"load","url":null,"code":"0"})");
    MainQueue::drain();
    EXPECT_TRUE(calls.empty());
}

TEST_F(ExternalInterfaceTest, ValuesThatAreNotStrings) {
    std::vector<std::string> calls;
    record("x", "h", calls);
    struct Case {
        const char* json;
        const char* value;
    } cases[] = {
        {R"({"functionName":"x"})", ""},
        {R"({"functionName":"x","value":5})", "5"},
        {R"({"functionName":"x","value":null})", "null"},
        {R"({"functionName":"x","value":{"a": [1, true]}})", R"({"a":[1,true]})"},
        {R"({"functionName":"x","value":"with \"quotes\" and \u4e2d"})", "with \"quotes\" and \xe4\xb8\xad"},
    };
    for (const Case& c : cases)
        ExternalInterface::toNative(c.json, nullptr);
    MainQueue::drain();
    ASSERT_EQ(calls.size(), std::size(cases));
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], std::string("h:") + cases[i].value) << cases[i].json;
}

// A call to an unknown name returns false and logs, queueing and announcing nothing.
TEST_F(ExternalInterfaceTest, UnknownHandlerIsLoggedAndNothingIsQueued) {
    EXPECT_FALSE(ExternalInterface::callNative("@velmoGameStarted", "1"));
    EXPECT_TRUE(log.contains("@velmoGameStarted is not found."));
    EXPECT_EQ(MainQueue::pending(), 0u);
    EXPECT_TRUE(announced.empty());
}

// callJS announces at once but delivers only when the main thread's tasks are drained, in call
// order, each message wrapped by messageJson.
TEST_F(ExternalInterfaceTest, MessagesToScriptsArriveInOrderDuringTheTick) {
    RecordingContext context;
    ExternalInterface::callJS("onLogout", "", &context);
    ExternalInterface::callJS("sendToJS", "Native get message: hi", &context);
    EXPECT_EQ(announced, (std::vector<Announcement>{{"calljs", "onLogout", ""},
                                                    {"calljs", "sendToJS", "Native get message: hi"}}));
    EXPECT_TRUE(context.delivered.empty()) << "nothing reaches the scripts outside a tick";
    velmo::test::drainMainThread();
    EXPECT_EQ(context.delivered,
              (std::vector<std::string>{R"({"functionName":"onLogout","value":""})",
                                        R"({"functionName":"sendToJS","value":"Native get message: hi"})"}));
}

// Four threads send 200 messages each. Senders may interleave, but each sender's values must
// arrive 0, 1, 2 and onward in its own order.
TEST_F(ExternalInterfaceTest, MessagesToScriptsFromOtherThreadsKeepEachSendersOrder) {
    RecordingContext context;
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([t, &context] {
            for (int i = 0; i < kEach; ++i)
                ExternalInterface::callJS("m" + std::to_string(t), std::to_string(i), &context);
        });
    for (auto& s : senders)
        s.join();
    velmo::test::drainMainThread();
    ASSERT_EQ(context.delivered.size(), size_t(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (const std::string& json : context.delivered) {
        // The thread index is the single digit after "m, which holds while kThreads stays under
        // 10.
        int t = json[json.find("\"m") + 2] - '0';
        // next[t] counts what this sender has delivered so far, so each message must equal the one
        // sent with that number.
        std::string expected = ExternalInterface::messageJson("m" + std::to_string(t), std::to_string(next[t]++));
        EXPECT_EQ(json, expected);
    }
    EXPECT_EQ(announced.size(), size_t(kThreads * kEach));
}

// A target that refuses delivery and a null target are both dropped with the same warning, once
// each.
TEST_F(ExternalInterfaceTest, DeliveryWithoutNativeObjectIsDroppedWithWarning) {
    RecordingContext context;
    context.hasNativeObject = false;
    ExternalInterface::callJS("onLogout", "", &context);
    ExternalInterface::callJS("onLogout", "", nullptr);
    velmo::test::drainMainThread();
    EXPECT_EQ(log.count("ExternalInterface is unregistered"), 2u);
}

// Shutting the pool down drops the queued delivery, and a fresh init starts with an empty queue.
TEST_F(ExternalInterfaceTest, MessagesQueuedWhenThePoolStopsNeverArrive) {
    RecordingContext context;
    ExternalInterface::callJS("onUserInfo", "{}", &context);
    velmo::TaskPool::shutdown();
    velmo::TaskPool::init();
    velmo::test::drainMainThread();
    EXPECT_TRUE(context.delivered.empty());
}

TEST_F(ExternalInterfaceTest, MessageJsonEscapesAsJson) {
    EXPECT_EQ(ExternalInterface::messageJson("a\"b", "line\nnext\\ \x01"),
              "{\"functionName\":\"a\\\"b\",\"value\":\"line\\nnext\\\\ \\u0001\"}");
    EXPECT_EQ(ExternalInterface::messageJson("n", "中文"), "{\"functionName\":\"n\",\"value\":\"中文\"}");
}

// sendGlobalEvent delivers at once under the name RTGlobalEvent. The value is {"cmd": <name>},
// plus "data" with its text inserted unchanged when data is given; note the space after "cmd":.
TEST_F(ExternalInterfaceTest, GlobalEventsAreDeliveredAtOnceWithoutAnnouncement) {
    RecordingContext context;
    ExternalInterface::sendGlobalEvent("AudioInterruptionBegin", std::nullopt, &context);
    ExternalInterface::sendGlobalEvent("CompassChange", std::string_view(R"({"heading":90.5})"), &context);
    ASSERT_EQ(context.delivered.size(), 2u);
    EXPECT_EQ(context.delivered[0], ExternalInterface::messageJson("RTGlobalEvent", R"({"cmd": "AudioInterruptionBegin"})"));
    EXPECT_EQ(context.delivered[1],
              ExternalInterface::messageJson("RTGlobalEvent", R"({"cmd": "CompassChange","data":{"heading":90.5}})"));
    EXPECT_TRUE(announced.empty()) << "\"RTGlobalEvent\" is not announced";
}

// The value keeps url (or null) and the code as a string, and drops path; a missing or string code
// gives "0". Fractions are cut toward zero (404.9 to 404, -1001.5 to -1001). A value beyond int64
// gives "0", so 9223372036854775807 is kept and one more is not.
TEST_F(ExternalInterfaceTest, LoadErrorValue) {
    struct Case {
        const char* input;
        const char* value;
    } cases[] = {
        {R"({"url":"http://g.example/a.js","path":"/c/a","code":404})", R"({"error":"load","url":"http://g.example/a.js","code":"404"})"},
        {R"({"url":"http://g.example/","path":"/c/i"})", R"({"error":"load","url":"http://g.example/","code":"0"})"},
        {R"({"code":-1001})", R"({"error":"load","url":null,"code":"-1001"})"},
        {"garbage", R"({"error":"load","url":null,"code":"0"})"},
        // Codes that are no 64-bit integer: truncated when they fit one, else no code.
        {R"({"code":404.9})", R"({"error":"load","url":null,"code":"404"})"},
        {R"({"code":-1001.5e0})", R"({"error":"load","url":null,"code":"-1001"})"},
        {R"({"code":1e300})", R"({"error":"load","url":null,"code":"0"})"},
        {R"({"code":-1e19})", R"({"error":"load","url":null,"code":"0"})"},
        {R"({"code":9223372036854775807})", R"({"error":"load","url":null,"code":"9223372036854775807"})"},
        {R"({"code":9223372036854775808})", R"({"error":"load","url":null,"code":"0"})"},
        {R"({"code":"404"})", R"({"error":"load","url":null,"code":"0"})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExternalInterface::loadErrorValue(c.input), c.value) << c.input;
}

// notifyState wraps its text as {"state":…}, and notifyLoadError turns its JSON into the load
// error value, sending nothing for nullopt. A script error goes to @onJSError as plain text.
TEST_F(ExternalInterfaceTest, RuntimeMessagesToTheShell) {
    std::vector<std::string> calls;
    record("@onState", "state", calls);
    record("@onError", "error", calls);
    record("@onJSError", "js", calls);
    ExternalInterface::notifyState("running");
    ExternalInterface::notifyLoadError(std::nullopt);  // no failure text: nothing at all
    ExternalInterface::notifyLoadError(std::string_view(R"({"url":"u","path":"p","code":500})"));
    ExternalInterface::notifyJSError("TypeError: x is undefined");
    MainQueue::drain();
    EXPECT_EQ(calls, (std::vector<std::string>{R"(state:{"state":"running"})",
                                               R"(error:{"error":"load","url":"u","code":"500"})",
                                               "js:TypeError: x is undefined"}));
}

// reset is announced with an empty name and value and forgets every handler, but the call queued
// before it still runs with the handler it captured.
TEST_F(ExternalInterfaceTest, ResetForgetsEveryNameButQueuedCallsStillRun) {
    std::vector<std::string> calls;
    record("a", "a", calls);
    record("b", "b", calls);
    ExternalInterface::callNative("a", "queued");
    announced.clear();
    ExternalInterface::reset();
    EXPECT_EQ(announced, (std::vector<Announcement>{{"reset", "", ""}}));
    EXPECT_FALSE(ExternalInterface::callNative("a", "late"));
    EXPECT_FALSE(ExternalInterface::callNative("b", "late"));
    MainQueue::drain();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:queued"}));
}

// In debug mode both directions are logged. In the logged form the token becomes "(secret)" and
// the keys come out token first, while the scripts get the original text; toJS delivers without a
// drain.
TEST_F(ExternalInterfaceTest, DebugModeLogsTrafficWithSecretsMasked) {
    velmo::Logger::setLevel(velmo::LOG_DEBUG);
    RecordingContext context;
    context.debug = true;
    std::vector<std::string> calls;
    record("@onClickLogin", "h", calls);
    ExternalInterface::toNative(R"({"functionName":"@onClickLogin","value":"go"})", &context);
    ExternalInterface::toJS("onUserInfo", R"({"uid":"q_1_2","token":"T0K3N"})", &context);
    EXPECT_TRUE(log.contains("External: ToNative -> @onClickLogin(go)"));
    EXPECT_TRUE(log.contains(R"x(External: ToJS -> onUserInfo({"token":"(secret)","uid":"q_1_2"}))x"));
    EXPECT_FALSE(log.contains("T0K3N"));
    ASSERT_EQ(context.delivered.size(), 1u);
    EXPECT_NE(context.delivered[0].find("T0K3N"), std::string::npos) << "the scripts get the real token";
}

// A default-constructed handler is accepted: the call returns true and queues one task, which
// drain runs and counts.
TEST_F(ExternalInterfaceTest, EmptyHandlerIsHarmless) {
    ExternalInterface::registerHandler("empty", ExternalInterface::Handler());
    EXPECT_TRUE(ExternalInterface::callNative("empty", "v"));
    EXPECT_EQ(MainQueue::drain(), 1u);
}

}  // namespace
