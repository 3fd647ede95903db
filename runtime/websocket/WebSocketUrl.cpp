/*
 * Two text passes over a script's socket URL: one rewrites the separator after the scheme, the
 * other percent-escapes each byte outside RFC 3986's allowed set, keeping letters, digits,
 * delimiters and existing %XX escapes.
 */
#include "runtime/websocket/WebSocketUrl.h"

#include <cstring>

namespace velmo {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Unreserved and reserved characters of RFC 3986 (section 2), which a URL may hold as they are.
bool mayStandInUrl(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // The c != 0 test is needed because strchr counts the terminating NUL as part of the set, so a
    // NUL byte would otherwise pass unescaped.
    return c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr;
}

}  // namespace

std::string normalizeWebSocketUrl(std::string_view url) {
    size_t colon = url.find(':');
    size_t start = colon == std::string_view::npos ? 0 : colon;
    size_t end = start + 1;
    while (end < url.size() && (url[end] == '/' || url[end] == '\\'))
        ++end;
    // Reached only for an empty URL (no colon, so start is 0 and the size is 0), which comes back
    // as it is.
    if (start >= url.size())
        return std::string(url);
    std::string result(url.substr(0, start));
    result += "://";
    result += url.substr(end);
    return result;
}

std::string percentEncodeUrl(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        // Two hex digits must follow the "%": a "%4" at the very end or a "%G1" has none, so that
        // "%" becomes %25.
        bool validEscape = c == '%' && i + 2 < url.size() && isHexDigit(url[i + 1]) && isHexDigit(url[i + 2]);
        if (mayStandInUrl(c) || validEscape) {
            result += char(c);
        } else {
            result += '%';
            result += kHex[c >> 4];
            result += kHex[c & 15];
        }
    }
    return result;
}

}  // namespace velmo
