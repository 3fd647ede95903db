// The HTTP stack for real: tasks, the registry and the libcurl URL session against the loopback
// fault-injection server. Every test ends with a scan of its cache folder: no temporary file is
// left and no error body (the server marks each) was stored.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "FaultServerSuite.h"
#include "HttpTestSupport.h"
#include "MainThreadDrain.h"
#include "TestTempDir.h"
#include "platform/foundation/Clock.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/TaskPool.h"
#include "runtime/net/HttpRequest_oc_impl.h"

using namespace velmo;
using velmo::platform::Clock;
using velmo::platform::SteppedClock;
using velmo::test::FaultServer;
using velmo::test::FaultServerSuite;
using velmo::test::fileContents;
using velmo::test::getRequest;
using velmo::test::sha256Hex;
using velmo::test::TaskDriver;
using velmo::test::TaskLog;
using velmo::test::TempDir;

namespace {

class HttpLoopbackTest : public FaultServerSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << server->error();
        ASSERT_TRUE(registry.init());
    }
    void TearDown() override {
        registry.cancelAll();
        for (auto& e : std::filesystem::recursive_directory_iterator(work.path())) {
            std::string name = e.path().filename().string();
            EXPECT_EQ(name.find("#temp"), std::string::npos) << "left behind: " << name;
            if (e.is_regular_file()) {
                EXPECT_EQ(fileContents(e.path().string()).find("VELMO-ERROR-BODY"), std::string::npos)
                    << "error body stored: " << name;
            }
        }
    }

    std::string url(const std::string& path) const { return server->url(path); }
    // Runs a request to its outcome (restarts included); the task stays for inspection.
    std::pair<int, HttpTask*> run(RequestInfo* info, std::shared_ptr<TaskLog> taskLog = nullptr) {
        if (!taskLog)
            taskLog = std::make_shared<TaskLog>();
        HttpTask* task = driver.start(info, taskLog);
        return {driver.finish(task, taskLog), task};
    }
    int runAndRemove(RequestInfo* info) {
        auto [result, task] = run(info);
        registry.remove(task);
        return result;
    }
    std::string body(HttpTask* task) const { return std::string(task->body.c_str(), size_t(task->body.size())); }
    std::string sum(const std::string& name, int size) const {
        return server->get("/sum/" + name + "?size=" + std::to_string(size));
    }
    rapidjson::Document echo(HttpTask* task) const {
        rapidjson::Document doc;
        std::string text = body(task);
        doc.Parse(text.c_str());
        return doc;
    }
    static std::string header(const rapidjson::Document& echo, const char* name) {
        for (const auto& pair : echo["headers"].GetArray())
            if (strcasecmp(pair[0].GetString(), name) == 0)
                return pair[1].GetString();
        return "<absent>";
    }

    TempDir work;
    HttpRequestRegistry registry;
    TaskDriver driver{registry, work.path()};
};


}  // namespace

TEST_F(HttpLoopbackTest, OkWritesBodyAndSideFile) {
    auto [result, task] = run(getRequest(url("/res/ok?size=5000")));
    EXPECT_EQ(result, kResultCompleted);
    EXPECT_EQ(task->status, 200);
    EXPECT_EQ(sha256Hex(fileContents(task->path)), sum("ok", 5000));
    HttpResponseHeader side;
    side.parseText(fileContents(HttpCache::sideFilePath(task->path)));
    EXPECT_EQ(side.get("ETag"), "\"ok-v1\"");
    EXPECT_FALSE(side.get("Last-Modified").empty());
    EXPECT_FALSE(side.get("Date").empty());
    int64_t saved = 0;
    EXPECT_TRUE(side.saveTime(&saved));
    registry.remove(task);
}

