// The WebSocket client on Boost.Beast against loopback servers (tests/support/webSocketServers.mjs,
// npm ws and hand-made answers), and the close-frame and address rules it applies.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ChildProgram.h"
#include "platform/foundation/SystemLog.h"
#include "platform/net/BeastWebSocketClient.h"
#include "platform/net/SocketQueue.h"
#include "platform/net/WebSocketAddress.h"
#include "platform/net/WebSocketClient.h"

namespace velmo::platform {
namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------------
// Close frames and addresses

TEST(WebSocketCloseFrame, CodesAndReasonsFollowTheBrowserRules) {
    // code is what closeFrameFor is given, hasCode whether the frame carries a code, and refused
    // what closeFrameFor reports through its out pointer.
    struct Case {
        int code;
        bool hasCode;
        bool refused;
    };
    // Only 1000 and 3000 to 4999 go out as given. 1005 asks for a frame with no code and is not
    // refused. Every other value, the reserved 1001, 1006 and 1011 and anything out of range, is
    // refused and also yields a frame with no code.
    const Case cases[] = {
        {1000, true, false}, {3000, true, false}, {4999, true, false},
        {1005, false, false},  // asked for no code
        {0, false, true},      {999, false, true},  {1001, false, true}, {1006, false, true},
        {1011, false, true},   {2999, false, true}, {5000, false, true}, {-1, false, true},
    };
    for (const Case& c : cases) {
        bool refused = false;
        WebSocketCloseFrame frame = closeFrameFor(c.code, "why", &refused);
        EXPECT_EQ(frame.hasCode, c.hasCode) << c.code;
        EXPECT_EQ(refused, c.refused) << c.code;
        // The reason survives only when a code goes out. A frame without a code carries an empty
        // reason, whether 1005 asked for that or the code was refused.
        EXPECT_EQ(frame.reason, c.hasCode ? "why" : "") << c.code;
        if (c.hasCode) {
            // frame.code is compared only when hasCode is set, since the test gives it no meaning
            // otherwise.
            EXPECT_EQ(frame.code, c.code);
        }
    }
}

TEST(WebSocketCloseFrame, LongReasonsAreCutAtACharacterBoundary) {
    auto repeat = [](const std::string& piece, size_t times) {
        std::string s;
        for (size_t i = 0; i < times; ++i)
            s += piece;
        return s;
    };
    struct Case {
        std::string reason;
        size_t keptBytes;
    };
    // The limit is 123 bytes: a close frame payload holds at most 125 bytes, less the two-byte
    // code. Seventy two-byte characters make 140 bytes; 61 make 122, and a 62nd would end at 124.
    // Fifty three-byte characters fit 41 exactly (123 bytes). One ASCII byte plus 40 of them is
    // 121 bytes. Thirty four-byte characters make 120, and a 31st would end at 124.
    const Case cases[] = {
        {repeat("a", 123), 123},
        {repeat("a", 200), 123},
        {repeat("\xC3\xA9", 70), 122},           // two-byte characters: 61 fit
        {repeat("\xE4\xB8\x96", 50), 123},       // three-byte: exactly 41
        {"a" + repeat("\xE4\xB8\x96", 50), 121},  // the 41st would end at byte 124
        {repeat("\xF0\x9F\x98\x80", 40), 120},   // four-byte: 30
    };
    for (const Case& c : cases) {
        WebSocketCloseFrame frame = closeFrameFor(4000, c.reason);
        EXPECT_EQ(frame.reason.size(), c.keptBytes);
        // The kept text must be a byte prefix of the input, so the cut only drops whole trailing
        // characters and never rewrites any.
        EXPECT_EQ(frame.reason, c.reason.substr(0, c.keptBytes));
    }
}

TEST(WebSocketAddress, ParsesWhatTheClientConnectsTo) {
    struct Case {
        const char* url;
        bool secure;
        const char* host;
        int port;
        const char* target;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"ws://example.com", false, "example.com", 80, "/", "example.com"},
        {"WSS://Example.com/a/b?x=1&y=%20#frag", true, "Example.com", 443, "/a/b?x=1&y=%20", "Example.com"},
        {"ws://h:8080?q", false, "h", 8080, "/?q", "h:8080"},
        {"wss://h:443/", true, "h", 443, "/", "h"},
        {"ws://h:/p", false, "h", 80, "/p", "h"},
        {"ws://user:pass@h:9/p", false, "h", 9, "/p", "h:9"},
        {"ws://[::1]:9000/x", false, "::1", 9000, "/x", "[::1]:9000"},
        {"ws://h#only", false, "h", 80, "/", "h"},
    };
    for (const Case& c : cases) {
        WebSocketAddress address;
        std::string error;
        // ASSERT stops the whole test at the first URL that fails to parse, so no field of a
        // failed parse is checked.
        ASSERT_TRUE(parseWebSocketAddress(c.url, address, error)) << c.url << ": " << error;
        EXPECT_EQ(address.secure, c.secure) << c.url;
        EXPECT_EQ(address.host, c.host) << c.url;
        EXPECT_EQ(address.port, c.port) << c.url;
        EXPECT_EQ(address.target, c.target) << c.url;
        EXPECT_EQ(address.hostHeader(), c.hostHeader) << c.url;
    }
}

