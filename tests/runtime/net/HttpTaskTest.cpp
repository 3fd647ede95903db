// HTTP tasks and their transfers over the fake URL-session queue: the test plays the server byte
// by byte, so races (a pause that meets the end, an abort while paused) and answers a real
// server gives rarely (a 206 from the wrong offset) happen exactly when wanted.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "HttpTestSupport.h"
#include "MainThreadDrain.h"
#include "TestTempDir.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FakeURLSession.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/TaskPool.h"
#include "runtime/net/HttpRequest_oc_impl.h"

using namespace velmo;
using velmo::platform::Clock;
using velmo::platform::SteppedClock;
using velmo::platform::FakeURLSessionQueue;
using velmo::platform::HTTPHeaderFields;
using velmo::platform::URLRequest;
using velmo::test::fileContents;
using velmo::test::getRequest;
using velmo::test::TaskDriver;
using velmo::test::TaskLog;
using velmo::test::TempDir;

namespace {

// Seconds at which the stepped clock starts. The fixture multiplies it by a million to build the
// clock, and every Velmo-Save-Time and Velmo-Response-Time these tests expect reads back as
// exactly this value.
constexpr int64_t kClockStart = 1700000000;
// Most tests use this one URL. cacheEntry writes its cached copy at driver.cachePath(kUrl), so a
// task for it finds that entry and sends conditional headers.
const char* const kUrl = "http://h/g/a.bin";

// Each test gets a fresh work folder, clock, fake queue, registry, driver and log. Members are
// built in declaration order, so work and registry exist before driver, which takes both of them.
class HttpTaskTest : public ::testing::Test {
protected:
    // The stepped clock is installed as the calendar before the registry is bound to the fake
    // queue, so every stamp written during the test reads that clock.
    void SetUp() override {
        Clock::setCalendar(&clock);
        ASSERT_TRUE(registry.init(fake));
    }
    // Tasks still held are cancelled first, then the calendar pointer is cleared. Clearing it
    // keeps the pointer from outliving the clock member it points to.
    void TearDown() override {
        registry.cancelAll();
        Clock::setCalendar(nullptr);
    }

    // Starts the record's transfer; the fake has it once the queue has run.
    HttpTask* start(RequestInfo* info) {
        // driver.start prepares and starts the task, but the fake queue only creates the transfer
        // once runPending runs. Tests that call start() can therefore index fake->request(0)
        // straight away.
        HttpTask* task = driver.start(info, log);
        fake->runPending();
        return task;
    }
    // Index of the newest transfer. With no transfer, the size_t subtraction wraps to the largest
    // value, so call it only after something has started.
    size_t last() const { return fake->transferCount() - 1; }
    // The newest outcome code, read under the log's mutex. It is -1 while no outcome has been
    // recorded.
    int result() {
        std::lock_guard<std::mutex> lock(log->mutex);
        return log->results.empty() ? -1 : log->results.back();
    }
    // Files in the work folder whose names hold text.
    int filesNamed(const std::string& text) {
        // The iterator walks every subfolder of the work folder. Passing an empty text counts
        // every file there, because find("") always matches at position 0.
        int count = 0;
        for (auto& e : std::filesystem::recursive_directory_iterator(work.path()))
            count += e.path().filename().string().find(text) != std::string::npos;
        return count;
    }
    // A cached body with a side file, as an earlier exchange left it.
    void cacheEntry(const std::string& body, const std::string& side) {
        // Writes the body at the URL's cache path and the header text at its side-file path. The
        // side text uses the same CRLF line form that HttpResponseHeader::parseText reads.
        std::string path = driver.cachePath(kUrl);
        // Creates the folders the cache path needs before either file is written.
        createParentDirectories(path);
        writeFileBytes(path, body.data(), body.size());
        writeFileBytes(HttpCache::sideFilePath(path), side.data(), side.size());
    }

    TempDir work;
    // Microseconds: kClockStart seconds times 1,000,000.
    SteppedClock clock{kClockStart * 1000000};
    // A shared pointer, because the registry is initialised with the same queue the test drives.
    std::shared_ptr<FakeURLSessionQueue> fake = FakeURLSessionQueue::make();
    HttpRequestRegistry registry;
    TaskDriver driver{registry, work.path()};
    // Shared with the recording callbacks, which append headers, progress, saved statuses and
    // results to it.
    std::shared_ptr<TaskLog> log = std::make_shared<TaskLog>();
};

// A strong ETag, a date validator and a length of 10. The length matches the ten bytes most tests
// send as "01234" then "56789", so progress and resumes have a known total.
const HTTPHeaderFields kValidated = {{"ETag", "\"v1\""}, {"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"},
                                     {"Content-Length", "10"}};

}  // namespace

