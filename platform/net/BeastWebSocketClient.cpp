#include "platform/net/BeastWebSocketClient.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemLog.h"
#include "platform/net/SocketQueue.h"
#include "platform/net/SocketQueueAsio.h"
#include "platform/net/WebSocketAddress.h"

namespace velmo::platform {

namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
using ErrorCode = boost::system::error_code;

// The connection's socket, with the time a closing handshake may take. Beast ends a connection
// that it closes because of the peer's data (text that is not UTF-8, a message past the limit) by
// sending its close frame and then waiting, without any time limit, for the peer to end TCP (or
// TLS): a peer that ignored the close held the pending read, and every close after it, for ever.
// Beast finds the teardowns below through this type; each closes the socket once the time is up.
class ClosingSocket : public tcp::socket {
public:
    explicit ClosingSocket(net::io_context& io) : tcp::socket(io) {}
    std::chrono::milliseconds closeTimeout{5000};
};

// Runs `teardown(handler)` with the socket closed if it has not completed within the closing time.
// A teardown ended that way counts as done: the connection is over either way, and Beast then ends
// the operation that closed it with its own reason (the peer's bad data) instead of the error the
// closed socket gave the teardown.
template <class Teardown, class Handler>
void teardownWithin(ClosingSocket& socket, Teardown teardown, Handler&& handler) {
    auto timer = std::make_shared<net::steady_timer>(socket.get_executor(), socket.closeTimeout);
    auto closedByUs = std::make_shared<bool>(false);
    timer->async_wait([timer, closedByUs, &socket](const ErrorCode& ec) {
        // Cancelled when the teardown completed: the socket may already be gone then.
        if (!ec) {
            *closedByUs = true;
            ErrorCode ignored;
            socket.close(ignored);
        }
    });
    teardown(net::bind_executor(
        socket.get_executor(), [timer, closedByUs, handler = std::forward<Handler>(handler)](const ErrorCode& ec) mutable {
            timer->cancel();
            handler(*closedByUs ? ErrorCode() : ec);
        }));
}

template <class Handler>
void async_teardown(beast::role_type role, ClosingSocket& socket, Handler&& handler) {
    teardownWithin(
        socket,
        [role, &socket](auto&& done) {
            websocket::async_teardown(role, static_cast<tcp::socket&>(socket), std::forward<decltype(done)>(done));
        },
        std::forward<Handler>(handler));
}

template <class Handler>
void async_teardown(beast::role_type, ssl::stream<ClosingSocket>& stream, Handler&& handler) {
    teardownWithin(
        stream.next_layer(), [&stream](auto&& done) { stream.async_shutdown(std::forward<decltype(done)>(done)); },
        std::forward<Handler>(handler));
}

// The blocking forms, which Beast's stream requires to exist; nothing here closes synchronously.
inline void teardown(beast::role_type role, ClosingSocket& socket, ErrorCode& ec) {
    websocket::teardown(role, static_cast<tcp::socket&>(socket), ec);
}
inline void teardown(beast::role_type, ssl::stream<ClosingSocket>& stream, ErrorCode& ec) {
    stream.shutdown(ec);
}

using PlainStream = websocket::stream<ClosingSocket>;
using TlsStream = websocket::stream<ssl::stream<ClosingSocket>>;

// The setting that names one more PEM file of trusted authorities.
constexpr const char* kExtraCaFileSetting = "net.extraCaFile";

bool offers(const std::string& protocols, std::string_view chosen) {
    size_t start = 0;
    while (start <= protocols.size()) {
        size_t end = protocols.find(',', start);
        if (end == std::string::npos)
            end = protocols.size();
        std::string_view name(protocols.data() + start, end - start);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
            name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.remove_suffix(1);
        if (name == chosen)
            return true;
        start = end + 1;
    }
    return false;
}

// The URL as log lines name it: without the query, the fragment and a user part, where games
// put tokens. The user part ends at the authority's last '@', as the address parser reads it.
std::string urlForLog(const std::string& url) {
    std::string name = url.substr(0, url.find_first_of("?#"));
    size_t authority = name.find("://");
    authority = authority == std::string::npos ? 0 : authority + 3;
    size_t authorityEnd = std::min(name.find('/', authority), name.size());
    size_t at = std::string_view(name).substr(authority, authorityEnd - authority).rfind('@');
    if (at != std::string_view::npos)
        name.erase(authority, at + 1);
    return name;
}

class BeastWebSocketClient final : public WebSocketClient,
                                   public std::enable_shared_from_this<BeastWebSocketClient> {
public:
    BeastWebSocketClient(std::string url, std::string protocols, BeastWebSocketClientOptions options)
        : io(SocketQueueAccess::ioContext(SocketQueue::shared())),
          url(std::move(url)),
          logName(urlForLog(this->url)),
          protocols(std::move(protocols)),
          options(std::move(options)),
          resolver(io),
          openingTimer(io) {}

    // Notifications always run on the process's one socket queue, which is also the thread of
    // the connection's I/O; the queue argument can name no other.
    void setDelegate(std::weak_ptr<WebSocketClientDelegate> newDelegate, SocketQueue&) override {
        std::lock_guard<std::mutex> lock(delegateMutex);
        delegate = std::move(newDelegate);
    }
    void open() override {
        post([](BeastWebSocketClient& self) { self.startOpening(); });
    }
    void close(int code, std::string reason) override {
        post([code, reason = std::move(reason)](BeastWebSocketClient& self) mutable {
            self.startClosing(code, std::move(reason));
        });
    }
    void sendText(std::string text) override {
        post([text = std::move(text)](BeastWebSocketClient& self) mutable {
            self.queueMessage(Outgoing{true, std::move(text), {}});
        });
    }
    void sendData(std::vector<uint8_t> data) override {
        post([data = std::move(data)](BeastWebSocketClient& self) mutable {
            self.queueMessage(Outgoing{false, {}, std::move(data)});
        });
    }
    // Set at once, not posted: a pause from inside a notification must be seen by the read
    // that told it, before it asks for the next message.
    void pauseReading() override { readingPaused.store(true); }
    void resumeReading() override {
        readingPaused.store(false);
        post([](BeastWebSocketClient& self) { self.readOnIfStalled(); });
    }

private:
    enum class Phase { Idle, Opening, Open, Closing, Done };
    struct Outgoing {
        bool text;
        std::string textBytes;
        std::vector<uint8_t> binaryBytes;
        net::const_buffer buffer() const {
            return text ? net::buffer(textBytes) : net::buffer(binaryBytes);
        }
    };

    // Runs `step` on the queue with this client kept alive until it ran.
    template <class Step>
    void post(Step step) {
        net::post(io, [self = shared_from_this(), step = std::move(step)]() mutable { step(*self); });
    }
    // Calls `f` with the connection's stream, plain or TLS; nothing before the opening made one.
    template <class F>
    void withStream(F&& f) {
        if (tls)
            f(*tls);
        else if (plain)
            f(*plain);
    }
    ClosingSocket* socket() {
        if (tls)
            return &beast::get_lowest_layer(*tls);
        return plain ? &beast::get_lowest_layer(*plain) : nullptr;
    }
    template <class Notify>
    void notify(Notify n) {
        std::shared_ptr<WebSocketClientDelegate> target;
        {
            std::lock_guard<std::mutex> lock(delegateMutex);
            target = delegate.lock();
        }
        if (target)
            n(*target);
    }

    // ---- Opening --------------------------------------------------------------------------------

    void startOpening() {
        if (phase != Phase::Idle)
            return;
        phase = Phase::Opening;
        std::string error;
        if (!parseWebSocketAddress(url, address, error)) {
            fail("The URL cannot be used: " + error);
            return;
        }
        if (!isSendableProtocolList(protocols)) {
            fail("The subprotocols offered hold a name that is no HTTP token; nothing was sent");
            return;
        }
        openingTimer.expires_after(options.handshakeTimeout);
        openingTimer.async_wait([self = shared_from_this()](const ErrorCode& ec) {
            if (!ec)
                self->onOpeningTimeout();
        });
        if (address.secure) {
            makeTlsStream();
        } else {
            plain = std::make_unique<PlainStream>(io);
        }
        socket()->closeTimeout = options.closeTimeout;
        resolver.async_resolve(address.host, std::to_string(address.port),
                               [self = shared_from_this()](const ErrorCode& ec,
                                                           tcp::resolver::results_type results) {
                                   self->onResolved(ec, results);
                               });
    }

    void makeTlsStream() {
        tlsContext = std::make_unique<ssl::context>(ssl::context::tls_client);
        ErrorCode ec;
        tlsContext->set_default_verify_paths(ec);
        if (ec)
            systemLog("WebSocket %s: the system's trusted authorities cannot be read: %s", logName.c_str(),
                      ec.message().c_str());
        if (!options.extraCaFile.empty()) {
            tlsContext->load_verify_file(options.extraCaFile, ec);
            if (ec)
                systemLog("WebSocket %s: the authorities in %s cannot be read: %s", logName.c_str(),
                          options.extraCaFile.c_str(), ec.message().c_str());
        }
        tlsContext->set_verify_mode(ssl::verify_peer, ec);
        tls = std::make_unique<TlsStream>(io, *tlsContext);
    }

    void onResolved(const ErrorCode& ec, const tcp::resolver::results_type& results) {
        if (phase != Phase::Opening)
            return;
        if (ec) {
            fail("The host " + address.host + " cannot be found: " + ec.message());
            return;
        }
        net::async_connect(*socket(), results,
                           [self = shared_from_this()](const ErrorCode& e, const tcp::endpoint&) {
                               self->onConnected(e);
                           });
    }

    void onConnected(const ErrorCode& ec) {
        if (phase != Phase::Opening)
            return;
        if (ec) {
            fail("Could not connect to " + address.hostHeader() + ": " + ec.message());
            return;
        }
        // Messages go out as soon as they are written: a game's small messages would otherwise
        // wait for the peer's acknowledgement of the previous one.
        ErrorCode ignored;
        socket()->set_option(tcp::no_delay(true), ignored);
        if (!tls) {
            startUpgrade();
            return;
        }
        auto& stream = tls->next_layer();
        ErrorCode notAnAddress;
        net::ip::make_address(address.host, notAnAddress);
        // SNI names hosts, never addresses (RFC 6066 section 3).
        if (notAnAddress)
            SSL_set_tlsext_host_name(stream.native_handle(), address.host.c_str());
        stream.set_verify_callback(
            [this, check = ssl::host_name_verification(address.host)](bool preverified,
                                                                       ssl::verify_context& context) mutable {
                bool ok = check(preverified, context);
                // A chain that verified but fails the name check names another host.
                if (preverified && !ok)
                    hostMismatch = true;
                return ok;
            },
            ignored);
        stream.async_handshake(ssl::stream_base::client, [self = shared_from_this()](const ErrorCode& e) {
            self->onTlsHandshake(e);
        });
    }

    void onTlsHandshake(const ErrorCode& ec) {
        if (phase != Phase::Opening)
            return;
        if (ec) {
            fail(describeTlsFailure(ec));
            return;
        }
        startUpgrade();
    }

    void startUpgrade() {
        withStream([this](auto& ws) {
            websocket::stream_base::timeout timeouts =
                websocket::stream_base::timeout::suggested(beast::role_type::client);
            timeouts.handshake_timeout = options.handshakeTimeout;
            ws.set_option(timeouts);
            ws.set_option(websocket::stream_base::decorator(
                [offered = protocols](websocket::request_type& request) {
                    request.erase(http::field::user_agent);
                    if (!offered.empty())
                        request.set(http::field::sec_websocket_protocol, offered);
                }));
            ws.read_message_max(options.maxMessageBytes);
            ws.async_handshake(upgradeResponse, address.hostHeader(), address.target,
                               [self = shared_from_this()](const ErrorCode& e) { self->onUpgraded(e); });
        });
    }

    void onUpgraded(const ErrorCode& ec) {
        if (phase != Phase::Opening)
            return;
        if (ec == websocket::error::upgrade_declined) {
            fail("The server answered " + std::to_string(upgradeResponse.result_int()) + " " +
                 std::string(upgradeResponse.reason()) + " instead of switching protocols");
            return;
        }
        if (ec) {
            fail(describe(ec, "shaking hands"));
            return;
        }
        auto chosen = upgradeResponse[http::field::sec_websocket_protocol];
        if (!chosen.empty() && !offers(protocols, std::string_view(chosen.data(), chosen.size()))) {
            fail("The server chose the subprotocol \"" + std::string(chosen) + "\", which was not offered");
            return;
        }
        upgradeResponse = {};
        openingTimer.cancel();
        // From here on the stream's handshake time-out bounds only our closing handshake.
        withStream([this](auto& ws) {
            websocket::stream_base::timeout timeouts =
                websocket::stream_base::timeout::suggested(beast::role_type::client);
            timeouts.handshake_timeout = options.closeTimeout;
            ws.set_option(timeouts);
        });
        phase = Phase::Open;
        notify([](WebSocketClientDelegate& d) { d.webSocketDidOpen(); });
        readNext();
        writeNext();
    }

    void onOpeningTimeout() {
        if (phase != Phase::Opening)
            return;
        fail("The server did not complete the opening handshake within " +
             std::to_string(options.handshakeTimeout.count()) + " ms");
    }

    // ---- Open -----------------------------------------------------------------------------------

    void readNext() {
        withStream([this](auto& ws) {
            ws.async_read(readBuffer, [self = shared_from_this()](const ErrorCode& ec, size_t) {
                self->onRead(ec);
            });
        });
    }

    void onRead(const ErrorCode& ec) {
        if (phase == Phase::Done)
            return;
        if (ec == websocket::error::closed) {
            finishWithPeerFrame();
            return;
        }
        if (ec) {
            // While our close waits for the peer's frame, a drop or the time-out ends it uncleanly.
            if (phase == Phase::Closing)
                finishClosed(kWebSocketCloseAbnormal, std::string(), false, describe(ec, "closing"));
            else
                fail(describe(ec, "reading"));
            return;
        }
        bool text = false;
        withStream([&text](auto& ws) { text = ws.got_text(); });
        if (text) {
            std::string message = beast::buffers_to_string(readBuffer.data());
            readBuffer.consume(readBuffer.size());
            notify([&message](WebSocketClientDelegate& d) { d.webSocketDidReceiveText(std::move(message)); });
        } else {
            auto bytes = static_cast<const uint8_t*>(readBuffer.data().data());
            std::vector<uint8_t> message(bytes, bytes + readBuffer.size());
            readBuffer.consume(readBuffer.size());
            notify([&message](WebSocketClientDelegate& d) { d.webSocketDidReceiveData(std::move(message)); });
        }
        if (phase == Phase::Open || phase == Phase::Closing) {
            if (readingPaused.load())
                readStalled = true;
            else
                readNext();
        }
    }

    // A resume, on the queue: reads on when a pause left no read pending (and no later pause
    // came first).
    void readOnIfStalled() {
        if (!readStalled || readingPaused.load())
            return;
        readStalled = false;
        if (phase == Phase::Open || phase == Phase::Closing)
            readNext();
    }

    void queueMessage(Outgoing message) {
        if (phase != Phase::Open) {
            systemLog("WebSocket %s: not open; a message of %zu bytes was not sent", logName.c_str(),
                      message.buffer().size());
            return;
        }
        outgoing.push_back(std::move(message));
        writeNext();
    }

    // One write at a time: the stream allows no second before the first completes.
    void writeNext() {
        if (writing || outgoing.empty() || phase != Phase::Open)
            return;
        writing = true;
        const Outgoing& message = outgoing.front();
        withStream([this, &message](auto& ws) {
            ws.text(message.text);
            ws.async_write(message.buffer(), [self = shared_from_this()](const ErrorCode& ec, size_t) {
                self->onWritten(ec);
            });
        });
    }

    void onWritten(const ErrorCode& ec) {
        writing = false;
        outgoing.pop_front();
        if (phase != Phase::Open)
            return;
        if (ec) {
            fail(describe(ec, "writing"));
            return;
        }
        writeNext();
    }

    // ---- Closing --------------------------------------------------------------------------------

    void startClosing(int code, std::string reason) {
        if (phase == Phase::Idle || phase == Phase::Opening) {
            fail("The connection was closed before it opened");
            return;
        }
        if (phase != Phase::Open)
            return;
        bool refused = false;
        WebSocketCloseFrame frame = closeFrameFor(code, reason, &refused);
        if (refused)
            systemLog("WebSocket %s: the close code %d cannot be sent; closing without a code",
                      logName.c_str(), code);
        phase = Phase::Closing;
        // Messages not yet written stay unsent: nothing may follow the close frame. The one being
        // written keeps its bytes until it completes.
        if (!outgoing.empty())
            outgoing.erase(writing ? outgoing.begin() + 1 : outgoing.begin(), outgoing.end());
        websocket::close_reason closeReason;
        if (frame.hasCode) {
            closeReason.code = frame.code;
            closeReason.reason = websocket::reason_string(frame.reason.data(), frame.reason.size());
        }
        withStream([this, &closeReason](auto& ws) {
            ws.async_close(closeReason, [self = shared_from_this()](const ErrorCode& ec) {
                self->onCloseDone(ec);
            });
        });
    }

    // The closing handshake ended: the frames both ways (the pending read may hear the peer's
    // frame first, which ends the connection there).
    void onCloseDone(const ErrorCode& ec) {
        if (phase == Phase::Done)
            return;
        if (ec)
            finishClosed(kWebSocketCloseAbnormal, std::string(), false, describe(ec, "closing"));
        else
            finishWithPeerFrame();
    }

    // ---- Endings --------------------------------------------------------------------------------

    void finishWithPeerFrame() {
        websocket::close_reason peer;
        withStream([&peer](auto& ws) { peer = ws.reason(); });
        int code = peer.code == websocket::close_code::none ? kWebSocketCloseNoStatus : int(peer.code);
        finishClosed(code, std::string(peer.reason.data(), peer.reason.size()), true, std::string());
    }

    void finishClosed(int code, std::string reason, bool clean, const std::string& why) {
        if (phase == Phase::Done)
            return;
        phase = Phase::Done;
        if (!clean)
            systemLog("WebSocket %s: closed without the peer's close frame: %s", logName.c_str(), why.c_str());
        stopEverything();
        notify([&](WebSocketClientDelegate& d) { d.webSocketDidClose(code, reason, clean); });
    }

    void fail(const std::string& description) {
        if (phase == Phase::Done)
            return;
        phase = Phase::Done;
        systemLog("WebSocket %s: %s", logName.c_str(), description.c_str());
        stopEverything();
        notify([&description](WebSocketClientDelegate& d) { d.webSocketDidFail(description); });
    }

    // Cancels what may still wait: the pending operations complete with an error that the
    // phase makes them ignore.
    void stopEverything() {
        openingTimer.cancel();
        resolver.cancel();
        if (tcp::socket* s = socket()) {
            ErrorCode ignored;
            s->close(ignored);
        }
        outgoing.erase(writing && !outgoing.empty() ? outgoing.begin() + 1 : outgoing.begin(),
                       outgoing.end());
    }

    std::string describeTlsFailure(const ErrorCode& ec) {
        if (hostMismatch)
            return "TLS: the server's certificate is not valid for " + address.host;
        long verify = tls ? SSL_get_verify_result(tls->next_layer().native_handle()) : X509_V_OK;
        if (verify != X509_V_OK)
            return std::string("TLS: the server's certificate cannot be trusted: ") +
                   X509_verify_cert_error_string(verify);
        return "TLS handshake failed: " + ec.message();
    }

    std::string describe(const ErrorCode& ec, const char* step) {
        if (ec == websocket::error::message_too_big)
            return "The server sent a message larger than " + std::to_string(options.maxMessageBytes) +
                   " bytes (closed with 1009)";
        if (ec == websocket::error::bad_frame_payload)
            return "The server sent text that is not UTF-8 or a malformed close frame (closed with 1007)";
        if (ec == beast::error::timeout)
            return std::string("The server did not answer in time while ") + step;
        if (ec == websocket::condition::protocol_violation)
            return std::string("The server broke the WebSocket protocol while ") + step + ": " + ec.message();
        if (ec.category() == net::error::get_ssl_category() || ec == ssl::error::stream_truncated)
            return describeTlsFailure(ec);
        if (ec == net::error::eof || ec == net::error::connection_reset)
            return std::string("The server dropped the connection while ") + step;
        return std::string("WebSocket error while ") + step + ": " + ec.message();
    }

    net::io_context& io;
    const std::string url;
    const std::string logName;  // the URL without what may carry a secret
    const std::string protocols;
    const BeastWebSocketClientOptions options;

    // Written by any thread.
    std::mutex delegateMutex;
    std::weak_ptr<WebSocketClientDelegate> delegate;
    std::atomic<bool> readingPaused{false};

    // The queue's thread only, from here on.
    Phase phase = Phase::Idle;
    WebSocketAddress address;
    tcp::resolver resolver;
    net::steady_timer openingTimer;
    std::unique_ptr<ssl::context> tlsContext;
    std::unique_ptr<PlainStream> plain;
    std::unique_ptr<TlsStream> tls;
    websocket::response_type upgradeResponse;
    beast::flat_buffer readBuffer;
    std::deque<Outgoing> outgoing;
    bool writing = false;
    bool hostMismatch = false;
    bool readStalled = false;  // a pause left no read pending
};

}  // namespace

BeastWebSocketClientOptions beastOptionsFromSettings() {
    BeastWebSocketClientOptions options;
    options.extraCaFile = Settings::getString(kExtraCaFileSetting);
    return options;
}

std::shared_ptr<WebSocketClient> makeBeastWebSocketClient(const std::string& url,
                                                          const std::string& protocols,
                                                          const BeastWebSocketClientOptions& options) {
    return std::make_shared<BeastWebSocketClient>(url, protocols, options);
}

}  // namespace velmo::platform
