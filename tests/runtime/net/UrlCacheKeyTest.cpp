/*
 * Checks how a URL becomes two cache keys, a full key that keeps the query and one without it, and
 * how cacheKeyEscape turns segments and queries into file names. Each table case runs a parsed Url
 * through UrlCacheKey, compares both keys and confirms the full key stays a contained relative
 * path. The escape is then tested directly: no two inputs may share an output, and path mode has
 * its own rules. Over-long segments fall back to an MD5 digest, and the hex MD5, HTTP-scheme,
 * extension and prefix helpers are pinned last against fixed answers.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/core/Url.h"
#include "runtime/core/ZipArchive.h"
#include "runtime/net/UrlCacheKey.h"

using namespace velmo;

TEST(UrlCacheKey, KeysOfUrls) {
    struct Case {
        const char* url;
        const char* full;
        const char* withoutQuery;
    };
    const Case cases[] = {
        {"http://h/", "http/h/#index", "http/h/#index"},
        {"http://h/a/b.png?v=1", "http/h/a/b.png#/v=1", "http/h/a/b.png"},
        {"http://h/x?", "http/h/x#/#null", "http/h/x"},
        {"http://h/dir/?q", "http/h/dir/#index#/q", "http/h/dir/#index"},
        {"http://h/a//b", "http/h/a/#/b", "http/h/a/#/b"},
        {"http://h/..hidden/x", "http/h/#2E.hidden/x", "http/h/#2E.hidden/x"},
        {"http://h:8080/", "http/h#3A8080/#index", "http/h#3A8080/#index"},
        {"https://h/a./b", "https/h/a#2E/b", "https/h/a#2E/b"},
        {"http://h/a b/c", "http/h/a b/c", "http/h/a b/c"},
        {"http://h/ a/b ", "http/h/#20a/b#20", "http/h/#20a/b#20"},
        {"http://h/p?a/b", "http/h/p#/a#2Fb", "http/h/p"},
        {"http://h/p?a?b", "http/h/p#/a#3Fb", "http/h/p"},
        {"http://h/p?a:b*c", "http/h/p#/a#3Ab#2Ac", "http/h/p"},
        {"http://h/%E4%B8%96/\xE4\xB8\x96", "http/h/%E4%B8%96/\xE4\xB8\x96", "http/h/%E4%B8%96/\xE4\xB8\x96"},
        {"http://h/a#frag", "http/h/a", "http/h/a"},
        {"HTTP://H/A", "http/h/A", "http/h/A"},
    };
    for (const Case& c : cases) {
        // Both keys come from one call, so each case checks them together.
        UrlCacheKeyPair keys = UrlCacheKey(Url(c.url));
        EXPECT_EQ(keys.full, c.full) << c.url;
        EXPECT_EQ(keys.withoutQuery, c.withoutQuery) << c.url;
        // Every key is a file name under the work directory.
        EXPECT_TRUE(isContainedRelativePath(keys.full)) << keys.full;
    }

    // A query of 32 bytes or more is keyed by its MD5.
    std::string query(32, 'q');
    // Exactly 32 bytes of query is replaced by its hex MD5, while the next check with 31 bytes
    // keeps the query as written, so 32 is the threshold.
    EXPECT_EQ(UrlCacheKey(Url("http://h/p?" + query)).full, "http/h/p#/" + md5HexDigest(query.data(), 32));
    EXPECT_EQ(UrlCacheKey(Url("http://h/p?" + query.substr(1))).full, "http/h/p#/" + query.substr(1));
}

TEST(UrlCacheKey, EscapesNeverCollide) {
    // Pairs that shared one escape when only the low four bits were written.
    const std::pair<const char*, const char*> pairs[] = {
        {"a?b", "a/b"}, {"a:b", "a*b"}, {"a:b", "a\nb"}, {"a\x1F", "a/"}, {"#0F", "?"}, {"a#3F", "a?"},
    };
    // Whole mode escapes '/' and '?' as well. For example, "#0F" cannot meet "?" because its '#'
    // becomes "#23", giving "#230F" against "#3F".
    for (auto [first, second] : pairs) {
        std::string a, b;
        cacheKeyEscape(a, first, kCacheKeyWhole);
        cacheKeyEscape(b, second, kCacheKeyWhole);
        EXPECT_NE(a, b) << first << " / " << second;
    }
    // Each byte alone gives its own text, and none but the plain ones survive unescaped.
    std::set<std::string> seen;
    // Byte 0 is skipped because the one-byte C string would end at once and read as empty. Every
    // other byte must yield a text not seen before.
    for (int c = 1; c < 256; ++c) {
        char part[2] = {char(c), 0};
        std::string key;
        cacheKeyEscape(key, part, kCacheKeyWhole);
        EXPECT_TRUE(seen.insert(key).second) << "byte " << c;
        // A three-byte result is an escape, which must be '#' plus two hex digits; one-byte
        // results are bytes kept as they are.
        if (key.size() == 3) {
            EXPECT_EQ(key[0], '#') << "byte " << c;
        }
    }
    std::string key;
    // A literal '#' is escaped, so it can never be read as the start of an escape.
    cacheKeyEscape(key, "#", kCacheKeyWhole);
    EXPECT_EQ(key, "#23");
    key.clear();
    // A null input appends nothing rather than failing.
    cacheKeyEscape(key, nullptr, kCacheKeyPath);
    EXPECT_EQ(key, "");
}

// In path mode single slashes are kept as separators. An empty segment, from a leading or doubled
// slash, becomes "#/". A dot or space at either end of a segment is escaped, while inner ones
// stay, so "a. " keeps its dot and escapes only the space. ".." becomes "#2E#2E" and can never
// climb out of the directory.
TEST(UrlCacheKey, PathEscapes) {
    struct Case {
        const char* path;
        const char* key;
    };
    const Case cases[] = {
        {"/a", "#/a"}, {"a//b", "a/#/b"}, {"a///b", "a/#/#/b"}, {".x", "#2Ex"}, {"x.", "x#2E"},
        {"a/.x/b", "a/#2Ex/b"}, {"a. /b", "a.#20/b"}, {"..", "#2E#2E"}, {"a/../b", "a/#2E#2E/b"},
    };
    for (const Case& c : cases) {
        std::string key;
        cacheKeyEscape(key, c.path, kCacheKeyPath);
        EXPECT_EQ(key, c.key) << c.path;
    }
}

// A segment is measured after escaping. Up to 200 bytes it is kept; past that it becomes "#long-"
// plus the MD5 of the escaped segment. A short extension such as ".png" is kept after the digest,
// but the 20-byte suffix is not. Seventy ':' bytes grow to 210 once escaped and so are digested.
TEST(UrlCacheKey, LongSegmentsAreShortenedToTheirDigest) {
    auto digest = [](const std::string& text) { return md5HexDigest(text.data(), text.size()); };
    const std::string long246(246, 'a');
    const std::string escapes(70, ':');  // 70 bytes, 210 once escaped
    std::string escaped;
    // This builds the expected escaped text by hand, with each ':' becoming "#3A".
    for (size_t i = 0; i < escapes.size(); ++i)
        escaped += "#3A";
    struct Case {
        std::string path;
        std::string key;
    };
    const Case cases[] = {
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(201, 'a'), "#long-" + digest(std::string(201, 'a'))},
        {long246 + ".png", "#long-" + digest(long246 + ".png") + ".png"},
        {"d/" + long246 + "/x.js", "d/#long-" + digest(long246) + "/x.js"},
        {escapes, "#long-" + digest(escaped)},
        {long246 + "." + std::string(20, 'x'), "#long-" + digest(long246 + "." + std::string(20, 'x'))},
    };
    for (const Case& c : cases) {
        std::string key;
        cacheKeyEscape(key, c.path.c_str(), kCacheKeyPath);
        EXPECT_EQ(key, c.key) << c.path;
    }
    // Two long segments that differ only at the end keep distinct keys, and each key is a path
    // the file system takes.
    UrlCacheKeyPair a = UrlCacheKey(Url("http://h/" + long246 + "1?q=1"));
    UrlCacheKeyPair b = UrlCacheKey(Url("http://h/" + long246 + "2?q=1"));
    // Both segments are 247 bytes and differ only in their last byte, so only the digest keeps
    // them apart.
    EXPECT_NE(a.full, b.full);
    EXPECT_NE(a.withoutQuery, b.withoutQuery);
    EXPECT_TRUE(isContainedRelativePath(a.full)) << a.full;
}

TEST(UrlCacheKey, Helpers) {
    EXPECT_EQ(md5HexDigest("", 0), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5HexDigest("abc", 3), "900150983cd24fb0d6963f7d28e17f72");

    struct Http {
        const char* url;
        bool http;
    };
    // The scheme is matched without regard to case and must be followed by "://". "https:/a", a
    // bare "http:" and a leading space all fail.
    for (Http c : {Http{"http://a", true}, Http{"HTTPS://a", true}, Http{"https:/a", false}, Http{"ftp://a", false},
                   Http{"http:", false}, Http{"", false}, Http{" http://a", false}})
        EXPECT_EQ(isHttpUrl(c.url), c.http) << c.url;

    struct Extension {
        const char* path;
        const char* extension;
    };
    // The extension runs from the last '.' of the last path segment. "a.b/c" has none, a dot-file
    // gives its whole name, and a trailing dot gives ".".
    for (Extension c : {Extension{"a/b.png", ".png"}, Extension{"a.b/c", ""}, Extension{"x.tar.gz", ".gz"},
                        Extension{"dir/.hidden", ".hidden"}, Extension{"noext", ""}, Extension{"", ""},
                        Extension{"a/b.", "."}})
        EXPECT_EQ(fileExtensionOf(c.path), c.extension) << c.path;

    // An empty prefix matches anything, and a prefix longer than the string never matches.
    EXPECT_TRUE(stringStartsWith("abc", "ab"));
    EXPECT_TRUE(stringStartsWith("abc", ""));
    EXPECT_FALSE(stringStartsWith("ab", "abc"));
}