TEST_F(HttpTaskTest, TwoHundredCommitsTheBodyAndReplacesTheSideFile) {
    // The old side file has ETag "v0" and a stored 301 with a Location. The 200 below must replace
    // all of it, not merge with it.
    cacheEntry("old", "ETag: \"v0\"\r\nVelmo-Response-Code: 301\r\nLocation: http://h/x\r\n");
    HttpTask* task = start(getRequest(kUrl));
    // The cached ETag turns into a conditional request.
    EXPECT_EQ(fake->request(0).valueForHTTPHeaderField("If-None-Match"), "\"v0\"");
    HTTPHeaderFields fields = kValidated;
    fields.push_back({"Velmo-Response-Code", "301"});  // a server's own stamps are not stored
    fields.push_back({"Velmo-Save-Time", "99999999999"});
    // respond returns true when the task accepts the head; tests expect false only when the task
    // refuses it.
    ASSERT_TRUE(fake->respond(0, 200, fields));
    ASSERT_TRUE(fake->send(0, "01234"));
    // Nothing replaces the cached body before the transfer ends.
    EXPECT_EQ(fileContents(task->path), "old");
    EXPECT_EQ(filesNamed("#temp"), 1);
    ASSERT_TRUE(fake->send(0, "56789"));
    fake->finish(0);
    EXPECT_EQ(result(), kResultCompleted);
    EXPECT_EQ(fileContents(task->path), "0123456789");
    // The stored side file keeps the server's fields in their order, without the server's own
    // Velmo- stamps. It then adds the runtime's response and save stamps, both 1700000000 from the
    // clock. Nothing from the old side file survives.
    EXPECT_EQ(fileContents(HttpCache::sideFilePath(task->path)),
              "ETag: \"v1\"\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nContent-Length: 10\r\n"
              "Velmo-Response-Time: 1700000000\r\nVelmo-Save-Time: 1700000000\r\n");
    EXPECT_EQ(filesNamed("#temp"), 0);
    ASSERT_EQ(log->headers.size(), 1u);
    EXPECT_EQ(log->headers[0].second, 200);
    // One (received, total) pair per chunk, with the total taken from Content-Length 10: 5 of 10,
    // then 10 of 10.
    EXPECT_EQ(log->progress, (std::vector<std::pair<int64_t, int64_t>>{{5, 10}, {10, 10}}));
    registry.remove(task);
}

// A success the cache must not keep (the server says no-store, or the decoded body is larger
// than the cache keeps) is no copy of the URL: the copy stored before goes with its side file
// and none is written. The body comes in memory when the record asks for it, else it lies at
// the cache path for this run's readers (the network manager removes it when it stops).
TEST_F(HttpTaskTest, ASuccessTheCacheDoesNotKeepLeavesNoCopy) {
    // Each case sets the cache limit and the in-memory choice on the record. It then checks where
    // the ten-byte body ends up.
    struct Case {
        const char* name;
        HTTPHeaderFields fields;
        uint64_t limit;  // maxCachedBodyBytes; 0: none
        bool inMemory;   // uncachedBodyInMemory
        bool kept;
    };
    const Case cases[] = {
        {"no-store, in memory", {{"Cache-Control", "no-store"}}, 0, true, false},
        {"no-store among others, as a file", {{"Cache-Control", "private, No-Store"}}, 0, false, false},
        {"past the limit, its length told, in memory", {{"Content-Length", "10"}}, 9, true, false},
        {"past the limit, its length untold, in memory", {}, 9, true, false},
        {"past the limit, as a file", {}, 9, false, false},
        {"at the limit", {}, 10, true, true},
        {"no-cache is kept (to revalidate)", {{"Cache-Control", "no-cache"}}, 0, true, true},
    };
    for (const Case& c : cases) {
        // Every case starts from the same cached copy. The "no-cache" in its side file does not
        // stop the request from going out.
        cacheEntry("old", "ETag: \"v0\"\r\nCache-Control: no-cache\r\n");
        RequestInfo* info = getRequest(kUrl);
        info->maxCachedBodyBytes = c.limit;
        info->uncachedBodyInMemory = c.inMemory;
        HttpTask* task = start(info);
        // last() is used because each case adds one transfer to the shared fake queue.
        ASSERT_TRUE(fake->respond(last(), 200, c.fields)) << c.name;
        ASSERT_TRUE(fake->send(last(), "01234")) << c.name;
        ASSERT_TRUE(fake->send(last(), "56789")) << c.name;
        fake->finish(last());
        EXPECT_EQ(result(), kResultCompleted) << c.name;
        const std::string side = HttpCache::sideFilePath(task->path);
        // Kept: the body replaces the cached copy on disk, with a side file. The "at the limit"
        // case shows a 10-byte body passes a limit of 10, while a limit of 9 rejects it whether or
        // not Content-Length was sent.
        if (c.kept) {
            EXPECT_FALSE(task->hasBodyInMemory()) << c.name;
            EXPECT_EQ(fileContents(task->path), "0123456789") << c.name;
            EXPECT_TRUE(isRegularFile(side)) << c.name;
        } else if (c.inMemory) {
            EXPECT_TRUE(task->hasBodyInMemory()) << c.name;
            EXPECT_EQ(std::string(task->body.c_str(), size_t(task->body.size())), "0123456789") << c.name;
            EXPECT_FALSE(isRegularFile(task->path)) << c.name << ": the old copy goes";
            EXPECT_FALSE(isRegularFile(side)) << c.name;
        } else {
            EXPECT_TRUE(task->isUncachedFile()) << c.name;
            EXPECT_EQ(fileContents(task->path), "0123456789") << c.name;
            EXPECT_FALSE(isRegularFile(side)) << c.name;
        }
        EXPECT_EQ(filesNamed("#temp"), 0) << c.name;
        registry.remove(task);
    }
}

TEST_F(HttpTaskTest, AnEmptySuccessReplacesTheCachedBodyWithAnEmptyOne) {
    cacheEntry("old", "ETag: \"v0\"\r\n");
    // No send happens: the head says Content-Length 0 and the transfer finishes right away.
    HttpTask* task = start(getRequest(kUrl));
    ASSERT_TRUE(fake->respond(0, 200, {{"Content-Length", "0"}}));
    fake->finish(0);
    EXPECT_EQ(result(), kResultCompleted);
    // Even with no bytes received, the cached "old" is replaced by an empty file, not left in
    // place.
    EXPECT_TRUE(isRegularFile(task->path));
    EXPECT_EQ(fileContents(task->path), "");
    EXPECT_EQ(filesNamed("#temp"), 0);
    registry.remove(task);
}