TEST(WebSocketAddress, RefusesWhatCannotBeConnectedTo) {
    struct Case {
        const char* url;
        const char* error;
    };
    // Each error is matched as a word inside the message. "wss:h" without "//" counts as a scheme
    // error, and ":80" with no name counts as no host. Port 0, port 65536 and a non-digit port are
    // refused. A space or a control byte in the target is refused, as are an unclosed bracket and
    // anything between "]" and the port.
    const Case cases[] = {
        {"http://h/", "scheme"},  {"wss:h", "scheme"},     {"://h", "scheme"},
        {"ws://", "no host"},     {"ws:///path", "no host"}, {"ws://:80/", "no host"},
        {"ws://h:0/", "port"},    {"ws://h:65536/", "port"}, {"ws://h:8o/", "port"},
        {"ws://h/a b", "space"},  {"ws://h/\x01", "control"}, {"ws://[::1/", "bracket"},
        {"ws://[::1]x/", "IPv6"},
    };
    for (const Case& c : cases) {
        WebSocketAddress address;
        std::string error;
        EXPECT_FALSE(parseWebSocketAddress(c.url, address, error)) << c.url;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.url << ": " << error;
    }
}

// ---------------------------------------------------------------------------------------------
// The client on the wire

// Records the notifications as text, with whether each ran on the socket queue.
class RecordingDelegate final : public WebSocketClientDelegate {
public:
    void webSocketDidOpen() override { add("open"); }
    void webSocketDidReceiveText(std::string text) override {
        add("text:" + text);
        if (onText)
            onText();
    }
    // Binary messages are recorded as their size and a comma-separated decimal byte list, cut to
    // 40 characters so that large payloads stay short.
    void webSocketDidReceiveData(std::vector<uint8_t> data) override {
        std::string bytes;
        for (uint8_t b : data)
            bytes += std::to_string(b) + ",";
        add("data:" + std::to_string(data.size()) + ":" + bytes.substr(0, 40));
    }
    // Fail and close are the two ending notifications: they set ended, which releases waitForEnd.
    void webSocketDidFail(const std::string& description) override { add("fail:" + description, true); }
    void webSocketDidClose(int code, const std::string& reason, bool clean) override {
        add("close:" + std::to_string(code) + ":" + reason + (clean ? ":clean" : ":unclean"), true);
    }