TEST_F(HttpLoopbackTest, NotModifiedByEtagAndByLastModifiedKeepsTheBody) {
    SteppedClock clock(1700000000LL * 1000000);
    Clock::setCalendar(&clock);
    struct Case {
        const char* path;
        const char* validator;  // the request header the second exchange carries
    };
    for (Case c : {Case{"/res/byetag?lm=0", "If-None-Match"}, Case{"/res/bydate?etag=0", "If-Modified-Since"}}) {
        auto [first, task] = run(getRequest(url(c.path)));
        ASSERT_EQ(first, kResultCompleted);
        std::string bytes = fileContents(task->path);
        std::string path = task->path;
        registry.remove(task);

        clock.advanceMicros(100 * 1000000LL);
        auto [second, again] = run(getRequest(url(c.path)));
        EXPECT_EQ(second, kResultCompleted);
        EXPECT_EQ(again->status, 304);
        EXPECT_EQ(sha256Hex(fileContents(path)), sha256Hex(bytes)) << c.path;
        HttpResponseHeader side;
        side.parseText(fileContents(HttpCache::sideFilePath(path)));
        EXPECT_EQ(side.get("Velmo-Save-Time"), std::to_string(clock.wallNow().tv_sec)) << c.path;
        std::string asked = server->get("/lastrequest?path=" + std::string(c.path).substr(0, std::string(c.path).find('?')));
        EXPECT_NE(asked.find(c.validator), std::string::npos) << asked;
        registry.remove(again);
    }
    Clock::setCalendar(nullptr);
}

TEST_F(HttpLoopbackTest, TheGamesSteppedClockLeavesTheCachesTimesAlone) {
    // A headless run steps the game's clock from 1970; the cache still lives in the present.
    SteppedClock game;
    Clock::setCurrent(&game);
    // The calendar's own clock: time() reads the coarse clock, which can lag gettimeofday by a tick.
    const int64_t before = Clock::system().wallNow().tv_sec;
    auto [first, task] = run(getRequest(url("/res/stepped?cc=max-age=0")));
    ASSERT_EQ(first, kResultCompleted);
    std::string path = task->path;
    registry.remove(task);
    // The body's time as a day-old copy would have it, so the 304 visibly moves it.
    timeval old[2] = {{before - 86400, 0}, {before - 86400, 0}};
    ASSERT_EQ(utimes(path.c_str(), old), 0);
    auto [second, again] = run(getRequest(url("/res/stepped?cc=max-age=0")));
    EXPECT_EQ(second, kResultCompleted);
    EXPECT_EQ(again->status, 304);
    registry.remove(again);
    const int64_t after = Clock::system().wallNow().tv_sec;
    HttpResponseHeader side;
    side.parseText(fileContents(HttpCache::sideFilePath(path)));
    int64_t saved = 0;
    ASSERT_TRUE(side.saveTime(&saved));
    EXPECT_GE(saved, before);
    EXPECT_LE(saved, after);
    EXPECT_GE(getFileModifiedTime(path), before);
    EXPECT_LE(getFileModifiedTime(path), after);
    Clock::setCurrent(nullptr);
}

TEST_F(HttpLoopbackTest, RedirectsKeepOrDropMethodAndBody) {
    struct Case {
        int status;
        const char* method;
        size_t bodyLength;
    };
    for (Case c : {Case{307, "POST", 11}, Case{308, "POST", 11}, Case{303, "GET", 0}}) {
        RequestInfo* info = getRequest(url("/redirect/" + std::to_string(c.status) + "?to=/echo"), kMethodPost);
        info->body.copy("hello world", 11);
        auto [result, task] = run(info);
        ASSERT_EQ(result, kResultCompleted) << c.status;
        rapidjson::Document doc = echo(task);
        ASSERT_TRUE(doc.IsObject()) << body(task);
        EXPECT_STREQ(doc["method"].GetString(), c.method) << c.status;
        EXPECT_EQ(doc["bodyLength"].GetUint64(), c.bodyLength) << c.status;
        if (c.bodyLength) {
            EXPECT_EQ(doc["bodySha256"].GetString(), sha256Hex("hello world"));
        }
        registry.remove(task);
    }
    // A relative Location resolves against the request's URL; none at all is an error.
    auto [relative, task] = run(getRequest(url("/redirect/302?to=../res/rel"), kMethodGetNoCache));
    EXPECT_EQ(relative, kResultCompleted);
    EXPECT_EQ(task->info->url, url("/res/rel"));
    registry.remove(task);
    EXPECT_EQ(runAndRemove(getRequest(url("/redirect/302"))), kResultError);
}

