/*
 * Parses a URL string by peeling components off from the end inward: the fragment after the first
 * "#", the query after the first "?", then the scheme, the authority and the path. Each component
 * is checked against its RFC 3986 character set from the kClasses bit table. Components are stored
 * as written; decoded and removingPercentEncoding turn them into text on read, and queryItems
 * splits the stored query. percentEncoding goes the other way, escaping every byte that a
 * predicate refuses.
 */
#include "platform/foundation/URLComponents.h"

#include <cstdint>

#include "platform/foundation/Utf8.h"

namespace velmo::platform {

namespace {

// RFC 3986 character classes, as bits per ASCII character.
enum : uint8_t {
    kUnreserved = 1,  // ALPHA DIGIT - . _ ~
    kSubDelim = 2,    // ! $ & ' ( ) * + , ; =
    kColon = 4,
    kAt = 8,
    kSlash = 16,
    kQuestion = 32,
    kSchemeChar = 64,  // ALPHA DIGIT + - .
};

// Built at compile time: each of the 128 ASCII codes gets the OR of its class bits, so "-" carries
// both kUnreserved and kSchemeChar.
constexpr auto kClasses = [] {
    struct Table {
        uint8_t bits[128];
    } t{};
    for (int c = 0; c < 128; ++c) {
        bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool digit = c >= '0' && c <= '9';
        if (alpha || digit || c == '-' || c == '.' || c == '_' || c == '~')
            t.bits[c] |= kUnreserved;
        if (alpha || digit || c == '+' || c == '-' || c == '.')
            t.bits[c] |= kSchemeChar;
    }
    for (char c : std::string_view("!$&'()*+,;="))
        t.bits[uint8_t(c)] |= kSubDelim;
    t.bits[uint8_t(':')] |= kColon;
    t.bits[uint8_t('@')] |= kAt;
    t.bits[uint8_t('/')] |= kSlash;
    t.bits[uint8_t('?')] |= kQuestion;
    return t;
}();

// Each component's allowed characters as a mask of classes; a character passes when its class bits
// share any bit with the mask.
constexpr uint8_t kUserInfoSet = kUnreserved | kSubDelim | kColon;
constexpr uint8_t kHostSet = kUnreserved | kSubDelim;
constexpr uint8_t kIpLiteralSet = kUnreserved | kSubDelim | kColon;
constexpr uint8_t kPathSet = kUnreserved | kSubDelim | kColon | kAt | kSlash;
constexpr uint8_t kQuerySet = kPathSet | kQuestion;

// The value of one hexadecimal digit in either case, or -1.
int hexValue(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// True when every character is in the set or starts a well-formed percent escape.
bool allowed(std::string_view text, uint8_t set) {
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t c = uint8_t(text[i]);
        if (c == '%') {
            // An escape needs two more characters: in "a%4" the "%" sits at 1, and 1 + 2 is not
            // below the size 3, so the text is refused.
            if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0)
                return false;
            i += 2;
        } else if (c >= 128 || !(kClasses.bits[c] & set)) {
            return false;
        }
    }
    return true;
}

bool validScheme(std::string_view s) {
    // A scheme starts with a letter, followed only by letters, digits, "+", "-" or ".".
    if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z')))
        return false;
    for (char c : s)
        if (uint8_t(c) >= 128 || !(kClasses.bits[uint8_t(c)] & kSchemeChar))
            return false;
    return true;
}

}  // namespace

std::string URLComponents::percentEncoding(std::string_view text, bool (*keep)(unsigned char)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (keep(c)) {
            out += char(c);
        } else {
            out += '%';
            // The high nibble, then the low one: a blank (0x20) becomes %20.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string URLComponents::percentEncodingValue(std::string_view text) {
    // Only unreserved characters pass, so "=", "&" and "+" are escaped as well.
    return percentEncoding(text, [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~';
    });
}

std::optional<std::string> URLComponents::removingPercentEncoding(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 2 >= text.size())
                return std::nullopt;
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // Each escape becomes one byte. The UTF-8 check afterwards runs over the whole decoded
            // text, so one multi-byte character may be spread over several escapes.
            out.push_back(char(high << 4 | low));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    if (!isValidUtf8(out))
        return std::nullopt;
    return out;
}

std::optional<std::string> URLComponents::decoded(const std::optional<std::string>& encoded) {
    // An absent component stays absent rather than decoding to an empty text.
    if (!encoded)
        return std::nullopt;
    return removingPercentEncoding(*encoded);
}

