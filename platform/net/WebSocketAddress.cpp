/*
 * Splits a ws or wss URL into the secure flag, host, port and request target by slicing string
 * views, without decoding anything, and rebuilds the Host header from those parts.
 * parseWebSocketAddress writes into `address` as it goes, so after a false return some fields may
 * already be set.
 */
#include "platform/net/WebSocketAddress.h"

#include <cctype>

namespace velmo::platform {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Accepts one to five ASCII digits, so the sum stays at most 99999 and cannot overflow. Zero and
// values above 65535 are refused, and `port` is written only on success.
bool parsePort(std::string_view text, uint16_t& port) {
    if (text.empty() || text.size() > 5)
        return false;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint32_t(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    port = uint16_t(value);
    return true;
}

}  // namespace

std::string WebSocketAddress::hostHeader() const {
    // A host holding a colon is bracketed. For example, host "::1" with port 8080 on ws gives
    // "[::1]:8080", while "localhost" on wss with port 443 gives just "localhost".
    std::string header = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != (secure ? 443 : 80))
        header += ":" + std::to_string(port);
    return header;
}

bool parseWebSocketAddress(std::string_view url, WebSocketAddress& address, std::string& error) {
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            error = "the URL holds a space or a control character";
            return false;
        }
    }
    size_t colon = url.find("://");
    if (colon == std::string_view::npos) {
        error = "the URL has no scheme followed by \"://\"";
        return false;
    }
    std::string_view scheme = url.substr(0, colon);
    if (equalsIgnoringCase(scheme, "ws")) {
        address.secure = false;
    } else if (equalsIgnoringCase(scheme, "wss")) {
        address.secure = true;
    } else {
        error = "the scheme is not ws or wss";
        return false;
    }
    std::string_view rest = url.substr(colon + 3);
    size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    // The last '@' ends any user part, so "u:p@h:9" leaves "h:9". The user text is dropped
    // unchecked.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority = authority.substr(at + 1);

    std::string_view host;
    std::string_view portText;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            error = "the IPv6 host has no closing bracket";
            return false;
        }
        // For "[::1]:9", close is 4, so host is "::1" and after is ":9".
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                error = "text follows the IPv6 host";
                return false;
            }
            hasPort = true;
            portText = after.substr(1);
        }
    } else {
        // With no colon, rfind gives npos and substr keeps the whole authority as the host.
        size_t portColon = authority.rfind(':');
        host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) {
            hasPort = true;
            portText = authority.substr(portColon + 1);
        }
    }
    if (host.empty()) {
        error = "the URL has no host";
        return false;
    }
    address.port = address.secure ? 443 : 80;
    if (hasPort && !portText.empty() && !parsePort(portText, address.port)) {
        error = "the port is not a number from 1 to 65535";
        return false;
    }
    address.host.assign(host);
    std::string_view target = tail.substr(0, tail.find('#'));
    if (target.empty() || target.front() == '?')
        address.target = "/" + std::string(target);
    else
        address.target.assign(target);
    return true;
}

}  // namespace velmo::platform