TEST_F(HttpLoopbackTest, ARedirectLoopEndsAfterTwentyOneRequests) {
    EXPECT_EQ(runAndRemove(getRequest(url("/loop/0"))), kResultError);
    EXPECT_EQ(server->hitsWithPrefix("/loop/"), 21);
}

TEST_F(HttpLoopbackTest, PauseAndResumeGiveTheSameBytes) {
    const int size = 400000;
    // The body holds after 64 KiB until released, so the pause lands mid-body on any machine.
    const std::string held = "?size=400000&chunk=8192&hold=65536";
    // Unchanged: the rest arrives as a 206 and the file is the resource, byte for byte.
    // Changed while paused: If-Range no longer matches, the whole new version arrives.
    for (bool changed : {false, true}) {
        std::string name = changed ? "paused-changed" : "paused";
        auto taskLog = std::make_shared<TaskLog>();
        HttpTask* task = driver.start(getRequest(url("/res/" + name + held)), taskLog);
        ASSERT_TRUE(taskLog->waitForProgress(40000));
        // Released before the pause took effect, the rest of the body could beat it to the queue.
        ASSERT_TRUE(driver.pauseAll(taskLog)) << name;
        if (changed)
            server->get("/bump/" + name);
        server->get("/release/" + name);
        registry.resumeAll();
        ASSERT_EQ(driver.finish(task, taskLog), kResultCompleted);
        EXPECT_EQ(sha256Hex(fileContents(task->path)), sum(name, size)) << name;
        std::string asked = server->get("/lastrequest?path=/res/" + name);
        EXPECT_NE(asked.find("\"Range\", \"bytes="), std::string::npos) << asked;
        EXPECT_NE(asked.find("\"If-Range\", \"\\\"" + name + "-v1\\\"\""), std::string::npos) << asked;
        EXPECT_EQ(task->headers.get("ETag"), "\"" + name + (changed ? "-v2\"" : "-v1\""));
        EXPECT_EQ(taskLog->results, std::vector<int>{kResultCompleted});
        registry.remove(task);
    }
}