std::optional<URLComponents> URLComponents::fromString(std::string_view url) {
    URLComponents c;
    std::string_view rest = url;
    // The fragment is cut at the first "#"; a later "#" then fails the check, since the query set
    // does not hold it.
    if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
        std::string_view fragment = rest.substr(hash + 1);
        if (!allowed(fragment, kQuerySet))
            return std::nullopt;
        c.encodedFragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    // Searched only in the text before the fragment, so a "?" inside the fragment stays part of
    // it.
    if (size_t question = rest.find('?'); question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        if (!allowed(query, kQuerySet))
            return std::nullopt;
        c.encodedQuery = std::string(query);
        rest = rest.substr(0, question);
    }
    // A scheme ends at the first ":" that comes before any "/"; a first path segment may not
    // hold ":" otherwise (RFC 3986, path-noscheme).
    size_t colon = rest.find(':');
    if (colon != std::string_view::npos && colon < rest.find('/')) {
        std::string_view scheme = rest.substr(0, colon);
        if (!validScheme(scheme))
            return std::nullopt;
        c.encodedScheme = std::string(scheme);
        rest = rest.substr(colon + 1);
    }
    // The authority runs from "//" to the next "/" or to the end. What follows it is the path,
    // which is empty when there is no slash.
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // The last "@" ends the user info, and any "@" before it fails the user-info set. The user
        // ends at the first ":", and the rest is the password.
        if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view userInfo = authority.substr(0, at);
            if (!allowed(userInfo, kUserInfoSet))
                return std::nullopt;
            size_t split = userInfo.find(':');
            c.encodedUser = std::string(userInfo.substr(0, split));
            if (split != std::string_view::npos)
                c.encodedPassword = std::string(userInfo.substr(split + 1));
            authority = authority.substr(at + 1);
        }
        std::string_view host = authority;
        std::string_view port;
        bool hasPort = false;
        // A bracketed IP literal may hold colons, so the port is only what follows "]", and it
        // must start with ":". The host keeps its brackets.
        if (!authority.empty() && authority[0] == '[') {
            size_t close = authority.find(']');
            if (close == std::string_view::npos || !allowed(authority.substr(1, close - 1), kIpLiteralSet))
                return std::nullopt;
            host = authority.substr(0, close + 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':')
                    return std::nullopt;
                port = after.substr(1);
                hasPort = true;
            }
        } else {
            // Without brackets, the last ":" starts the port, since the host set holds no colon.
            if (size_t portColon = authority.rfind(':'); portColon != std::string_view::npos) {
                host = authority.substr(0, portColon);
                port = authority.substr(portColon + 1);
                hasPort = true;
            }
            if (!allowed(host, kHostSet))
                return std::nullopt;
        }
        c.encodedHost = std::string(host);
        // An empty port after ":" is accepted and leaves no port number.
        if (hasPort && !port.empty()) {
            int64_t value = 0;
            for (char ch : port) {
                if (ch < '0' || ch > '9')
                    return std::nullopt;
                value = value * 10 + (ch - '0');
                // Checked after each digit, so the value stays within the int32 range:
                // "2147483648" is refused.
                if (value > INT32_MAX)
                    return std::nullopt;
            }
            c.portNumber = int32_t(value);
        }
    }
    // The path is checked even when empty, and it is stored as empty rather than absent.
    if (!allowed(rest, kPathSet))
        return std::nullopt;
    c.encodedPath = std::string(rest);
    return c;
}

std::optional<std::vector<URLQueryItem>> URLComponents::queryItems() const {
    if (!encodedQuery)
        return std::nullopt;
    std::vector<URLQueryItem> items;
    std::string_view query = *encodedQuery;
    // A present but empty query gives an empty list, unlike a missing query, which gives none.
    if (query.empty())
        return items;
    for (;;) {
        size_t amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        size_t equals = piece.find('=');
        std::string_view name = piece.substr(0, equals);
        URLQueryItem item;
        // A name or value that does not decode keeps its encoded text; "+" is not turned into a
        // blank.
        item.name = removingPercentEncoding(name).value_or(std::string(name));
        if (equals != std::string_view::npos) {
            std::string_view value = piece.substr(equals + 1);
            item.value = removingPercentEncoding(value).value_or(std::string(value));
        }
        items.push_back(std::move(item));
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return items;
}

}  // namespace velmo::platform