    // Waits until `count` notifications arrived (or the connection ended); a bound on the wait
    // keeps a broken client from hanging the suite.
    std::vector<std::string> waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait is bounded at 20 s. It returns whatever has arrived, even fewer than count
        // events, so callers check the size themselves. An ending also stops the wait early.
        changed.wait_for(lock, 20s, [&] { return events.size() >= count || ended; });
        return events;
    }
    std::vector<std::string> waitForEnd() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, 20s, [&] { return ended; });
        return events;
    }
    // Every notification so far, once the queue ran everything posted before this call.
    std::vector<std::string> settled() {
        // A marker is posted to the shared queue and awaited; once it runs, everything posted
        // before it has been recorded.
        std::promise<void> done;
        SocketQueue::shared().post([&done] { done.set_value(); });
        done.get_future().wait();
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    // The flag starts true and turns false for good once any one notification ran off the socket
    // queue.
    bool allOnQueue() {
        std::lock_guard<std::mutex> lock(mutex);
        return onQueue;
    }

    // Called on the queue after each text message is recorded; set before the client opens.
    std::function<void()> onText;

private:
    // All state changes under one mutex, and every waiter is woken after each event, so waitFor
    // and waitForEnd see each count in turn.
    void add(std::string event, bool ending = false) {
        std::lock_guard<std::mutex> lock(mutex);
        onQueue = onQueue && SocketQueue::shared().isCurrent();
        events.push_back(std::move(event));
        ended = ended || ending;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    bool ended = false;
    bool onQueue = true;
};

class WebSocketClientTest : public ::testing::Test {
protected:
    // One node process serves the whole suite. The first line it prints is JSON naming each
    // server's port and the CA file, which jsonField reads.
    static void SetUpTestSuite() {
        servers = new test::ChildProgram(
            {"node", std::string(VELMO_SOURCE_DIR) + "/tests/support/webSocketServers.mjs"});
        // An empty line here makes every test fail in SetUp, not in the suite set-up.
        ports = servers->readLine();
    }
    static void TearDownTestSuite() {
        delete servers;
        servers = nullptr;
    }
    // The ASSERT ends the test before its body runs when no ports were read.
    void SetUp() override { ASSERT_FALSE(ports.empty()) << "the loopback servers did not start"; }

    static std::string url(const char* scheme, const char* server, const std::string& path,
                           const char* host = "127.0.0.1") {
        return std::string(scheme) + "://" + host + ":" + test::jsonField(ports, server) + path;
    }

    struct Connection {
        std::shared_ptr<WebSocketClient> client;
        std::shared_ptr<RecordingDelegate> delegate;
    };
    // The delegate is attached before open() so that the first notification has a receiver. The
    // returned Connection holds both shared pointers for the test's lifetime.
    static Connection connect(const std::string& target, const std::string& protocols = "",
                              BeastWebSocketClientOptions options = {}) {
        Connection c{makeBeastWebSocketClient(target, protocols, options), std::make_shared<RecordingDelegate>()};
        c.client->setDelegate(c.delegate, SocketQueue::shared());
        c.client->open();
        return c;
    }
    // Adds the servers' test authority through extraCaFile, on top of whatever the client trusts
    // already.
    static BeastWebSocketClientOptions trustingTestAuthority() {
        BeastWebSocketClientOptions options;
        options.extraCaFile = test::jsonField(ports, "caFile");
        return options;
    }
    // The close the echo server saw last: {"code":...,"reason":"..."}.
    static std::string lastCloseAtServer() {
        // The /report endpoint sends "open" and then one text with the last close the echo server
        // saw. The result keeps the "text:" prefix, and it is empty if fewer than two events came.
        Connection report = connect(url("ws", "plain", "/report"));
        std::vector<std::string> events = report.delegate->waitFor(2);
        report.client->close(1000, "");
        report.delegate->waitForEnd();
        return events.size() >= 2 ? events[1] : std::string();
    }

    static test::ChildProgram* servers;
    static std::string ports;
};

test::ChildProgram* WebSocketClientTest::servers = nullptr;
std::string WebSocketClientTest::ports;

TEST_F(WebSocketClientTest, EchoesTextAndBinaryWholeInOrderThenClosesWithTheFrames) {
    Connection c = connect(url("ws", "plain", "/echo"));
    ASSERT_EQ(c.delegate->waitFor(1), std::vector<std::string>{"open"});
    // The explicit length 15 takes the literal's terminating NUL as well, so the message is 15
    // bytes: six ASCII bytes, two three-byte characters, an embedded NUL, '!' and a final NUL. A
    // path that treated it as a C string would stop at the first NUL and the echo would differ.
    const std::string text("hello \xE4\xB8\x96\xE7\x95\x8C\0!", 15);
    c.client->sendText(text);
    // Every byte value from 0 to 255 appears once, in order.
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    c.client->sendData(bytes);
    const std::string big(64 * 1024, 'x');
    c.client->sendText(big);
    // An empty binary message still yields its own event, "data:0:".
    c.client->sendData({});
    // Open plus four echoes: the echoes must arrive in send order, and each message whole as a
    // single event.
    std::vector<std::string> events = c.delegate->waitFor(5);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[1], "text:" + text);
    // Only a prefix is compared because the delegate cuts the byte list to 40 characters.
    EXPECT_EQ(events[2].substr(0, 24), "data:256:0,1,2,3,4,5,6,7");
    EXPECT_EQ(events[3], "text:" + big);
    EXPECT_EQ(events[4], "data:0:");

    c.client->close(4001, "bye");
    events = c.delegate->waitForEnd();
    // The server answers our close with our code and reason.
    EXPECT_EQ(events.back(), "close:4001:bye:clean");
    // After settling, exactly six events: open, four messages and the close.
    EXPECT_EQ(c.delegate->settled().size(), 6u) << "nothing after the close";
    EXPECT_TRUE(c.delegate->allOnQueue());
    // A second connection asks the server what close frame reached it.
    EXPECT_EQ(lastCloseAtServer(), "text:{\"code\":4001,\"reason\":\"bye\"}");
}