TEST_F(HttpTaskTest, NotModifiedKeepsTheBodyMergesAndMovesTheStamps) {
    // The cached side file carries an extra field and an old save stamp of 5, so the merge below
    // can show both kept and moved.
    cacheEntry("cached", "ETag: \"v1\"\r\nX-Old: 1\r\nVelmo-Save-Time: 5\r\n");
    HttpTask* task = start(getRequest(kUrl));
    ASSERT_TRUE(fake->respond(0, 304, {{"ETag", "\"v1\""}, {"Cache-Control", "max-age=60"}}));
    fake->finish(0);
    EXPECT_EQ(result(), kResultCompleted);
    EXPECT_EQ(fileContents(task->path), "cached");
    // On a 304, fields already stored keep their place, and Velmo-Save-Time is overwritten in
    // place with the clock's value. New fields such as Cache-Control are appended, and the
    // response stamp comes last. The cached body is untouched.
    EXPECT_EQ(fileContents(HttpCache::sideFilePath(task->path)),
              "ETag: \"v1\"\r\nX-Old: 1\r\nVelmo-Save-Time: 1700000000\r\nCache-Control: max-age=60\r\n"
              "Velmo-Response-Time: 1700000000\r\n");
    ASSERT_EQ(log->headers.size(), 1u);
    EXPECT_EQ(log->headers[0].second, 200);  // a 304 is reported as 200
    EXPECT_EQ(filesNamed("#temp"), 0);
    registry.remove(task);
}

TEST_F(HttpTaskTest, ErrorAnswersNeverReplaceTheCachedBody) {
    const std::string side = "ETag: \"v1\"\r\n";
    // Client errors, server errors and a gateway timeout all complete normally. Each hands its
    // body to the caller in memory and leaves the cached body and side file byte-for-byte as they
    // were.
    for (int status : {404, 500, 406, 504}) {
        cacheEntry("good", side);
        HttpTask* task = start(getRequest(kUrl));
        ASSERT_TRUE(fake->respond(last(), status, {{"X-Error", "1"}}));
        ASSERT_TRUE(fake->send(last(), "VELMO-ERROR-BODY"));
        fake->finish(last());
        EXPECT_EQ(result(), kResultCompleted) << status;
        EXPECT_EQ(task->status, status);
        EXPECT_TRUE(task->hasBodyInMemory());
        EXPECT_EQ(std::string(task->body.c_str(), size_t(task->body.size())), "VELMO-ERROR-BODY");
        EXPECT_EQ(fileContents(task->path), "good") << status;
        EXPECT_EQ(fileContents(HttpCache::sideFilePath(task->path)), side) << status;
        EXPECT_EQ(filesNamed("#temp"), 0);
        registry.remove(task);
    }
    // A download to a file of its own keeps whatever status it got there.
    RequestInfo* download = getRequest(kUrl, kMethodDownload);
    // A download names its own file, so the 404 body is written there and no side file is made.
    download->filePath = work / "download.bin";
    HttpTask* task = start(download);
    ASSERT_TRUE(fake->respond(last(), 404));
    ASSERT_TRUE(fake->send(last(), "not found"));
    fake->finish(last());
    EXPECT_EQ(fileContents(work / "download.bin"), "not found");
    EXPECT_FALSE(isRegularFile(HttpCache::sideFilePath(work / "download.bin")));
    registry.remove(task);
}

TEST_F(HttpTaskTest, RedirectsRestartWithTheRightMethod) {
    struct Case {
        uint32_t method;
        int status;
        const char* sentAgain;  // method of the restarted request
        bool bodyAgain;
    };
    // 307 and 308 keep both method and body. 303 becomes GET without a body, except that HEAD
    // stays HEAD. 302 keeps POST with its body. kMethodOther sends methodName, so the 308 case
    // resends DELETE.
    const Case cases[] = {
        {kMethodPost, 307, "POST", true}, {kMethodPost, 308, "POST", true}, {kMethodPut, 307, "PUT", true},
        {kMethodPost, 303, "GET", false}, {kMethodOther, 303, "GET", false}, {kMethodHead, 303, "HEAD", false},
        {kMethodGet, 303, "GET", false},  {kMethodPost, 302, "POST", true},  {kMethodOther, 308, "DELETE", true},
    };
    for (const Case& c : cases) {
        RequestInfo* info = getRequest("http://h/dir/form", c.method);
        // methodName is set in every case but only changes the method sent for kMethodOther.
        info->methodName = "DELETE";
        info->body.copy("payload", 7);
        auto caseLog = std::make_shared<TaskLog>();
        HttpTask* task = driver.start(info, caseLog);
        fake->runPending();
        ASSERT_TRUE(fake->respond(last(), c.status, {{"Location", "../next?x=1#frag"}}));
        fake->finish(last());
        ASSERT_EQ(caseLog->results, std::vector<int>{kResultRestart}) << c.status;
        EXPECT_TRUE(caseLog->headers.empty());  // a redirect's head is not reported
        EXPECT_EQ(task->info->url, "http://h/next?x=1");
        // A restart is not automatic: the record is prepared again and restarted through the
        // registry, as the caller would do.
        driver.prepare(task);
        registry.start(task);
        fake->runPending();
        const URLRequest& again = fake->request(last());
        EXPECT_EQ(again.httpMethod, c.sentAgain) << c.status;
        EXPECT_EQ(again.url, "http://h/next?x=1");
        EXPECT_EQ(again.httpBody, c.bodyAgain ? "payload" : "") << c.status << " " << c.sentAgain;
        registry.remove(task);
    }
}

