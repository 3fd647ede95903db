/*
 * Checks velmo::Url on five tasks: splitting an absolute URL into scheme, host, path, query and
 * fragment; refusing texts without a usable scheme; resolving a reference against a base; trimming
 * the path; and copying. Each case builds a Url, compares its parts through part(), and compares
 * its toString() text, which never includes the fragment. part() turns an absent part into
 * "(null)", so a missing part and an empty one compare differently.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/Url.h"

using velmo::Url;

namespace {

// "(null)" stands for an absent part.
std::string part(const char* p) {
    return p ? std::string(p) : std::string("(null)");
}

// Scheme and host are lower-cased, but user info keeps its case. The path is stored without its
// leading slash, with "." and ".." segments removed and ".." beyond the root dropped; dots in the
// query are left alone. "#" ends the query, so a "?" after it belongs to the fragment. A missing
// path is null but prints as "/". "file:" with one or three slashes gives an empty host. Leading
// whitespace is skipped.
TEST(Url, ParseSplitsLowerCasesAndResolvesDots) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        const char* path;
        const char* query;
        const char* fragment;
        const char* printed;
    } cases[] = {
        {"HTTP://Example.COM/a/./b/../c.js?Q=1#Frag", "http", "example.com", "a/c.js", "Q=1", "Frag",
         "http://example.com/a/c.js?Q=1"},
        {"http://User:PW@Host.COM:8080/x", "http", "User:PW@host.com:8080", "x", nullptr, nullptr,
         "http://User:PW@host.com:8080/x"},
        {"https://h", "https", "h", nullptr, nullptr, nullptr, "https://h/"},
        {"https://h/", "https", "h", "", nullptr, nullptr, "https://h/"},
        {"https://h?", "https", "h", nullptr, "", nullptr, "https://h/?"},
        {"https://h#f?x", "https", "h", nullptr, nullptr, "f?x", "https://h/"},
        {"https://h/p?a#b?c", "https", "h", "p", "a", "b?c", "https://h/p?a"},
        {"file:///tmp/a.txt", "file", "", "tmp/a.txt", nullptr, nullptr, "file:///tmp/a.txt"},
        {"file:/tmp/a.txt", "file", "", "tmp/a.txt", nullptr, nullptr, "file:///tmp/a.txt"},
        {"velmo://native/WebGame.js", "velmo", "native", "WebGame.js", nullptr, nullptr, "velmo://native/WebGame.js"},
        {"  \t\nhttp://h/x", "http", "h", "x", nullptr, nullptr, "http://h/x"},
        {"wss://h/s", "wss", "h", "s", nullptr, nullptr, "wss://h/s"},
        // Dot segments.
        {"http://h/a/b/..", "http", "h", "a/", nullptr, nullptr, "http://h/a/"},
        {"http://h/a/.", "http", "h", "a/", nullptr, nullptr, "http://h/a/"},
        {"http://h/./a", "http", "h", "a", nullptr, nullptr, "http://h/a"},
        {"http://h/../../a", "http", "h", "a", nullptr, nullptr, "http://h/a"},
        {"http://h/a/b/../../c", "http", "h", "c", nullptr, nullptr, "http://h/c"},
        {"http://h/a/..", "http", "h", "", nullptr, nullptr, "http://h/"},
        {"http://h/a//b", "http", "h", "a//b", nullptr, nullptr, "http://h/a//b"},
        {"http://h/a/..b/.c", "http", "h", "a/..b/.c", nullptr, nullptr, "http://h/a/..b/.c"},
        {"http://h/a?x=/../y", "http", "h", "a", "x=/../y", nullptr, "http://h/a?x=/../y"},
    };
    for (const Case& c : cases) {
        Url url(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(part(url.scheme()), part(c.scheme));
        EXPECT_EQ(part(url.host()), part(c.host));
        EXPECT_EQ(part(url.path()), part(c.path));
        EXPECT_EQ(part(url.query()), part(c.query));
        EXPECT_EQ(part(url.fragment()), part(c.fragment));
        EXPECT_EQ(url.toString(), c.printed);
    }
}

// Refused texts include relative paths, schemes starting with a digit or holding "_", a blank or
// non-ASCII bytes, and the data, blob, about and javascript forms. An invalid Url has a null
// scheme and prints as "/".
TEST(Url, TextsWithoutAValidSchemeAreNotUrls) {
    for (const char* text : {"", "a/b.png", ":x", "1http://h/", "data:image/png;base64,AAAA", "blob:http://h/1",
                             "about:blank", "javascript:void(0)", "some/file:1", "ht_tp://h/", "ht tp://h/",
                             "h\xC3\xA9llo://x"}) {
        Url url(text);
        SCOPED_TRACE(text);
        EXPECT_FALSE(url.isValid());
        EXPECT_EQ(url.scheme(), nullptr);
        EXPECT_EQ(url.toString(), "/");
    }
}

// A relative reference replaces the base's last path segment, then dot segments are resolved, and
// extra ".." stops at the root. For example, dir/page.html plus "../up.js" becomes dir/ plus "..",
// which leaves up.js. A leading "/" replaces the whole path; "//" keeps the base scheme and
// lower-cases the new host; a reference with a scheme replaces everything. The base's query and
// fragment are never carried over.
TEST(Url, ResolveReferencesAgainstAPage) {
    struct Case {
        const char* base;
        const char* reference;
        const char* expected;
    } cases[] = {
        {"http://h/dir/page.html?x=1#top", "img/a.png", "http://h/dir/img/a.png"},
        {"http://h/dir/page.html", "../up.js", "http://h/up.js"},
        {"http://h/a/b/c.html", "../../z.js", "http://h/z.js"},
        {"http://h/a/b/c.html", "../../../../z.js", "http://h/z.js"},
        {"http://h/dir/page.html", "./same.js", "http://h/dir/same.js"},
        {"http://h/dir/page.html", "/root.js?v=2#f", "http://h/root.js?v=2"},
        {"http://h/dir/page.html", "//cdn.example.com/lib.js", "http://cdn.example.com/lib.js"},
        {"https://h/dir/page.html", "//CDN.example.com/Lib.js", "https://cdn.example.com/Lib.js"},
        {"http://h/dir/page.html", "https://other/x", "https://other/x"},
        {"http://h/dir/page.html", "  spaced.js", "http://h/dir/spaced.js"},
        {"http://h/dir/page.html", "", "http://h/dir/"},
        {"http://h/dir/page.html", "?q=1", "http://h/dir/?q=1"},
        {"http://h", "a.js", "http://h/a.js"},
        {"http://h/page", "a.js", "http://h/a.js"},
        {"http://h/dir/", "a/../b/./c.js", "http://h/dir/b/c.js"},
        {"velmo://native/WebGame.js", "plugin.js", "velmo://native/plugin.js"},
        {"file:///games/index.html", "res/a.png", "file:///games/res/a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
        Url url(c.base, c.reference);
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.toString(), c.expected);
    }
}

// An invalid base makes the result invalid, unless the reference carries its own scheme.
TEST(Url, ResolveAgainstAnInvalidBaseIsInvalid) {
    EXPECT_FALSE(Url("not a url", "a.js").isValid());
    EXPECT_FALSE(Url("", "/a.js").isValid());
    // A reference with a scheme needs no base.
    EXPECT_EQ(Url("", "http://h/a.js").toString(), "http://h/a.js");
}

// Everything after the last '/' is removed and the slash is kept. A path with no '/' becomes null,
// not empty.
TEST(Url, RemoveLastPathSegment) {
    struct Case {
        const char* text;
        const char* path;
    } cases[] = {
        {"http://h/a/b/c.js", "a/b/"},
        {"http://h/a/", "a/"},
        {"http://h/c.js", "(null)"},
        {"http://h", "(null)"},
    };
    for (const Case& c : cases) {
        Url url(c.text);
        url.removeLastPathSegment();
        EXPECT_EQ(part(url.path()), c.path) << c.text;
    }
}

// Copy construction and copy assignment must give independent objects. Later assign() on a and
// clearQuery() on c leave b untouched, and b keeps its fragment even though toString() never
// prints it.
TEST(Url, CopiesAreIndependent) {
    Url a("http://h/a/b.js?q#f");
    Url b = a;
    a.assign("https://other/");
    EXPECT_EQ(b.toString(), "http://h/a/b.js?q");
    EXPECT_STREQ(b.fragment(), "f");
    Url c;
    c = b;
    c.clearQuery();
    EXPECT_EQ(c.toString(), "http://h/a/b.js");
    EXPECT_EQ(b.toString(), "http://h/a/b.js?q");
}

}  // namespace
