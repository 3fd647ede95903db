#pragma once
// Cache keys: the relative file name under which the runtime keeps a URL's body, and the name
// the preload folder, the opened packages and the bundle's asset root are searched by.
//
// A key is scheme "/" host "/" path, with "#index" for a path that ends in "/", then "#/" and
// the query (its MD5 in 32 hex digits when the query has 32 bytes or more; "#null" for an empty
// one). The fragment takes no part. Each part is escaped byte by byte so that every URL gives
// one safe relative path: control bytes, DEL and " # * : < > ? \ | become "#" and two upper-case
// hex digits ("#3A" for ":", "#23" for "#"); in scheme, host and query "/" does too; a blank or
// "." at the start or end of a segment is escaped ("#2E.hidden"), so no segment is "." or ".."
// and none starts with a blank; an empty path segment ("a//b") is written "#/". Other bytes,
// those of UTF-8 included, stay. An escaped segment longer than 200 bytes (a file name may have
// 255) becomes "#long-", the MD5 of its escaped text in 32 lower-case hex digits, and its
// extension when that has 16 bytes or fewer. Because "#" itself is escaped, the runtime's own
// suffixes ("#/", "#index", "#null", "#header", "#temp", "#long-") never arise from URL text,
// and distinct URLs give distinct keys.

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/net/HttpCacheLookup.h"

namespace velmo {

class Url;

// Escapes of cacheKeyEscape.
enum CacheKeyMode : int {
    kCacheKeyWhole = 1,  // scheme, host, query: "/" escaped too
    kCacheKeyPath = 2,   // a path: "/" separates segments
};

// The keys of a parsed URL: with its query, and without it.
UrlCacheKeyPair UrlCacheKey(const Url& url);
// Appends the escaped part to key; a null part adds nothing.
void cacheKeyEscape(std::string& key, const char* part, int mode);

// MD5 of the bytes as 32 lower-case hexadecimal digits (long queries' keys).
std::string md5HexDigest(const char* text, size_t length);

// True for a URL that starts with "http://" or "https://" in any case.
bool isHttpUrl(std::string_view url);
// The last segment's text from its last ".", the dot included; "" when it has none.
std::string fileExtensionOf(std::string_view path);
bool stringStartsWith(std::string_view text, std::string_view prefix);

}  // namespace velmo
