#pragma once
// Where a ws or wss URL points: the parts the client needs to connect and to shake hands. The
// URL is expected percent-encoded already (the runtime escapes it); nothing is decoded here.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::platform {

struct WebSocketAddress {
    bool secure = false;  // wss
    std::string host;     // without the brackets of an IPv6 literal
    uint16_t port = 0;    // 80 or 443 when the URL gives none
    std::string target;   // path and query, "/" at least; the fragment is dropped
    // The Host header: the host (bracketed when IPv6), with ":port" when the port is not the
    // scheme's own.
    std::string hostHeader() const;
};

// Parses scheme "ws" or "wss" (any case), "//", an optional user part (ignored), the host, an
// optional port of 1 to 65535 (empty means the default), then the rest. False, with what is wrong
// in `error`, for any other scheme, a missing host, a bad port or a space or control character
// anywhere.
bool parseWebSocketAddress(std::string_view url, WebSocketAddress& address, std::string& error);

}  // namespace velmo::platform