TEST_F(WebSocketClientTest, CloseCodesThatCannotBeSentGoAsNoneAndLongReasonsAreCut) {
    Connection refused = connect(url("ws", "plain", "/echo"));
    refused.delegate->waitFor(1);
    // closeFrameFor refuses 1001, so the frame goes out with no code. The server answers with
    // none, and the delegate sees 1005 with an empty reason, still clean.
    refused.client->close(1001, "going");
    EXPECT_EQ(refused.delegate->waitForEnd().back(), "close:1005::clean");
    EXPECT_EQ(lastCloseAtServer(), "text:{\"code\":1005,\"reason\":\"\"}");

    Connection longReason = connect(url("ws", "plain", "/echo"));
    longReason.delegate->waitFor(1);
    // The 200-byte reason reaches the server cut to 123 bytes.
    longReason.client->close(3000, std::string(200, 'r'));
    longReason.delegate->waitForEnd();
    EXPECT_EQ(lastCloseAtServer(), "text:{\"code\":3000,\"reason\":\"" + std::string(123, 'r') + "\"}");
}

TEST_F(WebSocketClientTest, TheServersCloseFrameReachesTheDelegate) {
    // Here the server starts the close and the client never calls close(). A frame without a code
    // reaches the delegate as 1005.
    const std::pair<std::string, std::string> cases[] = {
        {"/close?code=4002&reason=why", "close:4002:why:clean"},
        {"/closeNoCode", "close:1005::clean"},
    };
    for (const auto& [path, expected] : cases) {
        Connection c = connect(url("ws", "plain", path));
        EXPECT_EQ(c.delegate->waitForEnd(), (std::vector<std::string>{"open", expected})) << path;
    }
}

TEST_F(WebSocketClientTest, SubprotocolsAreOfferedAndTheServersChoiceChecked) {
    // The offered list carries a comma and a blank. The server picks "chat" and reports its choice
    // as a text.
    Connection chat = connect(url("ws", "plain", "/chat"), "superchat, chat");
    EXPECT_EQ(chat.delegate->waitFor(2), (std::vector<std::string>{"open", "text:protocol:chat"}));
    chat.client->close(1000, "");
    chat.delegate->waitForEnd();

    // With no protocol offered, this endpoint refuses the handshake, and the single failure names
    // the 400 status.
    Connection none = connect(url("ws", "plain", "/chat"));
    std::vector<std::string> events = none.delegate->waitForEnd();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("400"), std::string::npos) << events[0];

    // The raw server answers with "other", which was never offered, so the client fails the
    // handshake.
    Connection other = connect(url("ws", "raw", "/otherProtocol"), "chat");
    events = other.delegate->waitForEnd();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("\"other\", which was not offered"), std::string::npos) << events[0];
}