TEST_F(HttpTaskTest, OnlyAPermanentRedirectIsStored) {
    // Each status gets its own URL, so side files from earlier iterations cannot affect the next
    // one.
    for (int status : {301, 302, 303, 307, 308}) {
        std::string url = "http://h/r" + std::to_string(status);
        HttpTask* task = driver.start(getRequest(url), log);
        fake->runPending();
        ASSERT_TRUE(fake->respond(last(), status, {{"Location", "/target"}}));
        ASSERT_TRUE(fake->send(last(), "redirect body"));
        fake->finish(last());
        EXPECT_FALSE(isRegularFile(driver.cachePath(url))) << status;  // no body from a redirect
        std::string side = fileContents(HttpCache::sideFilePath(driver.cachePath(url)));
        // Only the 301 is stored, as a side file with the resolved absolute Location, the response
        // code and both stamps. The other codes leave a side file that reads back empty.
        if (status == 301)
            EXPECT_EQ(side, "Location: http://h/target\r\nVelmo-Response-Code: 301\r\nVelmo-Response-Time: 1700000000\r\n"
                            "Velmo-Save-Time: 1700000000\r\n");
        else
            EXPECT_EQ(side, "") << status;
        EXPECT_EQ(filesNamed("#temp"), 0);
        registry.remove(task);
    }
}

TEST_F(HttpTaskTest, RedirectsEndWithAnErrorWithoutTargetOrAfterTwenty) {
    HttpTask* task = start(getRequest("http://h/nowhere"));
    // A 302 without a Location cannot be followed, so it ends with an error instead of a restart.
    ASSERT_TRUE(fake->respond(0, 302));
    fake->finish(0);
    EXPECT_EQ(result(), kResultError);
    registry.remove(task);

    auto loopLog = std::make_shared<TaskLog>();
    task = driver.start(getRequest("http://h/loop"), loopLog);
    int transfers = 0;
    // Each loop iteration answers one 302 to the same URL and restarts while the outcome is a
    // restart. The count of 21 means the first request plus twenty followed redirects; the next
    // redirect ends with an error.
    for (;;) {
        fake->runPending();
        ASSERT_TRUE(fake->respond(last(), 302, {{"Location", "http://h/loop"}}));
        fake->finish(last());
        ++transfers;
        if (loopLog->results.back() != kResultRestart)
            break;
        registry.start(task);
    }
    EXPECT_EQ(transfers, 21);
    EXPECT_EQ(loopLog->results.back(), kResultError);
    registry.remove(task);
}

TEST_F(HttpTaskTest, ATemporaryFileThatCannotBeMadeEndsWithAnErrorAndKeepsTheBody) {
    cacheEntry("good", "ETag: \"v1\"\r\n");
    RequestInfo* info = getRequest(kUrl);
    // The task is built by hand so that its cache path can be set directly instead of through the
    // driver.
    auto* task = new HttpTask(std::unique_ptr<RequestInfo>(info),
                              std::make_unique<velmo::test::RecordingCallback>(log));
    // The path lies under the existing cached body file and ends in a 300-character name, so no
    // temporary file can be made for it.
    HttpTask::addConditionalHeaders(task, driver.cachePath(kUrl) + "/" + std::string(300, 'x'));
    registry.start(task);
    fake->runPending();
    ASSERT_TRUE(fake->respond(0, 200, {{"Content-Length", "4"}}));
    // The first chunk needs the temporary file, so it is refused. The task reports one error and
    // leaves "good" in place.
    EXPECT_FALSE(fake->send(0, "data"));  // refused: the transfer stops here
    fake->runPending();
    EXPECT_EQ(result(), kResultError);
    EXPECT_EQ(log->results.size(), 1u);
    EXPECT_EQ(fileContents(driver.cachePath(kUrl)), "good");
    registry.remove(task);
}

