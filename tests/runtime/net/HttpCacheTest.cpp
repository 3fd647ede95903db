#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <optional>
#include <string>

#include "TestTempDir.h"
#include "platform/foundation/Clock.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Url.h"
#include "runtime/net/HttpCache.h"
#include "runtime/net/HttpResponseHeader.h"
#include "runtime/net/ResourceLocator.h"

using namespace velmo;
using velmo::platform::Clock;
using velmo::platform::SteppedClock;
using velmo::test::fileContents;
using velmo::test::TempDir;

namespace {

// Unix seconds. The stepped clock below holds the same instant in microseconds.
constexpr int64_t kNow = 1700000000;
constexpr int64_t kDay = 86400;

// Formats seconds in the RFC 1123 form that the Date, Expires and Last-Modified headers carry, for
// example "Tue, 14 Nov 2023 22:13:20 GMT" for kNow.
std::string httpDate(int64_t seconds) {
    time_t t = time_t(seconds);
    struct tm utc;
    gmtime_r(&t, &utc);
    char text[64];
    strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

// For example, stamp("Velmo-Save-Time", 5) gives "Velmo-Save-Time: 5\r\n".
std::string stamp(const char* name, int64_t seconds) { return std::string(name) + ": " + std::to_string(seconds) + "\r\n"; }

class HttpCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clock then reads the stepped clock, so every age is measured from kNow.
        Clock::setCalendar(&clock);
        FileUtils::shared().reset();
        FileUtils::shared().setWorkDirectory(work.path());
        // Without a game page, checkFreshness reports nothing as fresh (see
        // NothingIsFreshWithoutAPageInModeOneOrWithoutSideFile).
        locator.setGameUrl("http://h/g/index.html");
    }
    void TearDown() override {
        Clock::setCalendar(nullptr);
        FileUtils::shared().reset();
    }

    // A cached body with this side-file text; returns the body path.
    std::string entry(const std::string& side, const std::string& name = "http/h/g/a.png") {
        // Each call overwrites the body and side file at that name. The body is always the four
        // bytes "body", and the absolute body path is returned.
        std::string body = work / name;
        createParentDirectories(body);
        writeFileBytes(body, "body", 4);
        writeFileBytes(HttpCache::sideFilePath(body), side.data(), side.size());
        return body;
    }
    bool fresh(const std::string& side, std::string* redirect = nullptr) {
        return cache.checkFreshness(locator, entry(side), redirect);
    }

    TempDir work;
    // Starts at kNow and moves only when advanceMicros is called.
    SteppedClock clock{kNow * 1000000};
    HttpCache cache;
    // Mode 2. A mode-1 locator never finds an entry fresh.
    ResourceLocator locator{2, cache};
};

}  // namespace

