#pragma once
// The WebSocket client on Boost.Beast and Asio, with OpenSSL for wss. Every connection's I/O and
// every notification run on the socket queue's thread (SocketQueue.h); the calls of
// WebSocketClient are posted there.
//
// Opening: resolve, connect, for wss the TLS handshake (system authorities plus the extra CA
// file, peer verification, the URL's host checked against the certificate, SNI for host names),
// then the upgrade request with Host, the path and query, and Sec-WebSocket-Protocol when
// protocols are offered. The whole opening must finish within the handshake time-out. A server
// that answers other than 101, or picks a subprotocol that was not offered, fails the
// connection.
//
// Open: one read pending, unless the delegate paused reading (pauseReading): then none until it
// resumes, and TCP's window slows the peer; writes queued and sent one at a time, each message
// as text or binary. Text from the peer must be UTF-8 (otherwise the connection closes with 1007) and no
// message may exceed the size limit (1009); either ends as a failure. The closing handshake, ours
// or the peer's, ends as the close notification with the peer's frame; a connection that drops
// instead ends as a failure, or, while we were closing, as an unclean close (1006). A peer that
// ignores a close is waited for at most the close time-out.
//
// Failures are also written to the system log with the URL, one line each. The library is built
// without exceptions: where it would throw, the process logs the reason and aborts
// (BoostThrowException.cpp); every call here takes the error-code form so that never happens on
// bad input.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/net/WebSocketClient.h"

namespace velmo::platform {

struct BeastWebSocketClientOptions {
    // For the whole opening: Beast's suggested client time-out.
    std::chrono::milliseconds handshakeTimeout{30000};
    // For a closing handshake, ours or one Beast starts after bad data from the peer: past it
    // the socket is closed and the connection ends uncleanly (1006) or as the failure it was.
    std::chrono::milliseconds closeTimeout{5000};
    // The largest message accepted from the peer: Beast's default.
    size_t maxMessageBytes = 16 * 1024 * 1024;
    // A PEM file of authorities trusted besides the system's (empty: none).
    std::string extraCaFile;
};

// The options the runtime's clients use: the defaults, and the setting "net.extraCaFile".
BeastWebSocketClientOptions beastOptionsFromSettings();

std::shared_ptr<WebSocketClient> makeBeastWebSocketClient(const std::string& url,
                                                          const std::string& protocols,
                                                          const BeastWebSocketClientOptions& options);

}  // namespace velmo::platform
