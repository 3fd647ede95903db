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

// The longest escaped segment kept as it is. A segment is one file name, which may have 255
// bytes, and the cache adds its own suffixes ("#header", "#temp" and a number) to the body's.
constexpr size_t kLongestSegment = 200;
// An extension this short or shorter survives the shortening, for whoever reads the type from it.
constexpr size_t kLongestKeptExtension = 16;

// A segment past kLongestSegment becomes "#long-", its MD5 and its extension. "#" followed by a
// lower-case letter never comes out of escaping, so the short form names no other URL's segment.
void shortenLongSegment(std::string& key, size_t start) {
    if (key.size() - start <= kLongestSegment)
        return;
    std::string_view segment(key.data() + start, key.size() - start);
    size_t dot = segment.rfind('.');
    std::string extension;
    if (dot != std::string_view::npos && segment.size() - dot <= kLongestKeptExtension)
        extension = std::string(segment.substr(dot));
    std::string digest = md5HexDigest(segment.data(), segment.size());
    key.resize(start);
    key += "#long-";
    key += digest;
    key += extension;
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
    size_t segmentStart = key.size();
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = uint8_t(part[i]);
        if (c == '/' && mode == kCacheKeyPath) {
            shortenLongSegment(key, segmentStart);
            key += afterSlash ? "#/" : "/";
            segmentStart = key.size();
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
    shortenLongSegment(key, segmentStart);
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