TEST_F(HttpCacheTest, FreshnessRules) {
    struct Case {
        const char* what;
        std::string side;
        bool fresh;
    };
    // Date lies 1000 s before now, so Expires at kNow + 2600 gives a lifetime of 3600 s. An age of
    // 1000 s is fresh, and an age of 3601 s is stale.
    const std::string date = "Date: " + httpDate(kNow - 1000) + "\r\n";
    // The Last-Modified cases put the heuristic lifetime of an entry last changed 100 days before
    // Date between 9 and 11 days. An entry with no ETag gets none. A max-age of exactly 60 s is
    // still fresh at 60 s.
    const Case cases[] = {
        {"max-age, saved 30 s ago", "Cache-Control: max-age=60\r\n" + stamp("Velmo-Save-Time", kNow - 30), true},
        {"max-age, saved 61 s ago", "Cache-Control: max-age=60\r\n" + stamp("Velmo-Save-Time", kNow - 61), false},
        {"max-age at its last second", "Cache-Control: max-age=60\r\n" + stamp("Velmo-Save-Time", kNow - 60), true},
        {"huge max-age is clamped, not wrapped",
         "Cache-Control: max-age=99999999999999\r\n" + stamp("Velmo-Save-Time", kNow - 30), true},
        {"no-cache beats max-age", "Cache-Control: max-age=60, no-cache\r\n" + stamp("Velmo-Save-Time", kNow), false},
        {"no-store", "Cache-Control: no-store\r\nETag: \"e\"\r\n", false},
        {"pragma no-cache", "Pragma: no-cache\r\nETag: \"e\"\r\n", false},
        {"Expires an hour after Date, saved 1000 s ago",
         date + "Expires: " + httpDate(kNow + 2600) + "\r\n" + stamp("Velmo-Save-Time", kNow - 1000), true},
        {"Expires an hour after Date, saved 3601 s ago",
         date + "Expires: " + httpDate(kNow + 2600) + "\r\n" + stamp("Velmo-Save-Time", kNow - 3601), false},
        // Without Date the response time stamp (decimal seconds) dates the answer: an entry that
        // expired 10 s ago is stale, not fresh for decades.
        {"Expires without Date, expired",
         "Expires: " + httpDate(kNow - 10) + "\r\n" + stamp("Velmo-Response-Time", kNow - 100) +
             stamp("Velmo-Save-Time", kNow - 100),
         false},
        {"Expires without Date, not yet",
         "Expires: " + httpDate(kNow + 10) + "\r\n" + stamp("Velmo-Response-Time", kNow - 100) +
             stamp("Velmo-Save-Time", kNow - 100),
         true},
        {"Expires without any date", "Expires: " + httpDate(kNow - 10) + "\r\n", false},
        {"Last-Modified 100 days before Date, no etag",
         date + "Last-Modified: " + httpDate(kNow - 1000 - 100 * kDay) + "\r\n" + stamp("Velmo-Save-Time", kNow - 1000),
         false},
        {"Last-Modified 100 days before Date, etag, saved 9 days ago",
         date + "Last-Modified: " + httpDate(kNow - 1000 - 100 * kDay) + "\r\nETag: \"e\"\r\n" +
             stamp("Velmo-Save-Time", kNow - 9 * kDay),
         true},
        {"Last-Modified 100 days before Date, etag, saved 11 days ago",
         date + "Last-Modified: " + httpDate(kNow - 1000 - 100 * kDay) + "\r\nETag: \"e\"\r\n" +
             stamp("Velmo-Save-Time", kNow - 11 * kDay),
         false},
        {"etag alone", "ETag: \"e\"\r\n", false},
        {"etag with a cache-control header", "Cache-Control: public\r\nETag: \"e\"\r\n", true},
        {"must-revalidate skips the heuristic",
         "Cache-Control: must-revalidate\r\n" + date + "Last-Modified: " + httpDate(kNow - 100 * kDay) +
             "\r\nETag: \"e\"\r\n" + stamp("Velmo-Save-Time", kNow - 50 * kDay),
         true},
        {"cache-control without etag", "Cache-Control: public\r\n", false},
        {"junk without line ends", "this is no header file", false},
        {"junk lines", "\x01\x02\r\n:::\r\nno colon\r\n", false},
        {"empty", "", false},
    };
    // Every case writes to the same body path, so each one replaces the previous case's side file.
    for (const Case& c : cases)
        EXPECT_EQ(fresh(c.side), c.fresh) << c.what;
}

TEST_F(HttpCacheTest, FreshnessWithoutSaveTimeUsesTheBodysTime) {
    std::string body = entry("Cache-Control: max-age=60\r\n");
    // With no save time, the body's modification time dates the entry. Here it is 30 s old, inside
    // max-age=60.
    timeval times[2] = {{time_t(kNow - 30), 0}, {time_t(kNow - 30), 0}};
    ASSERT_EQ(utimes(body.c_str(), times), 0);
    EXPECT_TRUE(cache.checkFreshness(locator, body, nullptr));
    // The age is now 61 s, past max-age=60.
    clock.advanceMicros(31 * 1000000);
    EXPECT_FALSE(cache.checkFreshness(locator, body, nullptr));
}