TEST_F(HttpLoopbackTest, AStallTimesOutWhileASteadyBodyCompletes) {
    RequestInfo* stall = getRequest(url("/stall?after=10"), kMethodGetNoCache);
    stall->timeout = 1000;
    EXPECT_EQ(runAndRemove(stall), kResultTimeout);
    RequestInfo* silent = getRequest(url("/stallhead"), kMethodGetNoCache);
    silent->timeout = 1000;
    EXPECT_EQ(runAndRemove(silent), kResultTimeout);
    // 40 bytes over 4 s: never idle for two seconds, so the time-out is no limit on the whole. A
    // byte every 100 ms leaves room for a starved machine (a one-second time-out once ran out).
    RequestInfo* steady = getRequest(url("/res/steady?size=40&chunk=1&delay=100"));
    steady->timeout = 2000;
    auto [result, task] = run(steady);
    EXPECT_EQ(result, kResultCompleted);
    EXPECT_EQ(sha256Hex(fileContents(task->path)), sum("steady", 40));
    registry.remove(task);
    // A byte every half second is never idle for a second, but the whole request has a deadline.
    RequestInfo* drip = getRequest(url("/res/drip?size=1000&chunk=1&delay=500"), kMethodGetNoCache);
    drip->timeout = 1000;
    drip->deadline = 1500;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(runAndRemove(drip), kResultTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "the body needs 500 s";
}

TEST_F(HttpLoopbackTest, BrokenAnswersLeaveTheCachedBodyAlone) {
    struct Case {
        const char* step;
        int result;
        int status;
    };
    for (Case c : {Case{"reset", kResultError, 200}, Case{"404", kResultCompleted, 404},
                   Case{"500", kResultCompleted, 500}, Case{"stall", kResultTimeout, 200}}) {
        std::string path = std::string("/seq/") + c.step + "?steps=200," + c.step;
        auto [first, task] = run(getRequest(url(path)));
        ASSERT_EQ(first, kResultCompleted);
        std::string cached = fileContents(task->path);
        std::string side = fileContents(HttpCache::sideFilePath(task->path));
        std::string bodyPath = task->path;
        registry.remove(task);

        RequestInfo* info = getRequest(url(path));
        info->timeout = 1000;
        auto [second, again] = run(info);
        EXPECT_EQ(second, c.result) << c.step;
        EXPECT_EQ(again->status, c.status) << c.step;
        if (c.result == kResultCompleted) {
            EXPECT_TRUE(again->hasBodyInMemory());
            EXPECT_NE(body(again).find("VELMO-ERROR-BODY"), std::string::npos);
        }
        EXPECT_EQ(fileContents(bodyPath), cached) << c.step;
        EXPECT_EQ(fileContents(HttpCache::sideFilePath(bodyPath)), side) << c.step;
        registry.remove(again);
    }
    // Cut short, or not decodable: an error, and nothing stored.
    for (const char* path : {"/short?size=1000&after=500", "/badgzip", "/bigheader?size=300000"})
        EXPECT_EQ(runAndRemove(getRequest(url(path))), kResultError) << path;
}

// The bound counts decoded bytes: 64 MiB of zeros arrive gzip-coded in 64 KiB and fail as surely
// as 64 MiB sent plain, to a file or to memory; a failed GET leaves no cache file.
TEST_F(HttpLoopbackTest, ABodyPastItsBoundEndsAsAnError) {
    constexpr uint64_t kBound = 1 << 20;
    struct Case {
        std::string path;
        uint32_t method;
        int result;
    } cases[] = {
        {"/big?size=67108864", kMethodGet, kResultError},
        {"/big?size=67108864", kMethodPost, kResultError},
        {"/gzipbomb?size=67108864", kMethodGet, kResultError},
        {"/gzipbomb?size=67108864", kMethodGetNoCache, kResultError},
        {"/big?size=1048577", kMethodGetNoCache, kResultError},
        {"/big?size=1048576", kMethodGet, kResultCompleted},
        {"/gzipbomb?size=1048576", kMethodPost, kResultCompleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " method " + std::to_string(c.method));
        RequestInfo* info = getRequest(url(c.path), c.method);
        info->maxBodyBytes = kBound;
        auto [result, task] = run(info);
        EXPECT_EQ(result, c.result);
        EXPECT_LE(task->body.size(), kBound);
        if (c.method == kMethodGet) {
            EXPECT_EQ(std::filesystem::exists(task->path), c.result == kResultCompleted);
        }
        registry.remove(task);
    }
}

TEST_F(HttpLoopbackTest, TwoTasksOnOneUrlBothCompleteWhole) {
    const std::string path = "/res/twice?size=300000&chunk=16384&delay=2";
    auto logA = std::make_shared<TaskLog>(), logB = std::make_shared<TaskLog>();
    HttpTask* a = driver.start(getRequest(url(path)), logA);
    HttpTask* b = driver.start(getRequest(url(path)), logB);
    EXPECT_EQ(driver.finish(a, logA), kResultCompleted);
    EXPECT_EQ(driver.finish(b, logB), kResultCompleted);
    EXPECT_EQ(a->path, b->path);
    EXPECT_EQ(sha256Hex(fileContents(a->path)), sum("twice", 300000));
    registry.remove(a);
    registry.remove(b);
}

TEST_F(HttpLoopbackTest, GzipBodiesArriveDecoded) {
    auto [result, task] = run(getRequest(url("/gzip?size=5000")));
    EXPECT_EQ(result, kResultCompleted);
    EXPECT_EQ(sha256Hex(fileContents(task->path)), sum("gzip", 5000));
    registry.remove(task);
}

TEST_F(HttpLoopbackTest, OnlyHttpAndHttpsAreSpoken) {
    for (std::string target : {std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1:9/x"),
                               std::string("gopher://127.0.0.1:9/x"), url("/redirect/302?to=file:///etc/passwd")})
        EXPECT_EQ(runAndRemove(getRequest(target, kMethodGetNoCache)), kResultError) << target;
}

TEST_F(HttpLoopbackTest, ASelfSignedCertificateIsRefused) {
    FaultServer secure(true);
    ASSERT_TRUE(secure.ok()) << secure.error();
    EXPECT_EQ(runAndRemove(getRequest(secure.tlsUrl("/res/tls"), kMethodGetNoCache)), kResultError);
    EXPECT_EQ(secure.hits("/res/tls"), 0);  // refused before any request was sent
}

TEST_F(HttpLoopbackTest, AbortEndsRunningAndPausedTransfersWithFour) {
    for (bool pausedFirst : {false, true}) {
        auto taskLog = std::make_shared<TaskLog>();
        std::string name = pausedFirst ? "abort-paused" : "abort";
        HttpTask* task = driver.start(getRequest(url("/res/" + name + "?size=400000&chunk=4096&hold=16384")), taskLog);
        ASSERT_TRUE(taskLog->waitForProgress(8192));
        if (pausedFirst)
            registry.pauseAll();
        task->transfer->get()->abort();
        // The abort only queues; the held body is let go once it has ended the task, or the rest
        // of the body could complete it first.
        EXPECT_EQ(driver.finish(task, taskLog), kResultAborted) << pausedFirst;
        server->get("/release/" + name);
        EXPECT_FALSE(isRegularFile(task->path));
        registry.remove(task);
    }
}

TEST_F(HttpLoopbackTest, CancelAllWithStepsInFlightRunsNone) {
    ASSERT_TRUE(TaskPool::init());
    struct Posting final : IUrlTaskCallback {
        std::shared_ptr<TaskLog> log;
        int* ran;
        Posting(std::shared_ptr<TaskLog> log, int* ran) : log(std::move(log)), ran(ran) {}
        void onHeader(const char*, int) override {}
        void saveHeaders(const std::string& p, const HttpResponseHeader& h, int s, const HttpResponseHeader& stored) override {
            HttpCache::saveHeaders(p, h, s, stored);
        }
        void onProgress(int64_t, int64_t) override {}
        void onFinished(int result, HttpTask* task) override {
            int* counter = ran;
            postHttpTaskStep(task, [counter](HttpTask*) { ++*counter; });
            std::lock_guard<std::mutex> lock(log->mutex);
            log->results.push_back(result);
            log->changed.notify_all();
        }
    };
    int ran = 0;
    auto finished = std::make_shared<TaskLog>();
    for (int i = 0; i < 4; ++i) {
        auto* task = new HttpTask(std::unique_ptr<RequestInfo>(getRequest(url("/res/cancel" + std::to_string(i)))),
                                  std::make_unique<Posting>(finished, &ran));
        driver.prepare(task);
        registry.start(task);
    }
    // And two that are still running when everything is cancelled.
    for (const char* path : {"/stallhead", "/res/cancel-slow?size=400000&chunk=1000&delay=20"}) {
        auto* task = new HttpTask(std::unique_ptr<RequestInfo>(getRequest(url(path))),
                                  std::make_unique<Posting>(finished, &ran));
        driver.prepare(task);
        registry.start(task);
    }
    ASSERT_TRUE(finished->waitForFinishes(4));
    registry.cancelAll();
    velmo::test::drainMainThread();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(registry.taskCount(), 0u);
    TaskPool::shutdown();
}

TEST_F(HttpLoopbackTest, AnInvalidatedSessionStartsNothingItHadQueued) {
    // A session whose transfers have not started is invalidated without a trip through the
    // queue; the resume still waiting there must then find the session invalid and send nothing.
    std::shared_ptr<platform::URLSessionQueue> queue = registry.queue();
    std::promise<void> release;
    queue->addOperation([held = release.get_future().share()] { held.wait(); });
    struct Counting final : platform::URLSessionDelegate {
        std::atomic<int> calls{0};
        void didReceiveResponse(platform::URLSessionDataTask&, platform::HTTPURLResponse&) override { ++calls; }
        void didReceiveData(platform::URLSessionDataTask&, const char*, size_t) override { ++calls; }
        void didCompleteWithError(platform::URLSessionDataTask&, const platform::URLError*) override { ++calls; }
    } delegate;
    auto session = platform::URLSession::make({}, &delegate, queue);
    platform::URLRequest request;
    request.url = url("/res/invalidated-queued");
    session->dataTaskWithRequest(request)->resume();
    session->invalidateAndCancel();
    release.set_value();
    // The queue goes on with later work, and by its end the resume has run.
    EXPECT_EQ(runAndRemove(getRequest(url("/res/after-invalidation"))), kResultCompleted);
    EXPECT_EQ(server->hits("/res/invalidated-queued"), 0);
    EXPECT_EQ(delegate.calls, 0);
}

TEST_F(HttpLoopbackTest, WhatTheRequestCarries) {
    // The method name travels with its body; a header line that would split the request never
    // reaches the server; "%20" goes out once; the fragment stays home.
    RequestInfo* info = getRequest(url("/echo?a=%20b c#frag"), kMethodOther);
    info->methodName = "DELETE";
    info->body.copy("gone", 4);
    info->headerLines = {"X-Fine: 1", "X-Split: a\r\nInjected: yes", "X-Later: old", "x-later: new"};
    auto [result, task] = run(info);
    ASSERT_EQ(result, kResultCompleted);
    rapidjson::Document doc = echo(task);
    ASSERT_TRUE(doc.IsObject()) << body(task);
    EXPECT_STREQ(doc["method"].GetString(), "DELETE");
    EXPECT_STREQ(doc["path"].GetString(), "/echo?a=%20b%20c");
    EXPECT_EQ(doc["bodyLength"].GetUint64(), 4u);
    EXPECT_EQ(header(doc, "X-Fine"), "1");
    EXPECT_EQ(header(doc, "X-Split"), "<absent>");
    EXPECT_EQ(header(doc, "Injected"), "<absent>");
    EXPECT_EQ(header(doc, "X-Later"), "new");
    EXPECT_EQ(header(doc, "Expect"), "<absent>");
    registry.remove(task);

    // An upload is a multipart POST of the file under its field name.
    std::string file = work / "upload.bin";
    writeFileBytes(file, "file bytes", 10);
    RequestInfo* upload = getRequest(url("/echo"), kMethodUpload);
    upload->filePath = file;
    upload->formFieldName = "picture";
    auto [sent, uploadTask] = run(upload);
    ASSERT_EQ(sent, kResultCompleted);
    doc = echo(uploadTask);
    EXPECT_STREQ(doc["method"].GetString(), "POST");
    EXPECT_EQ(header(doc, "Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    std::string received = doc["body"].GetString();
    EXPECT_NE(received.find("name=\"picture\"; filename=\"upload.bin\""), std::string::npos) << received;
    EXPECT_NE(received.find("file bytes"), std::string::npos);
    registry.remove(uploadTask);
}

TEST_F(HttpLoopbackTest, NothingOfOneRequestReachesTheNext) {
    // The queue hands a finished transfer's curl handle to the next one: method, body, upload,
    // header lines and a HEAD's "no body" must all be gone by then.
    std::string file = work / "upload.bin";
    writeFileBytes(file, "file bytes", 10);
    struct Case {
        uint32_t method;
        const char* name;   // for kMethodOther
        const char* body;   // sent
        const char* header; // sent
        const char* expectMethod;
        size_t expectBodyLength;
    };
    const Case cases[] = {
        {kMethodUpload, "", "", "X-Once: 1", "POST", 0},  // length checked apart: multipart
        {kMethodGetNoCache, "", "", "", "GET", 0},
        {kMethodOther, "DELETE", "gone", "", "DELETE", 4},
        {kMethodHead, "", "", "X-Once: 2", "HEAD", 0},
        {kMethodGetNoCache, "", "", "", "GET", 0},
        {kMethodPut, "", "abc", "", "PUT", 3},
        {kMethodGetNoCache, "", "", "", "GET", 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        RequestInfo* info = getRequest(url("/echo"), c.method);
        info->methodName = c.name;
        if (*c.body)
            info->body.copy(c.body, strlen(c.body));
        if (*c.header)
            info->headerLines.push_back(c.header);
        if (c.method == kMethodUpload) {
            info->filePath = file;
            info->formFieldName = "picture";
        }
        auto [result, task] = run(info);
        ASSERT_EQ(result, kResultCompleted) << i;
        if (c.method == kMethodHead) {
            EXPECT_EQ(task->body.size(), 0u) << i;
            registry.remove(task);
            continue;
        }
        rapidjson::Document doc = echo(task);
        ASSERT_TRUE(doc.IsObject()) << i << ": " << body(task);
        EXPECT_STREQ(doc["method"].GetString(), c.expectMethod) << i;
        if (c.method != kMethodUpload) {
            EXPECT_EQ(doc["bodyLength"].GetUint64(), c.expectBodyLength) << i;
            EXPECT_EQ(header(doc, "Content-Type").find("multipart"), std::string::npos) << i;
        }
        EXPECT_EQ(header(doc, "X-Once"), *c.header ? std::string(c.header).substr(8) : "<absent>") << i;
        EXPECT_EQ(header(doc, "Expect"), "<absent>") << i;  // with a body or without
        registry.remove(task);
    }
}

TEST_F(HttpLoopbackTest, WhatTheResponseHeadCarries) {
    // Repeated names joined as the platform joined them; 1xx heads skipped; UTF-8 kept whole.
    auto [result, task] = run(getRequest(url("/dup"), kMethodGetNoCache));
    ASSERT_EQ(result, kResultCompleted);
    EXPECT_EQ(task->headers.get("X-Dup"), "a, b");
    EXPECT_EQ(task->headers.get("X-Text"), "caf\xC3\xA9 \xE4\xB8\x96\xE7\x95\x8C");
    registry.remove(task);

    auto [early, hinted] = run(getRequest(url("/early"), kMethodGetNoCache));
    ASSERT_EQ(early, kResultCompleted);
    EXPECT_EQ(hinted->status, 200);
    EXPECT_EQ(hinted->headers.get("X-Early"), "");
    EXPECT_EQ(hinted->headers.get("X-Final"), "1");
    EXPECT_EQ(body(hinted), "after early hints");
    registry.remove(hinted);

    // The server's own Velmo- headers reach nobody's side file.
    auto [planted, injected] = run(getRequest(url("/inject")));
    ASSERT_EQ(planted, kResultCompleted);
    std::string side = fileContents(HttpCache::sideFilePath(injected->path));
    EXPECT_EQ(side.find("Velmo-Response-Code"), std::string::npos) << side;
    EXPECT_EQ(side.find("99999999999"), std::string::npos) << side;
    EXPECT_NE(side.find("Velmo-Save-Time"), std::string::npos);
    registry.remove(injected);
}

TEST_F(HttpLoopbackTest, CookiesLastForTheProcess) {
    EXPECT_EQ(runAndRemove(getRequest(url("/cookie/set?v=42"), kMethodGetNoCache)), kResultCompleted);
    // A later transfer (a session of its own) sends it back.
    auto [result, task] = run(getRequest(url("/cookie/get"), kMethodGetNoCache));
    ASSERT_EQ(result, kResultCompleted);
    EXPECT_EQ(body(task), "velmo=42");
    registry.remove(task);
}