TEST_F(WebSocketClientTest, BadAddressesAndBadServersEndInOneFailureWithADescription) {
    // small caps messages at 1024 bytes; impatient allows 300 ms for the opening handshake.
    BeastWebSocketClientOptions small;
    small.maxMessageBytes = 1024;
    BeastWebSocketClientOptions impatient;
    impatient.handshakeTimeout = 300ms;
    struct Case {
        std::string url;
        BeastWebSocketClientOptions options;
        const char* description;
        bool opens;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1/", {}, "scheme is not ws or wss", false},
        {"ws:///echo", {}, "no host", false},
        {"ws://127.0.0.1:99999/", {}, "port", false},
        {url("ws", "refused", "/"), {}, "Could not connect", false},
        {url("ws", "raw", "/status403"), {}, "answered 403 Forbidden", false},
        {url("ws", "raw", "/silent"), impatient, "did not complete the opening handshake within 300 ms", false},
        {url("ws", "raw", "/badUtf8"), {}, "not UTF-8", true},
        {url("ws", "plain", "/big?bytes=2048"), small, "larger than 1024 bytes (closed with 1009)", true},
        {url("ws", "raw", "/drop"), {}, "dropped the connection", true},
        {url("wss", "wssUntrusted", "/echo", "localhost"), {}, "certificate cannot be trusted", false},
        {url("wss", "wssTrusted", "/echo", "localhost"), {}, "certificate cannot be trusted", false},
        {url("wss", "wssTrusted", "/echo"), trustingTestAuthority(), "not valid for 127.0.0.1", false},
    };
    for (const Case& c : cases) {
        Connection connection = connect(c.url, "", c.options);
        std::vector<std::string> events = connection.delegate->waitForEnd();
        std::vector<std::string> settled = connection.delegate->settled();
        // Counted after settling, so a notification posted after the failure would also show up.
        // Each case must end in exactly one failure, with no close after it.
        ASSERT_EQ(settled.size(), c.opens ? 2u : 1u) << c.url << ": " << testing::PrintToString(settled);
        const std::string& last = settled.back();
        // rfind at position 0 returning 0 is a starts-with check.
        EXPECT_EQ(last.rfind("fail:", 0), 0u) << c.url << ": " << last;
        EXPECT_NE(last.find(c.description), std::string::npos) << c.url << ": " << last;
    }
}

// A peer that ignores the closing handshake holds nothing for longer than the close time-out:
// after bad data from it (Beast closes on its own) the failure still comes, and our close ends
// unclean.
TEST_F(WebSocketClientTest, APeerThatIgnoresTheCloseIsWaitedForOnlyTheCloseTimeOut) {
    // A short close time-out keeps the wait on a deaf peer near 300 ms.
    BeastWebSocketClientOptions quick;
    quick.closeTimeout = 300ms;
    quick.maxMessageBytes = 1024;
    const std::pair<const char*, const char*> failing[] = {
        {"/badUtf8Deaf", "not UTF-8"},
        {"/bigDeaf", "larger than 1024 bytes"},
    };
    for (const auto& [path, description] : failing) {
        Connection c = connect(url("ws", "raw", path), "", quick);
        std::vector<std::string> events = c.delegate->waitForEnd();
        ASSERT_EQ(events.size(), 2u) << path << ": " << testing::PrintToString(events);
        EXPECT_EQ(events[0], "open");
        EXPECT_NE(events[1].find(description), std::string::npos) << path << ": " << events[1];
        // A close after the end adds no event; settled still counts two.
        c.client->close(1000, "");  // after the end: nothing more is told
        EXPECT_EQ(c.delegate->settled().size(), 2u) << path;
    }

    // The deaf peer never answers our close. The client gives up after closeTimeout, and the
    // delegate hears 1006 with an empty reason, unclean.
    Connection deaf = connect(url("ws", "raw", "/deaf"), "", quick);
    ASSERT_EQ(deaf.delegate->waitFor(1), std::vector<std::string>{"open"});
    deaf.client->close(1000, "bye");
    std::vector<std::string> events = deaf.delegate->waitForEnd();
    EXPECT_EQ(events, (std::vector<std::string>{"open", "close:1006::unclean"}));
}