TEST_F(HttpCacheTest, StoredPermanentRedirect) {
    // Starts as "stale" so the check shows that the out parameter is written over in both cases.
    std::string redirect = "stale";
    EXPECT_TRUE(fresh("Velmo-Response-Code: 301\r\nLocation: http://h/b.png\r\n", &redirect));
    EXPECT_EQ(redirect, "http://h/b.png");
    // A 301 without a target is a damaged entry.
    EXPECT_FALSE(fresh("Velmo-Response-Code: 301\r\n", &redirect));
    // A damaged 301 clears the redirect to empty.
    EXPECT_EQ(redirect, "");
}

TEST_F(HttpCacheTest, NothingIsFreshWithoutAPageInModeOneOrWithoutSideFile) {
    const std::string side = "Cache-Control: max-age=60\r\n" + stamp("Velmo-Save-Time", kNow);
    std::string body = entry(side);
    EXPECT_TRUE(cache.checkFreshness(locator, body, nullptr));
    // This locator has no game URL set.
    ResourceLocator noPage(2, cache);
    EXPECT_FALSE(cache.checkFreshness(noPage, body, nullptr));
    ResourceLocator modeOne(1, cache);
    modeOne.setGameUrl("http://h/g/index.html");
    EXPECT_FALSE(cache.checkFreshness(modeOne, body, nullptr));
    // An empty body path is never fresh.
    EXPECT_FALSE(cache.checkFreshness(locator, "", nullptr));
    removeFile(HttpCache::sideFilePath(body));
    EXPECT_FALSE(cache.checkFreshness(locator, body, nullptr));
}

TEST_F(HttpCacheTest, ValidatorsAreLookedUpByName) {
    struct Case {
        const char* side;
        const char* lastModified;
        const char* etag;
    };
    const Case cases[] = {
        {"Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nETag: \"v1\"\r\n", "Sun, 06 Nov 1994 08:49:37 GMT", "\"v1\""},
        // The words inside another header are no validators.
        {"Access-Control-Expose-Headers: ETag, Last-Modified\r\nETag: \"v2\"\r\n", "", "\"v2\""},
        {"Access-Control-Expose-Headers: ETag\r\nX-Last-Modified-By: me\r\n", "", ""},
        {"etag:W/\"weak\"\r\nlast-modified:   x  \r\n", "x", "W/\"weak\""},
        {"garbage", "", ""},
    };
    for (const Case& c : cases) {
        // Names match in any case and values are trimmed, so "last-modified:   x  " yields "x".
        HttpValidators v = HttpCache::validatorsOf(HttpCache::readStoredHeaders(entry(c.side)));
        EXPECT_EQ(v.lastModified, c.lastModified) << c.side;
        EXPECT_EQ(v.etag, c.etag) << c.side;
    }
    EXPECT_EQ(HttpCache::validatorsOf(HttpCache::readStoredHeaders("http/h/g/a.png")).etag, "");  // relative: not read
    EXPECT_EQ(HttpCache::validatorsOf(HttpCache::readStoredHeaders(work / "missing")).etag, "");
}

