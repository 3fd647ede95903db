#pragma once
// Stands for the platform's WebSocket client as the runtime's socket adapter uses it: made with a
// URL and the subprotocols to offer, given a delegate and the queue its notifications run on,
// then asked to open, close, send a text message and send a binary message. It tells the
// delegate that it opened, that a text or a binary message arrived, that it failed (with a
// description a person can read), or that it closed (with the peer's close code and reason and
// whether the closing handshake completed). After a failure or a close it tells nothing more.
//
// The implementation (BeastWebSocketClient.h) speaks RFC 6455 over TCP, and over TLS for wss,
// where the peer's certificate chain and its name are always checked: against the system's
// trusted authorities plus, when the setting "net.extraCaFile" names a PEM file, the authorities
// in it. Nothing turns the checks off. A fake stands beside it for tests
// (FakeWebSocketClient.h); the runtime makes clients through WebSocketClientMaker, where tests
// install theirs.
//
// What the platform client did that this one leaves out: cookies, proxies, compression
// extensions and client certificates.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/InstalledService.h"

namespace velmo::platform {

class SocketQueue;

// Close codes of RFC 6455 section 7.4 that this layer names.
constexpr int kWebSocketCloseNormal = 1000;
constexpr int kWebSocketCloseNoStatus = 1005;  // a close frame without a code
constexpr int kWebSocketCloseAbnormal = 1006;  // no close frame arrived

// The notifications. Each runs on the delegate's queue.
class WebSocketClientDelegate {
public:
    virtual ~WebSocketClientDelegate() = default;
    virtual void webSocketDidOpen() = 0;
    virtual void webSocketDidReceiveText(std::string text) = 0;
    virtual void webSocketDidReceiveData(std::vector<uint8_t> data) = 0;
    virtual void webSocketDidFail(const std::string& description) = 0;
    // `code` is the peer's (kWebSocketCloseNoStatus when its frame had none); `clean` says the
    // closing handshake completed. Without a close frame from the peer: kWebSocketCloseAbnormal,
    // an empty reason and clean false.
    virtual void webSocketDidClose(int code, const std::string& reason, bool clean) = 0;
};

class WebSocketClient {
public:
    virtual ~WebSocketClient() = default;

    // The delegate, held weakly (a delegate that is gone hears nothing), and the queue its
    // notifications run on. An empty delegate stops the notifications. Any thread.
    virtual void setDelegate(std::weak_ptr<WebSocketClientDelegate> delegate, SocketQueue& queue) = 0;

    // Connects and shakes hands; only the first call counts. Any thread; returns at once.
    virtual void open() = 0;
    // Starts the closing handshake with the frame closeFrameFor gives. Before the connection is
    // open it abandons the connection, which the delegate hears as a failure. Later calls do
    // nothing. Any thread.
    virtual void close(int code, std::string reason) = 0;
    // One text message (UTF-8, every byte of it, NUL included) or one binary message. Messages
    // go out whole and in order. While the connection is not open they are dropped with a log
    // line: a send there is an error the caller is not told of. Any thread.
    virtual void sendText(std::string text) = 0;
    virtual void sendData(std::vector<uint8_t> data) = 0;

    // Flow control of what arrives. Once paused, the client reads nothing more from the peer
    // after the message it is telling of (paused from inside a notification) or reading (paused
    // from another thread), so TCP's window fills and slows the peer; resumed, it reads on.
    // Nothing received is dropped, and the closing handshake still completes (a peer's messages
    // after our close frame may then be skipped, as every close does). Any thread; the last call
    // wins.
    virtual void pauseReading() = 0;
    virtual void resumeReading() = 0;
};

// What a close frame carries.
struct WebSocketCloseFrame {
    bool hasCode = false;
    uint16_t code = 0;
    std::string reason;  // only with a code
};

// The frame for close(code, reason), by the rules browsers apply: 1000 and 3000 to 4999 go out
// with the reason, cut to the 123 bytes a close frame has room for at a UTF-8 character
// boundary; kWebSocketCloseNoStatus (no code given) sends a frame without a code. Any other code
// cannot be sent: the frame has no code and `refused` (when given) is set, for the caller's log
// line.
WebSocketCloseFrame closeFrameFor(int code, std::string_view reason, bool* refused = nullptr);

// Whether `protocols` (names joined with ",", blanks around a name allowed) can go out as
// Sec-WebSocket-Protocol: every name an HTTP token. Anything else, CR and LF among it, would change
// the request's meaning; such a list is refused, never sent. The empty list offers none.
bool isSendableProtocolList(std::string_view protocols);

// Makes the clients the runtime uses: the Boost.Beast client unless a test installed another.
// Main thread.
class WebSocketClientMaker {
public:
    virtual ~WebSocketClientMaker() = default;
    // `protocols` is the text offered as Sec-WebSocket-Protocol (names joined with ","; empty
    // offers none). Always gives a client: a URL it cannot use fails when it opens.
    virtual std::shared_ptr<WebSocketClient> make(const std::string& url,
                                                  const std::string& protocols) = 0;

    static WebSocketClientMaker& get() { return Installed::get(); }
    static void install(std::unique_ptr<WebSocketClientMaker> maker) {
        Installed::install(std::move(maker));
    }

private:
    static std::unique_ptr<WebSocketClientMaker> makeDefault();
    using Installed = InstalledService<WebSocketClientMaker, &WebSocketClientMaker::makeDefault>;
};

}  // namespace velmo::platform