TEST_F(HttpTaskTest, PauseAndResumeContinueWithRangeAndIfRange) {
    struct Case {
        const char* what;
        HTTPHeaderFields fields;
        const char* ifRange;  // null: the resume starts over, without Range
    };
    // A strong ETag is sent back as If-Range. A weak one cannot be, so the Last-Modified date is
    // used instead. Without a validator, or with a Content-Encoding, the resume starts over
    // without Range.
    const Case cases[] = {
        {"strong etag", kValidated, "\"v1\""},
        {"weak etag: the date", {{"ETag", "W/\"v1\""}, {"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"}},
         "Sun, 06 Nov 1994 08:49:37 GMT"},
        {"no validator", {{"Content-Length", "10"}}, nullptr},
        {"compressed", {{"ETag", "\"v1\""}, {"Content-Encoding", "gzip"}}, nullptr},
    };
    for (const Case& c : cases) {
        auto caseLog = std::make_shared<TaskLog>();
        HttpTask* task = driver.start(getRequest(kUrl), caseLog);
        fake->runPending();
        size_t first = last();
        ASSERT_TRUE(fake->respond(first, 200, c.fields));
        ASSERT_TRUE(fake->send(first, "01234"));
        // Pausing ends the running transfer without reporting an outcome; the fake's transfer
        // count stays the same.
        registry.pauseAll();
        fake->runPending();
        EXPECT_FALSE(fake->isActive(first)) << c.what;
        EXPECT_EQ(fake->transferCount(), first + 1);
        registry.resumeAll();
        fake->runPending();
        ASSERT_EQ(fake->transferCount(), first + 2) << c.what;
        const URLRequest& again = fake->request(last());
        if (c.ifRange) {
            // Five bytes are already on disk, so the range asks for byte 5 onward and the 206
            // carries bytes 5 to 9 of 10.
            EXPECT_EQ(again.valueForHTTPHeaderField("Range"), "bytes=5-") << c.what;
            EXPECT_EQ(again.valueForHTTPHeaderField("If-Range"), c.ifRange) << c.what;
            ASSERT_TRUE(fake->respond(last(), 206, {{"Content-Range", "bytes 5-9/10"}, {"Content-Length", "5"}}));
            ASSERT_TRUE(fake->send(last(), "56789"));
        } else {
            EXPECT_EQ(again.valueForHTTPHeaderField("Range"), "") << c.what;
            ASSERT_TRUE(fake->respond(last(), 200, c.fields));
            ASSERT_TRUE(fake->send(last(), "0123456789"));
        }
        fake->finish(last());
        fake->runPending();
        EXPECT_EQ(caseLog->results, std::vector<int>{kResultCompleted}) << c.what;  // the pause told nobody
        EXPECT_EQ(fileContents(task->path), "0123456789") << c.what;
        // The final status is 200 even when the last answer was a 206.
        EXPECT_EQ(task->status, 200);
        // Only the first case has a strong ETag first; the weak case has W/"v1", and the
        // no-validator case expects "" because Content-Length leads its fields.
        EXPECT_EQ(task->headers.get("ETag"), c.fields[0].first == "ETag" ? c.fields[0].second : "") << c.what;
        registry.remove(task);
    }
}

TEST_F(HttpTaskTest, AResumeNeverSplicesAnotherVersion) {
    struct Case {
        const char* what;
        int status;
        HTTPHeaderFields fields;
        bool refetched;  // the answer is dropped and the resource asked for whole
    };
    // A 206 that does not start at the 5 bytes already held, a 206 without Content-Range, and a
    // 416 are all refused (respond returns false). The resource is then fetched whole. A plain 200
    // is a new version and is taken as is.
    const Case cases[] = {
        {"206 from elsewhere", 206, {{"Content-Range", "bytes 3-9/10"}}, true},
        {"206 without a range", 206, {}, true},
        {"416", 416, {}, true},
        {"200: the resource changed", 200, {{"ETag", "\"v2\""}}, false},
    };
    for (const Case& c : cases) {
        auto caseLog = std::make_shared<TaskLog>();
        HttpTask* task = driver.start(getRequest(kUrl), caseLog);
        fake->runPending();
        ASSERT_TRUE(fake->respond(last(), 200, kValidated));
        ASSERT_TRUE(fake->send(last(), "01234"));
        registry.pauseAll();
        fake->runPending();
        registry.resumeAll();
        fake->runPending();
        size_t resumed = last();
        ASSERT_EQ(fake->respond(resumed, c.status, c.fields), !c.refetched) << c.what;
        fake->runPending();
        if (c.refetched) {
            ASSERT_EQ(fake->transferCount(), resumed + 2) << c.what;
            EXPECT_EQ(fake->request(last()).valueForHTTPHeaderField("Range"), "") << c.what;
            ASSERT_TRUE(fake->respond(last(), 200, {{"ETag", "\"v2\""}}));
        }
        // Whichever path was taken, the final body is the new version alone, with no "01234" from
        // the paused transfer spliced in.
        ASSERT_TRUE(fake->send(last(), "abcdefghij"));
        fake->finish(last());
        fake->runPending();
        EXPECT_EQ(caseLog->results, std::vector<int>{kResultCompleted}) << c.what;
        EXPECT_EQ(fileContents(task->path), "abcdefghij") << c.what;
        EXPECT_EQ(task->headers.get("ETag"), "\"v2\"") << c.what;
        registry.remove(task);
    }
}

TEST_F(HttpTaskTest, RequestIdsOnlyCountUp) {
    // The first task's id is kept after it is deleted, to check that ids are not reused.
    auto* first = new HttpTask(std::unique_ptr<RequestInfo>(getRequest(kUrl)), std::make_unique<velmo::test::RecordingCallback>(log));
    const RequestId firstId = first->id;
    delete first;
    RequestId previous = firstId;
    // Ten thousand tasks are created and deleted in turn. Each one's id must be strictly larger
    // than the one before.
    for (int i = 0; i < 10000; ++i) {
        auto* task = new HttpTask(std::unique_ptr<RequestInfo>(getRequest(kUrl)), std::make_unique<velmo::test::RecordingCallback>(log));
        ASSERT_GT(task->id, previous);
        previous = task->id;
        delete task;
    }
    auto* live = new HttpTask(std::unique_ptr<RequestInfo>(getRequest(kUrl)), std::make_unique<velmo::test::RecordingCallback>(log));
    // fromId finds only live tasks. It returns null for a deleted id, for 0 and for -1.
    EXPECT_EQ(HttpTask::fromId(live->id), live);
    EXPECT_EQ(HttpTask::fromId(firstId), nullptr);
    EXPECT_EQ(HttpTask::fromId(0), nullptr);
    EXPECT_EQ(HttpTask::fromId(-1), nullptr);
    delete live;
}