TEST_F(HttpCacheTest, SideFileIsReplacedBySuccessMergedBy304AndUntouchedOtherwise) {
    // The old side file includes a 301 code and an X-Old header, so the check can tell a full
    // replacement from a merge.
    const std::string old = "ETag: \"old\"\r\nCache-Control: max-age=5\r\nContent-Length: 1000\r\n"
                            "Velmo-Response-Code: 301\r\nX-Old: kept only by a merge\r\n";
    auto headers = [](const std::string& text) {
        HttpResponseHeader h;
        h.parseText(text);
        return h;
    };
    const std::string answer = "Cache-Control: max-age=60\r\nContent-Length: 0\r\n" + stamp("Velmo-Save-Time", kNow);

    struct Case {
        int status;
        std::string side;  // expected side file afterwards
    };
    // 200, 203 and 301 replace the side file with the answer. 304 merges: Cache-Control takes the
    // new max-age, Content-Length stays 1000, X-Old stays, and the save time is added. Every other
    // status leaves the file as it was.
    const Case cases[] = {
        {200, answer},
        {203, answer},
        {301, answer},
        {304, "ETag: \"old\"\r\nCache-Control: max-age=60\r\nContent-Length: 1000\r\nVelmo-Response-Code: 301\r\n"
              "X-Old: kept only by a merge\r\n" + stamp("Velmo-Save-Time", kNow)},
        {302, old}, {303, old}, {307, old}, {308, old}, {404, old}, {500, old}, {100, old},
    };
    for (const Case& c : cases) {
        // Each status gets its own body, so no case sees another case's writes.
        std::string body = entry(old, "http/h/g/s" + std::to_string(c.status));
        timeval past[2] = {{time_t(kNow - kDay), 0}, {time_t(kNow - kDay), 0}};
        // The body is dated a day back so that only a bump to kNow shows up.
        utimes(body.c_str(), past);
        EXPECT_EQ(HttpCache::saveHeaders(body, headers(answer), c.status, HttpCache::readStoredHeaders(body)), 0);
        EXPECT_EQ(fileContents(HttpCache::sideFilePath(body)), c.side) << c.status;
        EXPECT_EQ(fileContents(body), "body") << c.status;
        // A 304 confirms the body now.
        EXPECT_EQ(getFileModifiedTime(body), c.status == 304 ? kNow : kNow - kDay) << c.status;
    }
    // No side file beside a body that has none, for a status that writes none.
    std::string body = work / "http/h/g/none";
    writeFileBytes(body, "b", 1);
    // 302 writes no side file, and none exists, so none is created.
    HttpCache::saveHeaders(body, headers(answer), 302, HttpCache::readStoredHeaders(body));
    EXPECT_FALSE(isRegularFile(HttpCache::sideFilePath(body)));
    HttpCache::saveHeaders("", headers(answer), 200, {});  // nothing to write beside
}

TEST_F(HttpCacheTest, A304MergesIntoTheSideFileItsValidatorsCameFrom) {
    auto headers = [](const std::string& text) {
        HttpResponseHeader h;
        h.parseText(text);
        return h;
    };
    std::string body = entry("ETag: \"v1\"\r\nX-Old: 1\r\n");
    // The validators are read here, before the side file changes on disk.
    HttpResponseHeader stored = HttpCache::readStoredHeaders(body);
    EXPECT_EQ(HttpCache::validatorsOf(stored).etag, "\"v1\"");
    // The answer confirms the copy the request asked about; the file is not read again.
    writeFileBytes(HttpCache::sideFilePath(body), "X-Meanwhile: 2\r\n", 16);
    HttpCache::saveHeaders(body, headers("ETag: \"v1\"\r\nX-New: 3\r\n"), 304, stored);
    EXPECT_EQ(fileContents(HttpCache::sideFilePath(body)), "ETag: \"v1\"\r\nX-Old: 1\r\nX-New: 3\r\n");

    // A 304 that changes no header leaves the file as it is and still confirms the body.
    const std::string terse = "ETag:\"v1\"\r\n";
    // No space after the colon. An unchanged merge must keep these exact bytes.
    writeFileBytes(HttpCache::sideFilePath(body), terse.data(), terse.size());
    timeval past[2] = {{time_t(kNow - kDay), 0}, {time_t(kNow - kDay), 0}};
    utimes(body.c_str(), past);
    HttpCache::saveHeaders(body, headers("ETag: \"v1\"\r\n"), 304, HttpCache::readStoredHeaders(body));
    EXPECT_EQ(fileContents(HttpCache::sideFilePath(body)), terse);
    EXPECT_EQ(getFileModifiedTime(body), kNow);
    // Names match in any case, a length is never merged, and an answer whose fields end where
    // the stored list is changes nothing either (the file is not rewritten); a new value is.
    struct Case {
        const char* answer;
        const char* sideFile;  // after the merge
        bool rewritten;
    };
    const std::string stamped = "ETag: \"v1\"\r\nX: 2\r\n";
    const std::string side = HttpCache::sideFilePath(body);
    // Each answer runs against the same stamped side file. Content-Length is never merged.
    // Repeated X fields whose last value equals the stored one change nothing. Only X: 3 brings a
    // new value.
    for (Case c : {Case{"etag: \"v1\"\r\nContent-Length: 9\r\n", stamped.c_str(), false},
                   Case{"X: 1\r\nX: 2\r\n", stamped.c_str(), false},
                   Case{"X: 3\r\n", "ETag: \"v1\"\r\nX: 3\r\n", true}}) {
        writeFileBytes(side, stamped.data(), stamped.size());
        // The side file is dated a day back, so a rewrite shows up as a changed modification time.
        utimes(side.c_str(), past);
        HttpCache::saveHeaders(body, headers(c.answer), 304, HttpCache::readStoredHeaders(body));
        EXPECT_EQ(fileContents(side), c.sideFile) << c.answer;
        EXPECT_EQ(getFileModifiedTime(side) != kNow - kDay, c.rewritten) << c.answer;
    }

    // Only the side file of an existing body at an absolute path is read.
    EXPECT_TRUE(HttpCache::readStoredHeaders("http/h/g/a.png").empty());
    // A side file exists at this path, but the body does not, so nothing is read.
    writeFileBytes(HttpCache::sideFilePath(work / "gone"), terse.data(), terse.size());
    EXPECT_TRUE(HttpCache::readStoredHeaders(work / "gone").empty());
}

