// The native WebSocket, its bridge and its adapter over a fake platform client: the state rules,
// the references the bridge counts, and the hand-off from the socket queue to the main thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "MainThreadDrain.h"
#include "platform/foundation/Clock.h"
#include "platform/net/FakeWebSocketClient.h"
#include "platform/net/SocketQueue.h"
#include "runtime/context/NativeContext.h"
#include "runtime/core/Options.h"
#include "runtime/core/TaskPool.h"
#include "runtime/script/ScriptTestContext.h"
#include "runtime/websocket/ReceiveBacklog.h"
#include "runtime/websocket/VelmoWebSocketIOS.h"
#include "runtime/websocket/WebSocket.h"
#include "runtime/websocket/WebSocketImpl.h"
#include "runtime/websocket/WebSocketUrl.h"

namespace velmo {
namespace {

using platform::FakeWebSocketClient;

TEST(WebSocketUrl, TheSeparatorAfterTheSchemeIsRepaired) {
    const std::pair<const char*, const char*> cases[] = {
        {"ws:host/path", "ws://host/path"},
        {"ws:\\host", "ws://host"},
        {"wss:///host", "wss://host"},
        {"wss://host", "wss://host"},
        {"ws:/\\/\\host:1/a", "ws://host:1/a"},
        {"ws://h:8/p:q", "ws://h:8/p:q"},  // only the first ":" counts
        {"host/x", "://ost/x"},          // no ":": the first character is replaced
        {"", ""},
    };
    // Streaming `given` into the failure message names the input that failed, since one test holds
    // every case.
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(normalizeWebSocketUrl(given), expected) << given;
}

// Each byte a URL may not hold becomes %XX in upper-case hex, byte by byte, so the UTF-8 bytes E4
// B8 96 give %E4%B8%96. A '%' followed by two hex digits is kept as written, even in lower case
// ("%7e"). Any other '%' becomes %25: "100%/" gives "100%25/", and the trailing "%4" gives "%254".
// The URL's own delimiters ([ ] : ? & = #) are left alone.
TEST(WebSocketUrl, CharactersAURLMayNotHoldAreEscapedValidEscapesKept) {
    const std::pair<const char*, const char*> cases[] = {
        {"ws://h/a b", "ws://h/a%20b"},
        {"ws://h/\xE4\xB8\x96?q=\xC3\xA9", "ws://h/%E4%B8%96?q=%C3%A9"},
        {"ws://h/%41%7e", "ws://h/%41%7e"},
        {"ws://h/%zz/100%/%4", "ws://h/%25zz/100%25/%254"},
        {"ws://[::1]:9/p?a=1&b=c#f", "ws://[::1]:9/p?a=1&b=c#f"},
        {"ws://h/\"<>\\^`{|}\x7F", "ws://h/%22%3C%3E%5C%5E%60%7B%7C%7D%7F"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(percentEncodeUrl(given), expected) << given;
}

// A script world with the WebSocket class, a native context, the task pool and fake clients.
// `log` in the script world lists every handler call as text.
class WebSocketTest : public test::ScriptTest {
protected:
    // The pool starts before anything can post to the main thread. The fake maker is installed
    // before the class is registered, so each native connect appends one FakeWebSocketClient to
    // `clients`.
    void SetUp() override {
        ScriptTest::SetUp();
        ASSERT_TRUE(TaskPool::init());
        context = std::make_unique<NativeContext>();
        platform::WebSocketClientMaker::install(std::make_unique<platform::FakeWebSocketClientMaker>(&clients));
        registerWebSocketClass(ctx, global());
        // handlers(tag) builds a fresh callback object whose log entries start with `tag`. A
        // binary message that is not an ArrayBuffer is logged with a trailing '?'. A close logs
        // ":code:reason" only when the native side passes arguments.
        eval(R"(
            var log = [];
            function handlers(tag) {
                return {
                    onOpen: function () { log.push(tag + 'open'); },
                    onMsg: function (data) {
                        log.push(tag + (typeof data === 'string' ? 'text:' + data
                                                                 : 'binary:' + new Uint8Array(data).join(',') +
                                                                   (data instanceof ArrayBuffer ? '' : '?')));
                    },
                    onError: function (message) { log.push(tag + 'error:' + message); },
                    onClose: function () {
                        log.push(tag + 'close' + (arguments.length ? ':' + arguments[0] + ':' + arguments[1] : ''));
                    },
                };
            }
            var socket = new WebSocket();
        )");
    }
    // The options and the clock are reset here so the next test starts from the defaults whatever
    // this one set.
    void TearDown() override {
        Options::shared().remove("webSocketBacklogMessages");
        Options::shared().remove("webSocketBacklogMiB");
        platform::Clock::setCurrent(nullptr);
        // The script world goes first, closing every socket still open; then each client ends
        // as the real one does after a close, which frees what the adapters still hold.
        ScriptTest::TearDown();
        for (auto& c : clients)
            c->didClose(platform::kWebSocketCloseAbnormal, "", false);
        // The pool stops only after every client has closed, so tasks those closes posted are
        // discarded with their references rather than left waiting.
        TaskPool::shutdown();
        clients.clear();
        platform::WebSocketClientMaker::install(nullptr);
        context.reset();
        // Each bridge that was created must be freed by now, whether through a run task, a
        // discarded task or the adapter's close.
        EXPECT_EQ(WebSocketImplBase::liveCountForTesting(), 0u) << "a bridge outlived its socket";
    }

    std::string logText() { return evalString("log.join(' | ')"); }
    // This reads whatever `socket` names at the moment, so a script reassignment of `socket` moves
    // it to the new object.
    WebSocket* native() { return nativeOf<WebSocket>(JSValueToObject(ctx, eval("socket"), nullptr)); }
    // at(0) throws when no client was made, which fails the test instead of reading out of range.
    FakeWebSocketClient& client() { return *clients.at(0); }
    // Events reach the script handlers only through main-thread tasks, so every check of `log`
    // follows a drain.
    void drain() { test::drainMainThread(); }

    std::unique_ptr<NativeContext> context;
    std::vector<std::shared_ptr<FakeWebSocketClient>> clients;
};

// The URL is repaired first and escaped second. The protocol list goes to the client unchanged,
// and the socket stays kConnecting until the client reports the opening.
TEST_F(WebSocketTest, OpenRepairsAndEscapesTheURLOffersTheProtocolsAndConnectsOnce) {
    eval("socket.open('ws:\\\\127.0.0.1:9/a b', 'chat,superchat', handlers(''))");
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(client().url, "ws://127.0.0.1:9/a%20b");
    EXPECT_EQ(client().protocols, "chat,superchat");
    EXPECT_EQ(client().calls().opens, 1);
    EXPECT_TRUE(client().calls().hasDelegate);
    EXPECT_EQ(native()->getState(), WebSocket::kConnecting);
}

// Without a context, open still moves the state to kConnecting and close to kClosing. No client
// exists, though, so send has nowhere to go and no event can ever arrive.
TEST_F(WebSocketTest, WithoutANativeContextNothingConnects) {
    context.reset();
    eval("socket.open('ws://h/', '', handlers(''))");
    EXPECT_TRUE(clients.empty());
    EXPECT_EQ(native()->getState(), WebSocket::kConnecting);
    eval("socket.send('x'); socket.close()");
    EXPECT_EQ(native()->getState(), WebSocket::kClosing);
    drain();
    EXPECT_EQ(logText(), "") << "no events";
}

// The send before open never reaches a client. Strings go as their UTF-8 bytes, NUL included.
// Numbers, plain objects, null and a missing argument send nothing.
TEST_F(WebSocketTest, SendGivesStringsWholeAndBytesAsTheyAreAndNothingElse) {
    eval("socket.send('before open')");
    eval("socket.open('ws://h/', '', handlers(''))");
    eval(R"(
        socket.send('a\u0000b \u4e16');
        socket.send(new Uint8Array([1, 2, 3, 4]).subarray(1, 3));
        socket.send(new Uint16Array([0x0201]).buffer);
        socket.send(new ArrayBuffer(0));
        socket.send(42);
        socket.send({ length: 2 });
        socket.send(null);
        socket.send(new DataView(new ArrayBuffer(2)));
        socket.send();
    )");
    FakeWebSocketClient::Calls calls = client().calls();
    EXPECT_EQ(calls.texts, std::vector<std::string>{std::string("a\0b \xE4\xB8\x96", 7)});
    // A DataView is the bytes it views, as every other buffer view.
    EXPECT_EQ(calls.data, (std::vector<std::vector<uint8_t>>{{2, 3}, {1, 2}, {}, {0, 0}}));
}

TEST_F(WebSocketTest, EventsFollowTheStateRules) {
    eval("socket.open('ws://h/', '', handlers(''))");
    WebSocket* ws = native();
    // Text that arrives before the opening is dropped; the log below has no entry for it.
    client().didReceiveText("before open");
    client().didOpen();
    // The repeated opening yields one "open" only.
    client().didOpen();
    client().didReceiveText(std::string("one\0two", 7));
    client().didReceiveData({1, 2, 255});
    client().didReceiveData({});
    drain();
    EXPECT_EQ(evalString("JSON.stringify(log)"), R"(["open","text:one\u0000two","binary:1,2,255","binary:"])")
        << "the NUL and what follows arrive; binary messages are ArrayBuffers";
    EXPECT_EQ(ws->getState(), WebSocket::kOpen);

    // The second close is ignored because the socket is already closing; only 4001 reaches the
    // client.
    eval("log = []; socket.close(4001, 'bye'); socket.close(4002, 'again')");
    EXPECT_EQ(ws->getState(), WebSocket::kClosing);
    EXPECT_EQ(client().calls().closes, (std::vector<std::pair<int, std::string>>{{4001, "bye"}}));
    // A message that arrives while closing is still delivered, ahead of the close event.
    client().didReceiveText("crossed our close");
    client().didClose(4001, "bye", true);
    // Nothing reported after the client's close reaches a handler, not even a failure.
    client().didReceiveText("after the close");
    client().didFail("after the close");
    drain();
    EXPECT_EQ(logText(), "text:crossed our close | close:4001:bye");
    EXPECT_EQ(ws->getState(), WebSocket::kClosed);
    // Once closed, the socket has no bridge, holds no callback object and is no longer the
    // client's delegate, so the bridge is freed right away.
    EXPECT_EQ(ws->getImpl(), nullptr);
    EXPECT_FALSE(ws->hasCallback()) << "the callback object is let go";
    EXPECT_FALSE(client().calls().hasDelegate) << "the adapter stopped being the delegate";
    EXPECT_EQ(WebSocketImplBase::liveCountForTesting(), 0u);

    // Send and close on a closed socket do nothing and reach no client.
    eval("socket.send('closed'); socket.close()");
    EXPECT_TRUE(client().calls().texts.empty());
}

// A missing or null code becomes 1005, and a reason given without a code is still passed on. A
// fractional code is truncated (3000.9 to 3000), a numeric string is read as a number, and a
// reason is turned into a string. NaN and a code beyond int range (1e12) both reach the client as
// -1.
TEST_F(WebSocketTest, CloseArgumentsReachTheClientAsGiven) {
    const std::pair<const char*, std::pair<int, std::string>> cases[] = {
        {"socket.close()", {1005, ""}},
        {"socket.close(undefined, 'ignored without a code')", {1005, "ignored without a code"}},
        {"socket.close(null)", {1005, ""}},
        {"socket.close(1000)", {1000, ""}},
        {"socket.close(3000.9, 42)", {3000, "42"}},
        {"socket.close('4000', 'text code')", {4000, "text code"}},
        {"socket.close(NaN, 'x')", {-1, "x"}},
        {"socket.close(1e12)", {-1, ""}},
    };
    for (const auto& [script, expected] : cases) {
        // Each case gets a new socket and so a new client, which is why the check reads
        // clients.back().
        eval("socket = new WebSocket(); socket.open('ws://h/', '', handlers(''))");
        eval(script);
        EXPECT_EQ(clients.back()->calls().closes, (std::vector<std::pair<int, std::string>>{expected})) << script;
        // Each connection is ended and drained within its own case, so the case's bridge is gone
        // before the next one starts.
        clients.back()->didClose(1005, "", true);
        drain();
    }
}

TEST_F(WebSocketTest, AFailedConnectionGivesTheErrorThenACloseWithoutACode) {
    eval("socket.open('ws://h/', '', handlers(''))");
    client().didFail("Could not connect to h:80: Connection refused");
    drain();
    // A failure is logged as its error followed by a close with no code or reason, and the socket
    // ends kClosed.
    EXPECT_EQ(logText(), "error:Could not connect to h:80: Connection refused | close");
    EXPECT_EQ(native()->getState(), WebSocket::kClosed);
}

TEST_F(WebSocketTest, CloseBeforeTheOpeningLeadsToTheClose) {
    eval("socket.open('ws://h/', '', handlers(''))");
    eval("socket.close()");
    EXPECT_EQ(native()->getState(), WebSocket::kClosing);
    ASSERT_EQ(client().calls().closes.size(), 1u);
    // The client reports the abandoned connection as a failure.
    client().didOpen();
    client().didFail("The connection was closed before it opened");
    drain();
    EXPECT_EQ(logText(), "error:The connection was closed before it opened | close");
}

// A second open on a connecting socket neither connects again nor changes the URL or protocols.
// Only the callback object is swapped, so the opening is logged with the second tag.
TEST_F(WebSocketTest, ASecondOpenOnlyReplacesTheCallbackObject) {
    eval("socket.open('ws://first/', '', handlers('1:'))");
    eval("socket.open('ws://second/', 'chat', handlers('2:'))");
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(client().url, "ws://first/");
    EXPECT_EQ(client().calls().opens, 1);
    client().didOpen();
    drain();
    EXPECT_EQ(logText(), "2:open");
    client().didClose(1000, "", true);
    drain();
}

// Opening a closed socket makes a new client, but none of its events reach the handlers. The log
// holds only the first close, with its empty reason ("close:1000:"), and the state stays kClosed.
TEST_F(WebSocketTest, AnOpenAfterTheCloseConnectsAgainButItsEventsAreDropped) {
    eval("socket.open('ws://h/', '', handlers(''))");
    client().didClose(1000, "", true);
    drain();
    eval("socket.open('ws://h/again', '', handlers('again:'))");
    ASSERT_EQ(clients.size(), 2u);
    clients[1]->didOpen();
    clients[1]->didReceiveText("dropped");
    clients[1]->didClose(1000, "", true);
    drain();
    EXPECT_EQ(logText(), "close:1000:");
    EXPECT_EQ(native()->getState(), WebSocket::kClosed);
}

TEST_F(WebSocketTest, ADestroyedSocketClosesItsConnectionDropsLateNotificationsAndFreesTheBridge) {
    WebSocket* ws = WebSocket::create();
    // This callback comes from script, but the socket is created and destroyed natively, so
    // release() below stands in for the script object going away.
    ObjectRef<CoreObject> callback = ObjectRef<CoreObject>::adopt(toCoreObject(ctx, eval("handlers('')")));
    ws->open("ws://h/", "", callback.get());
    client().didOpen();
    drain();
    WebSocketImpl* bridge = ws->getImpl();
    ASSERT_NE(bridge, nullptr);
    client().didReceiveText("waiting in the list");
    // The opening task has already run, so the one task counted is the text still waiting.
    EXPECT_EQ(bridge->refCountForTesting(), 3) << "the socket, the adapter and the waiting task";

    ws->release();
    // Destroying a socket that is still open closes its connection with 1005 and no reason.
    EXPECT_EQ(client().calls().closes, (std::vector<std::pair<int, std::string>>{{1005, ""}}));
    client().didReceiveText("late");
    // The drain runs the waiting task, but the socket is gone and no handler runs.
    drain();
    EXPECT_EQ(logText(), "open") << "no handler runs after the destruction";
    EXPECT_EQ(bridge->refCountForTesting(), 1) << "the adapter's, until the client's close";
    client().didClose(1005, "", true);
    EXPECT_EQ(WebSocketImplBase::liveCountForTesting(), 0u);
}

TEST_F(WebSocketTest, TasksDroppedUnrunGiveTheirReferencesBack) {
    eval("socket.open('ws://h/', '', handlers(''))");
    WebSocketImpl* bridge = native()->getImpl();
    client().didOpen();
    client().didReceiveText("never run");
    // Four references: the socket, the adapter, and the two waiting tasks (the opening and the
    // text).
    EXPECT_EQ(bridge->refCountForTesting(), 4);
    // A stop discards the main-thread list.
    TaskPool::shutdown();
    EXPECT_EQ(bridge->refCountForTesting(), 2);
    // With no pool, the close task is dropped as it is posted, with the adapter's reference.
    client().didClose(1000, "", true);
    // The last reference is the socket's, released once the script object is released.
    EXPECT_EQ(bridge->refCountForTesting(), 1);
    eval("socket = null");
    releaseScriptObjectsForTeardown();
    EXPECT_EQ(WebSocketImplBase::liveCountForTesting(), 0u);
    EXPECT_EQ(logText(), "");
}

// Bound is {bytes, messages}; a 0 side sets no bound. Reading stops when either bound is reached.
// It goes on only when the waiting bytes and the waiting count are both at or under half their
// bounds. For example, with {100, 1000} and 40-byte messages, reading stops at 3 (120 bytes),
// since 2 messages are only 80. It goes on with 1 left, since 40 bytes is at most 50.
TEST(ReceiveBacklog, ReadingStopsAtEitherBoundAndGoesOnAtHalfOfBoth) {
    struct Case {
        const char* what;
        ReceiveBacklog::Bound bound;
        size_t messageBytes;
        size_t admittedWhenStopped;  // messages waiting when reading stops
        size_t leftWhenResumed;      // messages still waiting when it goes on
    } cases[] = {
        {"4 messages", {0, 4}, 1, 4, 2},
        {"1 KiB of 256-byte messages", {1024, 0}, 256, 4, 2},
        {"the count first", {1 << 20, 3}, 10, 3, 1},
        {"the bytes first", {100, 1000}, 40, 3, 1},
        {"one message over the byte bound", {100, 0}, 500, 1, 0},
        {"one message at a time", {0, 1}, 7, 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<bool> calls;
        // The callback is told false when reading should stop and true when it may go on.
        auto backlog = std::make_shared<ReceiveBacklog>(c.bound, [&calls](bool reading) { calls.push_back(reading); });
        std::deque<std::shared_ptr<ReceiveBacklog::Share>> waiting;
        // A message stays waiting while its Share lives. The 10000 cap ends the loop if no bound
        // ever stops reading.
        while (calls.empty() && waiting.size() < 10000)
            waiting.push_back(backlog->admit(c.messageBytes));
        EXPECT_EQ(waiting.size(), c.admittedWhenStopped) << c.what;
        // The message being read as the stop lands is admitted too, and stops nothing more.
        waiting.push_back(backlog->admit(c.messageBytes));
        EXPECT_EQ(calls, std::vector<bool>{false}) << c.what;
        size_t leftWhenResumed = SIZE_MAX;
        while (!waiting.empty()) {
            waiting.pop_front();
            // This records how many were still waiting right after the pop that brought the
            // resume.
            if (calls.size() == 2 && leftWhenResumed == SIZE_MAX)
                leftWhenResumed = waiting.size();
        }
        EXPECT_EQ(leftWhenResumed, c.leftWhenResumed) << c.what;
        EXPECT_EQ(calls, (std::vector<bool>{false, true})) << c.what;
        // Once every Share is gone, the backlog has nothing counted.
        EXPECT_EQ(backlog->waitingMessages(), 0u);
        EXPECT_EQ(backlog->waitingBytes(), 0u);
    }
}

// The clock a handler of the flood test spends its time on.
platform::SteppedClock* gHandlerClock = nullptr;

// Each call costs the handler exactly 1 ms on the stepped clock; gHandlerClock must be set before
// any script calls it.
JSValueRef spendMillisecond(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*) {
    gHandlerClock->advanceMicros(1000);
    return JSValueMakeUndefined(ctx);
}

// A server that sends faster than the game handles, counted in frames: every handler takes 1 ms
// of the frame (on an injected clock), the client reads for as long as it is let, and each frame
// drains what it can. The reader stops at the bound, each frame runs its 16 ms and one message
// more, and every message arrives once, in order.
TEST_F(WebSocketTest, AFloodIsReadOnlyAsFastAsTheFramesRunItAndNothingIsLostOrReordered) {
    // Only the 64-message bound is expected to stop reading here; each message is a few bytes.
    Options::shared().set("webSocketBacklogMessages", "64");
    Options::shared().set("webSocketBacklogMiB", "0");
    platform::SteppedClock clock;
    platform::Clock::setCurrent(&clock);
    gHandlerClock = &clock;
    setGlobal("spendMillisecond", JSObjectMakeFunctionWithCallback(ctx, nullptr, spendMillisecond));
    eval(R"(
        var received = [];
        var flooded = handlers('');
        flooded.onMsg = function (data) { received.push(data); spendMillisecond(); };
        socket.open('ws://h/', '', flooded);
    )");
    client().didOpen();
    drain();
    constexpr int kMessages = 1000;
    int sent = 0;
    int frames = 0;
    size_t mostWaiting = 0;
    // The 10000-frame cap ends the test rather than looping forever if messages stop arriving.
    while (std::stoi(evalString("received.length")) < kMessages && frames < 10000) {
        // The fake reader delivers as long as the client is not paused, as a real socket read
        // would.
        while (sent < kMessages && !client().calls().readingPaused)
            client().didReceiveText(std::to_string(sent++));
        // This is the largest number of waiting tasks seen at the start of a frame.
        mostWaiting = std::max(mostWaiting, TaskPool::mainThreadTaskCount());
        TaskPool::runMainThreadTasks();
        ++frames;
        // Each frame's handlers spend 17 ms, and the clock then moves on by a further 16.667 ms.
        clock.advanceMicros(16667);  // the rest of the frame
    }
    // 58 frames of 17 messages handle 986 messages, so the 59th frame handles the last 14.
    EXPECT_EQ(frames, 59) << "17 messages a frame";
    EXPECT_EQ(mostWaiting, 64u) << "the bound, and no more, waits for the main thread";
    EXPECT_GT(client().calls().resumes, 10) << "reading went on each time the frames had caught up";
    std::string expected;
    for (int i = 0; i < kMessages; ++i)
        expected += (i ? "," : "") + std::to_string(i);
    EXPECT_EQ(evalString("received.join()"), expected);
}

// Notifications from the real socket queue while the main thread drains, closes and destroys
// sockets: under the thread sanitizer this shows the lock order (the bridge's mutex, then the
// list's) and the counted bridge free of races.
TEST_F(WebSocketTest, TheSocketQueueAndTheMainThreadShareBridgesSafely) {
    // All 40 sockets share one callback object. Each gets its own client, in order, so clients[i]
    // belongs to sockets[i].
    constexpr int kSockets = 40;
    std::vector<WebSocket*> sockets;
    ObjectRef<CoreObject> callback = ObjectRef<CoreObject>::adopt(toCoreObject(ctx, eval("handlers('')")));
    for (int i = 0; i < kSockets; ++i) {
        WebSocket* ws = WebSocket::create();
        ws->open("ws://h/" + std::to_string(i), "", callback.get());
        sockets.push_back(ws);
    }
    std::promise<void> done;
    // The task captures `done` by reference, which holds because the main thread waits on its
    // future before `done` leaves scope.
    platform::SocketQueue::shared().post([this, &done] {
        for (auto& c : clients) {
            c->didOpen();
            for (int m = 0; m < 20; ++m)
                c->didReceiveText("m" + std::to_string(m));
            c->didClose(1000, "", true);
        }
        done.set_value();
    });
    std::future<void> finished = done.get_future();
    // The main thread works against the queue: drains, closes some, destroys others.
    for (int i = 0; i < kSockets; ++i) {
        drain();
        // Odd sockets are closed and kept; even ones are destroyed while notifications may still
        // be arriving for them.
        if (i % 2)
            sockets[i]->close(1000, "");
        else
            sockets[i]->release();
    }
    // Waiting here ensures every notification has been posted before the last drain, so none
    // arrives after the checks.
    finished.wait();
    drain();
    for (int i = 1; i < kSockets; i += 2) {
        // Every kept socket ends kClosed, after its own close and the client's close have both
        // been handled.
        EXPECT_EQ(sockets[i]->getState(), WebSocket::kClosed);
        sockets[i]->release();
    }
    EXPECT_EQ(WebSocketImplBase::liveCountForTesting(), 0u);
}

}  // namespace
}  // namespace velmo