TEST_F(HttpTaskTest, AbortEndsRunningAndPausedTransfersWithFour) {
    // An abort gives exactly one kResultAborted whether the transfer was running or paused.
    for (bool pausedFirst : {false, true}) {
        auto caseLog = std::make_shared<TaskLog>();
        HttpTask* task = driver.start(getRequest(kUrl), caseLog);
        fake->runPending();
        ASSERT_TRUE(fake->respond(last(), 200, kValidated));
        ASSERT_TRUE(fake->send(last(), "01234"));
        if (pausedFirst) {
            registry.pauseAll();
            fake->runPending();
        }
        // The abort goes straight to the task's transfer object, not through the registry.
        task->transfer->get()->abort();
        fake->runPending();
        EXPECT_EQ(caseLog->results, std::vector<int>{kResultAborted}) << pausedFirst;
        // Resuming an aborted transfer starts nothing.
        size_t transfers = fake->transferCount();
        registry.resumeAll();
        fake->runPending();
        EXPECT_EQ(fake->transferCount(), transfers);
        EXPECT_EQ(filesNamed("#temp"), 0);
        // No cache entry existed before and the partial body is discarded, so nothing is left at
        // the cache path.
        EXPECT_FALSE(isRegularFile(task->path));
        registry.remove(task);
    }
}

// A host that steps its frames waits until no transfer runs: one counts from its start (or
// resume) until its outcome has been handed on, never while paused, and never after it ended,
// however it ended. A count that did not fall back would hold every later frame.
TEST_F(HttpTaskTest, TransfersCountAsRunningUntilTheirOutcomeIsHandedOn) {
    // A zero wait returns at once, reporting only whether any transfer counts as running right
    // now.
    auto idle = [] { return HttpRequest_oc_impl::waitUntilIdle(std::chrono::milliseconds(0)); };
    ASSERT_TRUE(idle());

    // Finished after a pause and a resume.
    HttpTask* task = start(getRequest(kUrl));
    EXPECT_FALSE(idle());
    ASSERT_TRUE(fake->respond(last(), 200, kValidated));
    ASSERT_TRUE(fake->send(last(), "01234"));
    registry.pauseAll();
    fake->runPending();
    EXPECT_TRUE(idle()) << "paused";
    registry.resumeAll();
    // The count rises on resume itself, before the queue has created the new transfer.
    EXPECT_FALSE(idle()) << "resumed, before the queue has started it again";
    fake->runPending();
    ASSERT_TRUE(fake->respond(last(), 206, {{"Content-Range", "bytes 5-9/10"}, {"Content-Length", "5"}}));
    ASSERT_TRUE(fake->send(last(), "56789"));
    EXPECT_FALSE(idle());
    fake->finish(last());
    EXPECT_TRUE(idle());
    // The outcome is already in the log when the count drops, so a host that sees idle also sees
    // the result.
    EXPECT_EQ(log->results, std::vector<int>{kResultCompleted}) << "handed on before it stopped counting";
    registry.remove(task);

    // Aborted while paused, then resumed with the rest.
    task = start(getRequest(kUrl));
    registry.pauseAll();
    fake->runPending();
    task->transfer->get()->abort();
    fake->runPending();
    registry.resumeAll();
    fake->runPending();
    EXPECT_TRUE(idle()) << "aborted while paused";
    registry.remove(task);

    // A method that is never sent, a transfer removed while it runs, one cancelled with the rest.
    RequestInfo* unsent = getRequest("http://h/p", kMethodOther);
    unsent->methodName = "TRACE";
    // TRACE is refused before any transfer exists, so the count never rises.
    task = start(unsent);
    EXPECT_TRUE(idle()) << "failed without a transfer";
    registry.remove(task);
    task = start(getRequest(kUrl));
    registry.remove(task);
    EXPECT_TRUE(idle()) << "removed";
    // The task from this start is left to cancelAll, which frees it.
    start(getRequest(kUrl));
    registry.cancelAll();
    EXPECT_TRUE(idle()) << "cancelled";
}

TEST_F(HttpTaskTest, TimeoutsAndErrorsDiscardTheTemporaryFile) {
    struct Case {
        long error;
        int result;
    };
    // A timeout maps to kResultTimeout. A lost connection and an untrusted certificate both map to
    // kResultError.
    for (Case c : {Case{platform::URLErrorTimedOut, kResultTimeout}, Case{platform::URLErrorNetworkConnectionLost, kResultError},
                   Case{platform::URLErrorServerCertificateUntrusted, kResultError}}) {
        cacheEntry("good", "ETag: \"v1\"\r\n");
        auto caseLog = std::make_shared<TaskLog>();
        HttpTask* task = driver.start(getRequest(kUrl), caseLog);
        fake->runPending();
        ASSERT_TRUE(fake->respond(last(), 200, kValidated));
        ASSERT_TRUE(fake->send(last(), "01234"));
        // The failure arrives after half the body. The temporary file goes and the cached "good"
        // stays.
        fake->fail(last(), c.error);
        EXPECT_EQ(caseLog->results, std::vector<int>{c.result});
        EXPECT_EQ(fileContents(task->path), "good");
        EXPECT_EQ(filesNamed("#temp"), 0);
        registry.remove(task);
    }
}