// Names that are no HTTP token would add header lines of the script's choosing: the connection
// fails before anything is sent, a list of tokens with blanks around them goes out.
TEST_F(WebSocketClientTest, SubprotocolsThatAreNoTokensAreRefusedBeforeAnythingIsSent) {
    // CRLF, a lone LF, a blank inside a name, a trailing comma (an empty element), a quote and
    // byte 0x80 each fall outside the HTTP token rules.
    for (const char* protocols : {"chat\r\nX-Injected: yes", "chat\n", "a b", "chat,", "ch\"at", "\x80"}) {
        Connection c = connect(url("ws", "plain", "/chat"), protocols);
        std::vector<std::string> events = c.delegate->waitForEnd();
        ASSERT_EQ(events.size(), 1u) << testing::PrintToString(events);
        EXPECT_NE(events[0].find("no HTTP token; nothing was sent"), std::string::npos) << events[0];
    }
    // The empty list, a single token, blanks and tabs around commas, and every token punctuation
    // mark are accepted.
    for (const char* protocols : {"", "chat", " chat ,\tother", "a!#$%&'*+-.^_`|~z,chat"})
        EXPECT_TRUE(isSendableProtocolList(protocols)) << protocols;
}

TEST_F(WebSocketClientTest, LogLinesNameTheUrlWithoutItsUserPartQueryOrFragment) {
    std::mutex mutex;
    std::vector<std::string> lines;
    // Lines are collected under a mutex because they may be written from the socket's thread.
    setSystemLogSink([&](std::string_view line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(line);
    });
    // The user part holds two '@' signs. The refused server makes the connection fail, which
    // writes the one log line.
    Connection c = connect(url("ws", "refused", "/room?key=secret#frag", "player:to@ken@127.0.0.1"));
    c.delegate->waitForEnd();
    c.delegate->settled();
    // The sink is removed before the asserts, because it captures locals by reference.
    setSystemLogSink(nullptr);

    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    const std::string named = "WebSocket " + url("ws", "refused", "/room") + ": ";
    EXPECT_EQ(lines[0].rfind(named, 0), 0u) << lines[0];
    for (const char* secret : {"player", "ken", "secret", "frag"})
        EXPECT_EQ(lines[0].find(secret), std::string::npos) << secret << " in " << lines[0];
}

TEST_F(WebSocketClientTest, TlsWithTheTestAuthorityTrustedPassesForTheCertificatesName) {
    // "localhost" matches the certificate's name, and the test authority is trusted, so the
    // handshake succeeds.
    Connection c = connect(url("wss", "wssTrusted", "/echo", "localhost"), "", trustingTestAuthority());
    ASSERT_EQ(c.delegate->waitFor(1), std::vector<std::string>{"open"});
    c.client->sendText("over TLS");
    EXPECT_EQ(c.delegate->waitFor(2).back(), "text:over TLS");
    c.client->close(1000, "done");
    EXPECT_EQ(c.delegate->waitForEnd().back(), "close:1000:done:clean");
}