TEST_F(HttpCacheTest, FreshnessHandsOutTheSideFileItRead) {
    std::optional<HttpResponseHeader> side;
    std::string body = entry("ETag: \"e\"\r\nCache-Control: no-cache\r\n");
    // The side file is handed out even though the entry is not fresh.
    EXPECT_FALSE(cache.checkFreshness(locator, body, nullptr, &side));
    ASSERT_TRUE(side.has_value());
    EXPECT_EQ(HttpCache::validatorsOf(*side).etag, "\"e\"");
    // Not asked: nothing read, nothing handed out.
    std::optional<HttpResponseHeader> none;
    ResourceLocator modeOne{1, cache};
    modeOne.setGameUrl("http://h/g/index.html");
    EXPECT_FALSE(cache.checkFreshness(modeOne, body, nullptr, &none));
    EXPECT_FALSE(none.has_value());

    // The locator hands it out on its first lookup of a URL only, and only beside a body.
    std::optional<HttpResponseHeader> first, again, lone;
    ResourceLocation location;
    // The first lookup of this URL hands out the headers of the body written above.
    ASSERT_TRUE(locator.locate("http://h/g/a.png", &location, nullptr, &first));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->get("ETag"), "\"e\"");
    ASSERT_TRUE(locator.locate("http://h/g/a.png", &location, nullptr, &again));
    // A repeat lookup of the same URL hands nothing out.
    EXPECT_FALSE(again.has_value());
    const std::string redirect = "Velmo-Response-Code: 301\r\nLocation: http://h/g/b.png\r\nETag: \"r\"\r\n";
    // Only a side file is written here, with no body beside it.
    writeFileBytes(HttpCache::sideFilePath(work / "http/h/g/moved.png"), redirect.data(), redirect.size());
    ASSERT_TRUE(locator.locate("http://h/g/moved.png", &location, nullptr, &lone));
    EXPECT_EQ(location.kind, ResourceLocation::kStoredRedirect);
    EXPECT_FALSE(lone.has_value());
}

TEST_F(HttpCacheTest, CachedCharsetAndHeadersOfAUrl) {
    entry("Content-Type: text/javascript; charset=GBK\r\nX-A: 1\r\n", "http/h/g/a.js");
    EXPECT_EQ(HttpCache::cachedCharset(locator, "a.js"), "GBK");
    EXPECT_EQ(HttpCache::cachedHeadersJson(locator, "http://h/g/a.js"),
              R"({"Content-Type":"text/javascript; charset=GBK","X-A":"1"})");
    EXPECT_EQ(HttpCache::cachedCharset(locator, "missing.js"), "");
    EXPECT_EQ(HttpCache::cachedHeadersJson(locator, "missing.js"), "{}");
    // The query is kept in the key after "#/", so "a.js?x" maps to "http/h/g/a.js#/x".
    EXPECT_EQ(cache.cacheKey(Url("http://h/g/a.js?x")).full, "http/h/g/a.js#/x");
}