TEST_F(HttpTaskTest, TwoTasksOnOneUrlUseTheirOwnTemporaryFiles) {
    HttpTask* a = start(getRequest(kUrl));
    auto otherLog = std::make_shared<TaskLog>();
    HttpTask* b = driver.start(getRequest(kUrl), otherLog);
    fake->runPending();
    // Both transfers are for the same cache path and receive the same bytes in turn, so any shared
    // temporary file would mix their writes.
    ASSERT_TRUE(fake->respond(0, 200, {{"Content-Length", "6"}}));
    ASSERT_TRUE(fake->respond(1, 200, {{"Content-Length", "6"}}));
    for (const char* piece : {"ab", "cd", "ef"}) {
        ASSERT_TRUE(fake->send(0, piece));
        ASSERT_TRUE(fake->send(1, piece));
    }
    EXPECT_NE(a->tempPath, b->tempPath);  // named with their first bytes
    EXPECT_FALSE(a->tempPath.empty());
    fake->finish(0);
    EXPECT_EQ(fileContents(a->path), "abcdef");
    fake->finish(1);
    EXPECT_EQ(fileContents(b->path), "abcdef");
    EXPECT_EQ(filesNamed("#temp"), 0);
    registry.remove(a);
    registry.remove(b);
}

TEST_F(HttpTaskTest, MemoryBodiesWriteNoSideFileAndProgressNeedsALength) {
    RequestInfo* post = getRequest("http://h/api", kMethodPost);
    // A POST's body and answer both stay in memory.
    post->body.copy("{}", 2);
    HttpTask* task = start(post);
    EXPECT_EQ(fake->request(0).httpMethod, "POST");
    EXPECT_EQ(fake->request(0).httpBody, "{}");
    ASSERT_TRUE(fake->respond(0, 200, {{"Content-Length", "2"}}));
    ASSERT_TRUE(fake->send(0, "ok"));
    fake->finish(0);
    EXPECT_EQ(std::string(task->body.c_str(), size_t(task->body.size())), "ok");
    // The answer's headers carry the save stamp even though no side file is written.
    EXPECT_EQ(task->headers.get("Velmo-Save-Time"), "1700000000");  // stamped, not stored
    // saveHeaders is still called once with the 200, so the callback can decide what to store.
    EXPECT_EQ(log->savedStatuses, std::vector<int>{200});
    // An empty name matches every file, so this checks that the work folder holds no file at all.
    EXPECT_EQ(filesNamed(""), 0);
    EXPECT_TRUE(log->progress.empty());  // memory bodies report no progress
    registry.remove(task);

    auto unknownLog = std::make_shared<TaskLog>();
    task = driver.start(getRequest(kUrl), unknownLog);
    fake->runPending();
    // A file body without Content-Length has no total, so no progress is reported for it either.
    ASSERT_TRUE(fake->respond(last(), 200));  // no Content-Length
    ASSERT_TRUE(fake->send(last(), "data"));
    fake->finish(last());
    EXPECT_TRUE(unknownLog->progress.empty());
    EXPECT_EQ(fileContents(task->path), "data");
    registry.remove(task);
}

TEST_F(HttpTaskTest, CancelAllFreesTasksAndDropsTheirPostedSteps) {
    // Outcome steps are posted to the task pool's main-thread list, so the pool must exist before
    // any task finishes.
    ASSERT_TRUE(TaskPool::init());
    // A callback that, as the manager's does, hands every event to the main thread.
    struct Posting final : IUrlTaskCallback {
        int* ran;
        explicit Posting(int* ran) : ran(ran) {}
        HttpTask* self = nullptr;
        void onHeader(const char*, int) override { post(); }
        // Header saving goes straight to the cache, as in normal use, so finished tasks still
        // store their side files.
        void saveHeaders(const std::string& p, const HttpResponseHeader& h, int s, const HttpResponseHeader& stored) override {
            HttpCache::saveHeaders(p, h, s, stored);
        }
        void onProgress(int64_t, int64_t) override { post(); }
        void onFinished(int, HttpTask* task) override {
            self = task;
            post();
        }
        // The step captures a copy of the counter pointer, not this callback, so it would still
        // work after the callback is freed.
        void post() {
            int* counter = ran;
            if (self)
                postHttpTaskStep(self, [counter](HttpTask*) { ++*counter; });
        }
    };
    int ran = 0;
    std::vector<HttpTask*> tasks;
    for (int i = 0; i < 3; ++i) {
        auto* task = new HttpTask(std::unique_ptr<RequestInfo>(getRequest("http://h/c" + std::to_string(i))),
                                  std::make_unique<Posting>(&ran));
        driver.prepare(task);
        registry.start(task);
        tasks.push_back(task);
    }
    fake->runPending();
    // Two finish (their outcome steps wait on the main-thread list); one is still receiving.
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(fake->respond(i, 200));
        fake->finish(i);
    }
    ASSERT_TRUE(fake->respond(2, 200));
    ASSERT_TRUE(fake->send(2, "partial"));
    // The count of 2 shows the finished tasks' steps are waiting on the main-thread list.
    EXPECT_EQ(TaskPool::mainThreadTaskCount(), 2u);
    int64_t ids[3] = {tasks[0]->id, tasks[1]->id, tasks[2]->id};
    // cancelAll must free all three tasks, drop their queued steps, and stop the one still
    // receiving.
    registry.cancelAll();
    EXPECT_FALSE(registry.isRunning());
    EXPECT_EQ(registry.taskCount(), 0u);
    velmo::test::drainMainThread();
    // The drain runs what is left on the main-thread list; no step for a cancelled task ran.
    EXPECT_EQ(ran, 0);
    for (int64_t id : ids)
        EXPECT_EQ(HttpTask::fromId(id), nullptr);
    EXPECT_FALSE(fake->isActive(2));
    // The cancelled transfer refuses further bytes.
    EXPECT_FALSE(fake->send(2, "more"));
    EXPECT_EQ(filesNamed("#temp"), 0);
    // Not running any more: a start does nothing.
    auto* late = new HttpTask(std::unique_ptr<RequestInfo>(getRequest(kUrl)),
                              std::make_unique<velmo::test::RecordingCallback>(log));
    // The registry has stopped, so this start creates no transfer and the test still owns the
    // task.
    registry.start(late);
    fake->runPending();
    EXPECT_EQ(fake->transferCount(), 3u);
    delete late;
    TaskPool::shutdown();
}