// A client paused from inside a notification reads nothing more: the server's messages wait in
// TCP and in the server, which TCP's window holds back. Resumed, the client reads every one, in
// order. The flood (20 MB) is more than the two ends' TCP buffers hold.
TEST_F(WebSocketClientTest, APausedClientReadsNothingMoreUntilResumedThenEverythingInOrder) {
    // 20000 messages of 1000 bytes each make the 20 MB flood.
    constexpr int kMessages = 20000;
    constexpr size_t kBytes = 1000;
    // The client is built by hand so that onText is set before open().
    Connection c{makeBeastWebSocketClient(url("ws", "plain", "/flood?count=20000&bytes=1000"), "", {}),
                 std::make_shared<RecordingDelegate>()};
    bool first = true;
    // exchange makes the pause one-shot: it runs inside the first text notification only.
    c.delegate->onText = [&first, client = c.client.get()] {
        if (std::exchange(first, false))
            client->pauseReading();
    };
    c.client->setDelegate(c.delegate, SocketQueue::shared());
    c.client->open();
    ASSERT_EQ(c.delegate->waitFor(2).size(), 2u);

    // Answers once 64 KiB more than the first message have gone into TCP and the server still
    // holds what TCP would not take.
    Connection held = connect(url("ws", "plain", "/floodHeld?written=" + std::to_string(64 * 1024 + kBytes)));
    // written is 65536 + 1000 = 66536 bytes. The answer is open plus one text, sent once the flood
    // connection has reached that much.
    std::vector<std::string> answer = held.delegate->waitFor(2);
    ASSERT_EQ(answer.size(), 2u) << testing::PrintToString(answer);
    std::vector<std::string> paused = c.delegate->settled();
    ASSERT_EQ(paused.size(), 2u) << "open and the first message only";
    // Every message begins with its eight-digit, zero-padded index. "text:" plus "00000000" is 13
    // characters.
    EXPECT_EQ(paused[1].substr(0, 13), "text:00000000");

    c.client->resumeReading();
    // kMessages + 1 counts the open event.
    std::vector<std::string> events = c.delegate->waitFor(kMessages + 1);
    ASSERT_EQ(events.size(), size_t(kMessages) + 1);
    for (int i = 0; i < kMessages; ++i) {
        // Nine chars hold eight digits and the terminating NUL.
        char number[9];
        std::snprintf(number, sizeof number, "%08d", i);
        ASSERT_EQ(events[size_t(i) + 1].substr(0, 13), std::string("text:") + number);
        // Each event is the 5-byte "text:" plus 1000 bytes, so each message, index included, is
        // exactly kBytes long.
        ASSERT_EQ(events[size_t(i) + 1].size(), 5 + kBytes);
    }
    c.client->close(1000, "");
    EXPECT_EQ(c.delegate->waitForEnd().back(), "close:1000::clean");
    held.client->close(1000, "");
    held.delegate->waitForEnd();
}

TEST_F(WebSocketClientTest, SendsBeforeTheOpeningAreDroppedAndACloseThereFails) {
    // Sent before the client opens: after open() the handshake may already be done on the
    // socket's thread by the time a send comes (a loaded machine let "too early" through).
    Connection early{makeBeastWebSocketClient(url("ws", "plain", "/echo"), "", {}), std::make_shared<RecordingDelegate>()};
    early.client->setDelegate(early.delegate, SocketQueue::shared());
    // A send before open() is dropped. Sending it after open() could find the handshake already
    // done.
    early.client->sendText("too early");
    early.client->open();
    ASSERT_EQ(early.delegate->waitFor(1), std::vector<std::string>{"open"});
    early.client->sendText("on time");
    // Exact equality proves that "too early" never came back.
    EXPECT_EQ(early.delegate->waitFor(2), (std::vector<std::string>{"open", "text:on time"}));
    early.client->close(1000, "");
    early.delegate->waitForEnd();

    // /silent never answers the handshake. A close before opening ends in one failure and no close
    // event.
    Connection abandoned = connect(url("ws", "raw", "/silent"));
    abandoned.client->close(1000, "");
    EXPECT_EQ(abandoned.delegate->waitForEnd(),
              std::vector<std::string>{"fail:The connection was closed before it opened"});
    abandoned.client->close(1000, "");
    EXPECT_EQ(abandoned.delegate->settled().size(), 1u) << "a second close tells nothing";
}

}  // namespace
}  // namespace velmo::platform
