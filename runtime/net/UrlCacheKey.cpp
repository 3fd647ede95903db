#include "runtime/net/UrlCacheKey.h"

#include <cstring>

#include "platform/security/Digest.h"
#include "runtime/core/Url.h"

namespace velmo {

namespace {

// Queries this long or longer are keyed by their MD5: a key is one file name and must stay far
// below the 255 bytes a segment may have.
constexpr size_t kHashedQueryLength = 32;

bool alwaysEscaped(uint8_t c) {
    return c < 0x20 || c == 0x7F || (c != 0 && std::strchr("\"#*:<>?\\|", c) != nullptr);
}

void appendEscape(std::string& key, uint8_t c) {
    static const char kHex[] = "0123456789ABCDEF";
    key += '#';
    key += kHex[c >> 4];
    key += kHex[c & 15];
}

}  // namespace

void cacheKeyEscape(std::string& key, const char* part, int mode) {
    if (!part)
        return;
    size_t length = std::strlen(part);
    bool afterSlash = true;  // the start of the part counts as the start of a segment
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = uint8_t(part[i]);
        if (c == '/' && mode == kCacheKeyPath) {
            key += afterSlash ? "#/" : "/";
            afterSlash = true;
            continue;
        }
        bool escape = alwaysEscaped(c) || c == '/';
        if (c == ' ' || c == '.') {
            bool last = i + 1 == length;
            bool beforeSlash = mode == kCacheKeyPath && part[i + 1] == '/';
            escape = afterSlash || last || beforeSlash;
        }
        if (escape)
            appendEscape(key, c);
        else
            key += char(c);
        afterSlash = false;
    }
}

UrlCacheKeyPair UrlCacheKey(const Url& url) {
    auto size = [](const char* part) { return part ? std::strlen(part) : 0; };
    UrlCacheKeyPair keys;
    std::string& key = keys.full;
    key.reserve(2 * (size(url.scheme()) + size(url.host()) + size(url.path()) + size(url.query()) + 8));
    cacheKeyEscape(key, url.scheme(), kCacheKeyWhole);
    key += '/';
    cacheKeyEscape(key, url.host(), kCacheKeyWhole);
    key += '/';
    if (url.path() && *url.path())
        cacheKeyEscape(key, url.path(), kCacheKeyPath);
    if (key.back() == '/')
        key += "#index";
    keys.withoutQuery = key;
    if (const char* query = url.query()) {
        key += "#/";
        size_t length = std::strlen(query);
        if (length >= kHashedQueryLength)
            key += md5HexDigest(query, length);
        else
            cacheKeyEscape(key, query, kCacheKeyWhole);
    }
    if (key.back() == '/')
        key += "#null";
    return keys;
}

std::string md5HexDigest(const char* text, size_t length) {
    return platform::Md5::hex(std::string_view(text, length));
}

bool stringStartsWith(std::string_view text, std::string_view prefix) {
    return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool isHttpUrl(std::string_view url) {
    std::string head(url.substr(0, 8));
    for (char& c : head)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return stringStartsWith(head, "http://") || stringStartsWith(head, "https://");
}

std::string fileExtensionOf(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = segment.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(segment.substr(dot));
}

}  // namespace velmo