TEST(HttpRequestBuild, RecordBecomesRequest) {
    struct Case {
        uint32_t method;
        const char* name;
        const char* sent;
        bool body;
    };
    // Download and GetNoCache are sent as GET, and Upload as POST. kMethodOther sends its name, or
    // GET without a body when the name is empty. Only Upload turns the body into a single form
    // part.
    const Case cases[] = {
        {kMethodGet, "", "GET", false},     {kMethodDownload, "", "GET", false}, {kMethodGetNoCache, "", "GET", false},
        {kMethodHead, "", "HEAD", false},   {kMethodPost, "", "POST", true},     {kMethodUpload, "", "POST", true},
        {kMethodPut, "", "PUT", true},      {kMethodOther, "DELETE", "DELETE", true},
        {kMethodOther, "PATCH", "PATCH", true}, {kMethodOther, "", "GET", false},
    };
    for (const Case& c : cases) {
        RequestInfo info;
        info.url = "http://h/p";
        info.method = c.method;
        info.methodName = c.name;
        info.body.copy("b", 1);
        URLRequest r = HttpRequest_oc_impl::buildRequest(info);
        EXPECT_EQ(r.httpMethod, c.sent) << c.method << " " << c.name;
        EXPECT_EQ(r.httpBody, c.body ? "b" : "") << c.method << " " << c.name;
        EXPECT_EQ(r.formParts.size(), c.method == kMethodUpload ? 1u : 0u);
    }

    RequestInfo info;
    info.url = "http://h/p";
    // "X-A: 1" and "x-a: 2" collapse into one field that keeps the first spelling and takes the
    // later value. Names and values are trimmed. Lines with no colon, a space in the name, CR/LF
    // or a NUL are dropped. An empty value is kept.
    info.headerLines = {"X-A: 1", "x-a: 2", "  Spaced  :  value  ", "no colon", "Bad Name: v", "X-Split: a\r\nInjected: 1",
                        "X-Nul: a" + std::string(1, '\0') + "b", "X-Empty:"};
    URLRequest r = HttpRequest_oc_impl::buildRequest(info);
    EXPECT_EQ(r.headerFields, (platform::HTTPHeaderFields{{"X-A", "2"}, {"Spaced", "value"}, {"X-Empty", ""}}));
}

TEST(HttpRequestBuild, UrlIsEncodedOnce) {
    struct Case {
        const char* url;
        const char* sent;
    };
    // An existing valid escape is kept. A lone or invalid percent sign becomes %25, so "%4"
    // becomes "%254". Spaces, quotes, angle brackets and non-ASCII bytes are percent-encoded. The
    // fragment is dropped, and an IPv6 host in brackets passes through unchanged.
    const Case cases[] = {
        {"http://h/a%20b", "http://h/a%20b"},
        {"http://h/a b", "http://h/a%20b"},
        {"http://h/100%", "http://h/100%25"},
        {"http://h/%zz%4", "http://h/%25zz%254"},
        {"http://h/p?q=1&r=a/b#frag", "http://h/p?q=1&r=a/b"},
        {"http://h/\xE4\xB8\x96?x=\"<>\"", "http://h/%E4%B8%96?x=%22%3C%3E%22"},
        {"http://[::1]:8080/x", "http://[::1]:8080/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpRequest_oc_impl::encodeUrl(c.url), c.sent) << c.url;
}

TEST_F(HttpTaskTest, AMethodThatCannotBeSentFailsWithoutATransfer) {
    // CONNECT, TRACE in any case, and a name carrying a request line and header break are all
    // refused before a transfer. An empty name falls back to GET.
    for (const char* method : {"CONNECT", "trace", "GET /x HTTP/1.1\r\nX:", ""}) {
        RequestInfo* info = getRequest("http://h/p", kMethodOther);
        info->methodName = method;
        auto caseLog = std::make_shared<TaskLog>();
        HttpTask* task = driver.start(info, caseLog);
        fake->runPending();
        // The empty name's GET goes out but is never answered, so no outcome is logged.
        if (*method)
            EXPECT_EQ(caseLog->results, std::vector<int>{kResultError}) << method;
        else
            EXPECT_TRUE(caseLog->results.empty());
        registry.remove(task);
    }
    EXPECT_EQ(fake->transferCount(), 1u);  // only the empty name went out, as GET
}

TEST_F(HttpTaskTest, ZeroTimeoutMeansADay) {
    RequestInfo* info = getRequest(kUrl);
    HttpTask* task = start(info);
    // A zero timeout becomes 86400 seconds, one day.
    EXPECT_EQ(fake->request(0).timeoutInterval, 86400);
    registry.remove(task);
    info = getRequest(kUrl);
    // The record's timeout is in milliseconds, while the request's interval is in seconds: 1500
    // becomes 1.5.
    info->timeout = 1500;
    task = start(info);
    EXPECT_EQ(fake->request(1).timeoutInterval, 1.5);
    registry.remove(task);
}
