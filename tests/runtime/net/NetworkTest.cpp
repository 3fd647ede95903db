// The network manager against the loopback fault server: local answers, the cache, error
// statuses, time-outs, restarts and stop, as a listener hears them.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "FaultServerSuite.h"
#include "MainThreadDrain.h"
#include "TestTempDir.h"
#include "platform/foundation/MainQueue.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Options.h"
#include "runtime/core/PendingTaskCount.h"
#include "runtime/core/TaskPool.h"
#include "runtime/net/EntryLaunch.h"
#include "runtime/net/HttpRequest_oc_impl.h"
#include "runtime/net/HttpTask.h"
#include "runtime/net/Network.h"
#include "runtime/net/NetworkRequestListener.h"
#include "runtime/net/RequestText.h"

using namespace velmo;
using velmo::test::FaultServer;
using velmo::test::FaultServerSuite;
using velmo::test::TempDir;

namespace {

// What one listener heard, in order, e.g. "header 200", "complete <path>", "data <body>".
struct Heard {
    std::vector<std::string> events;
    std::vector<std::string> headers;  // the JSON of each onHeader
    std::vector<std::pair<int64_t, int64_t>> progress;  // loaded, total
    bool deleted = false;
    bool finished() const {
        return !events.empty() && events.back().rfind("header", 0) != 0;
    }
};

class RecordingListener final : public IUrlRequestListener {
public:
    explicit RecordingListener(std::shared_ptr<Heard> heard) : heard(std::move(heard)) {}
    ~RecordingListener() override { heard->deleted = true; }
    void onComplete(const std::string&, const std::string& path) override { add("complete " + path); }
    void onData(const std::string&, ByteBuffer& body, bool) override {
        add("data " + std::string(body.c_str(), size_t(body.size())));
    }
    void onError(const std::string& result) override { add("error " + result); }
    void onTimeout(const std::string& result) override { add("timeout " + result); }
    void onHeader(const std::string& json, int status) override {
        heard->headers.push_back(json);
        add("header " + std::to_string(status));
    }
    void onAbort() override { add("abort"); }
    void onProgress(int64_t loaded, int64_t total) override { heard->progress.emplace_back(loaded, total); }

private:
    void add(std::string event) { heard->events.push_back(std::move(event)); }
    std::shared_ptr<Heard> heard;
};

class NetworkTest : public FaultServerSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << server->error();
        ASSERT_TRUE(TaskPool::init());
        FileUtils::shared().setWorkDirectory(work.path());
        Options::shared().set("Entry", server->url("/page/index.html"));
        network = makeNetwork();
    }
    void TearDown() override {
        network.reset();
        TaskPool::shutdown();
        Options::shared().set("Entry", "");
        Options::shared().set("preloadPath", "");
        Options::shared().remove("httpCacheEntryLimitMiB");
    }
    static std::unique_ptr<Network> makeNetwork() {
        auto made = std::make_unique<Network>(0);
        EXPECT_TRUE(made->init());
        return made;
    }

    static RequestInfo* request(const std::string& url, uint32_t method = kMethodGet) {
        auto* info = new RequestInfo();
        info->url = url;
        info->method = method;
        return info;
    }
    // Runs the main-thread list until the listener has its outcome; false after a minute.
    static bool pump(const Heard& heard) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!heard.finished()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            TaskPool::runMainThreadTasks();
            std::this_thread::yield();
        }
        return true;
    }
    std::shared_ptr<Heard> get(const std::string& url, RequestId* id = nullptr, uint32_t method = kMethodGet) {
        auto heard = std::make_shared<Heard>();
        RequestId made = network->requestAsync(std::unique_ptr<RequestInfo>(request(url, method)), std::make_unique<RecordingListener>(heard));
        if (id)
            *id = made;
        EXPECT_TRUE(pump(*heard)) << url;
        return heard;
    }
    // Puts a file of the game's in the preload folder (below the entry page's folder) and makes
    // a network that knows the folder; answers the file's path.
    std::string preloaded(const std::string& name, const std::string& contents) {
        std::string file = preload / name;
        std::ofstream(file) << contents;
        Options::shared().set("preloadPath", preload.path());
        network = makeNetwork();
        return file;
    }
    std::string cachePath(const std::string& url) {
        ResourceLocation location;
        network->getLocator().locate(url, &location, nullptr);
        return location.path;
    }

    TempDir work;
    TempDir preload;
    std::unique_ptr<Network> network;
};


TEST_F(NetworkTest, GetStoresThenAnswersLocallyAndRevalidatesInTheNextRun) {
    const std::string url = server->url("/res/a?size=3000&cc=max-age=600");
    RequestId id = 0;
    auto first = get(url, &id);
    EXPECT_GE(id, 1);
    std::string path = cachePath(url);
    ASSERT_EQ(first->events, (std::vector<std::string>{"header 200", "complete " + path}));
    EXPECT_EQ(test::sha256Hex(test::fileContents(path)), server->get("/sum/a?size=3000"));
    EXPECT_EQ(first->headers[0].find("Velmo-"), std::string::npos);

    // The same run: the memo says the copy is fresh; answered in a later tick without the server.
    auto second = get(url, &id);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(second->events, first->events);
    EXPECT_EQ(server->hits("/res/a"), 1);

    // A new run whose copy went stale asks again with the validators and keeps the body on 304.
    std::string side = test::fileContents(path + "#header");
    std::ofstream(path + "#header") << std::regex_replace(side, std::regex("max-age=600"), "max-age=0, no-cache");
    network = makeNetwork();
    auto third = get(url);
    EXPECT_EQ(third->events, (std::vector<std::string>{"header 200", "complete " + path}));
    EXPECT_EQ(server->hits("/res/a"), 2);
    EXPECT_NE(server->get("/lastrequest?path=/res/a").find("If-None-Match"), std::string::npos);
}

// A game polls a score or status URL: a reply the cache would not reuse is asked for every time
// (with its validators, so an unchanged one still costs no body), a cacheable one once a run.
TEST_F(NetworkTest, ARepeatedGetIsAnsweredLocallyOnlyWhenItsReplyMayBeReused) {
    struct Case {
        const char* query;
        int hits;
    };
    const Case cases[] = {
        {"cc=no-store", 2},
        {"cc=no-cache", 2},
        {"cc=max-age=0,%20no-cache", 2},
        {"etag=0&lm=0", 2},  // no Cache-Control and nothing to judge its age by: not fresh
        {"cc=max-age=600", 1},
        {"cc=public", 1},  // an ETag keeps it
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "poll" + std::to_string(n++);
        const std::string url = server->url("/res/" + name + "?size=100&" + c.query);
        auto first = get(url);
        const std::string path = cachePath(url);
        ASSERT_EQ(first->events.back(), "complete " + path) << c.query;
        // What asked for it (a page's script that just arrived) reads it where it was stored.
        std::string local, charset;
        EXPECT_TRUE(network->resolveLocalFile(url, local, charset)) << c.query;
        EXPECT_EQ(local, path) << c.query;
        // The score changes on the server between the two polls.
        server->get("/bump/" + name);
        auto second = get(url);
        ASSERT_EQ(second->events.back(), "complete " + path) << c.query;
        EXPECT_EQ(server->hits("/res/" + name), c.hits) << c.query;
        const std::string stored = test::sha256Hex(test::fileContents(path));
        if (c.hits == 2)
            EXPECT_EQ(stored, server->get("/sum/" + name + "?size=100")) << c.query << ": the new answer";
        else
            EXPECT_NE(stored, server->get("/sum/" + name + "?size=100")) << c.query << ": the memo's answer";
    }
}

// What a reply the cache does not keep leaves in the cache folder: nothing once it was read in
// memory, and nothing once the run that read it as a file has stopped; the copy stored before it
// goes at once. The cache's entry limit comes from the option httpCacheEntryLimitMiB.
TEST_F(NetworkTest, RepliesTheCacheDoesNotKeepLeaveNothingInTheCacheFolder) {
    struct Case {
        const char* query;
        bool inMemory;
    };
    const Case cases[] = {
        {"size=3000&cc=no-store", true},
        {"size=3000&cc=no-store", false},
        {"size=2097152&cc=max-age=600", true},  // 2 MiB past the limit of 1
        {"size=2097152&cc=max-age=600", false},
    };
    Options::shared().set("httpCacheEntryLimitMiB", "1");
    int n = 0;
    for (const Case& c : cases) {
        network = makeNetwork();
        const std::string name = "once" + std::to_string(n++);
        const std::string url = server->url("/res/" + name + "?" + c.query);
        const std::string path = cachePath(url);
        // A copy an earlier run stored, to be asked about again.
        createParentDirectories(path);
        writeFileBytes(path, "old", 3);
        const std::string side = "Cache-Control: no-cache\r\nETag: \"old\"\r\n";
        writeFileBytes(HttpCache::sideFilePath(path), side.data(), side.size());

        auto heard = std::make_shared<Heard>();
        auto* info = request(url);
        info->uncachedBodyInMemory = c.inMemory;
        network->requestAsync(std::unique_ptr<RequestInfo>(info), std::make_unique<RecordingListener>(heard));
        ASSERT_TRUE(pump(*heard)) << c.query;
        const std::string sum = server->get("/sum/" + name + "?" + c.query);
        const std::string& outcome = heard->events.back();
        if (c.inMemory) {
            ASSERT_EQ(outcome.rfind("data ", 0), 0u) << c.query;
            EXPECT_EQ(test::sha256Hex(outcome.substr(5)), sum) << c.query << ": the body whole";
            EXPECT_FALSE(isRegularFile(path)) << c.query;
        } else {
            ASSERT_EQ(outcome, "complete " + path) << c.query;
            EXPECT_EQ(test::sha256Hex(test::fileContents(path)), sum) << c.query << ": the body whole";
        }
        EXPECT_FALSE(isRegularFile(HttpCache::sideFilePath(path))) << c.query;
        network->stop();
        int files = 0;
        for (auto& e : std::filesystem::recursive_directory_iterator(work.path()))
            files += e.is_regular_file();
        EXPECT_EQ(files, 0) << c.query << ": nothing stays in the cache folder";
    }
}

// A text reply the cache does not keep, handed over in memory, reads as the cached file's reader
// reads a text: converted from its charset, its byte order mark dropped. Bytes stay as they came.
TEST_F(NetworkTest, ATextReplyInMemoryIsDecodedAsItsFileWouldBe) {
    struct Case {
        const char* query;
        bool binary;
        const char* expected;
    };
    const Case cases[] = {
        {"body=%C4%E3%BA%C3&charset=gbk", false, "\xE4\xBD\xA0\xE5\xA5\xBD"},  // 你好
        {"body=%EF%BB%BFok", false, "ok"},
        {"body=%EF%BB%BFok", true, "\xEF\xBB\xBFok"},
    };
    for (const Case& c : cases) {
        auto heard = std::make_shared<Heard>();
        auto* info = request(server->url(std::string("/text?cc=no-store&") + c.query));
        info->uncachedBodyInMemory = true;
        info->binary = c.binary;
        network->requestAsync(std::unique_ptr<RequestInfo>(info), std::make_unique<RecordingListener>(heard));
        ASSERT_TRUE(pump(*heard)) << c.query;
        EXPECT_EQ(heard->events.back(), std::string("data ") + c.expected) << c.query;
    }
}

// A download that outruns the frames: its body arrives in 200 pieces while no frame runs. What
// waits for the main thread is one progress step with the latest figures, before the outcome.
TEST_F(NetworkTest, ProgressWaitsForTheMainThreadAsOneStepWithTheLatestFigures) {
    auto heard = std::make_shared<Heard>();
    network->requestAsync(std::unique_ptr<RequestInfo>(request(server->url("/res/progress?size=200000&chunk=1000&delay=1"))),
                          std::make_unique<RecordingListener>(heard));
    ASSERT_TRUE(HttpRequest_oc_impl::waitUntilIdle(std::chrono::seconds(60)));
    EXPECT_EQ(TaskPool::mainThreadTaskCount(), 3u) << "the header, one progress step and the outcome";
    ASSERT_TRUE(pump(*heard));
    EXPECT_EQ(heard->progress, (std::vector<std::pair<int64_t, int64_t>>{{200000, 200000}}));
    ASSERT_EQ(heard->events.size(), 2u);
    EXPECT_EQ(heard->events[0], "header 200");
    EXPECT_EQ(heard->events[1].rfind("complete ", 0), 0u) << heard->events[1];

    // Frames that run while the body arrives hear it grow, and its end before the outcome.
    heard = std::make_shared<Heard>();
    network->requestAsync(std::unique_ptr<RequestInfo>(request(server->url("/res/progress2?size=200000&chunk=1000&delay=1"))),
                          std::make_unique<RecordingListener>(heard));
    ASSERT_TRUE(pump(*heard));
    ASSERT_FALSE(heard->progress.empty());
    EXPECT_EQ(heard->progress.back(), (std::pair<int64_t, int64_t>{200000, 200000}));
    EXPECT_TRUE(std::is_sorted(heard->progress.begin(), heard->progress.end()));
}

TEST_F(NetworkTest, PreloadHitIsAnsweredInALaterTick) {
    std::string file = preloaded("pic.png", "png");
    auto heard = std::make_shared<Heard>();
    EXPECT_EQ(network->requestAsync(std::unique_ptr<RequestInfo>(request("pic.png")), std::make_unique<RecordingListener>(heard)), -1);
    EXPECT_TRUE(heard->events.empty());
    ASSERT_TRUE(pump(*heard));
    EXPECT_EQ(heard->events, (std::vector<std::string>{"header 200", "complete " + file}));
    EXPECT_EQ(heard->headers[0], "{}");
    EXPECT_TRUE(heard->deleted);
    EXPECT_EQ(network->requestCount(), 0u);
}

TEST_F(NetworkTest, SyncRequestsHearHeadersFirst) {
    const std::string url = server->url("/res/sync?size=10");
    auto heard = std::make_shared<Heard>();
    EXPECT_EQ(network->requestSync(std::unique_ptr<RequestInfo>(request(url)), std::make_unique<RecordingListener>(heard)), -1);
    std::string path = cachePath(url);
    EXPECT_EQ(heard->events, (std::vector<std::string>{"header 200", "complete " + path}));

    // A cache hit: a 200 with the stored headers, then the file at once, as an asynchronous
    // request hears it.
    auto hit = std::make_shared<Heard>();
    network->requestSync(std::unique_ptr<RequestInfo>(request(url)), std::make_unique<RecordingListener>(hit));
    EXPECT_EQ(hit->events, (std::vector<std::string>{"header 200", "complete " + path}));
    ASSERT_EQ(hit->headers.size(), 1u);
    EXPECT_NE(hit->headers[0].find("Content-Length"), std::string::npos) << hit->headers[0];

    // A preload folder's copy: a 200 with no stored headers, then the file at once.
    std::string file = preloaded("sync.json", "{}");
    auto copy = std::make_shared<Heard>();
    network->requestSync(std::unique_ptr<RequestInfo>(request("sync.json")), std::make_unique<RecordingListener>(copy));
    EXPECT_EQ(copy->events, (std::vector<std::string>{"header 200", "complete " + file}));
    ASSERT_EQ(copy->headers.size(), 1u);
    EXPECT_EQ(copy->headers[0], "{}");
}

TEST_F(NetworkTest, PostDeliversTheBodyAndLeavesTheCacheAlone) {
    auto* info = request(server->url("/echo"), kMethodPost);
    info->body.copy("a\0b", 3);
    auto heard = std::make_shared<Heard>();
    network->requestAsync(std::unique_ptr<RequestInfo>(info), std::make_unique<RecordingListener>(heard));
    ASSERT_TRUE(pump(*heard));
    ASSERT_EQ(heard->events.size(), 2u);
    EXPECT_EQ(heard->events[0], "header 200");
    rapidjson::Document echo;
    echo.Parse(heard->events[1].substr(5).c_str());
    ASSERT_TRUE(echo.IsObject());
    EXPECT_STREQ(echo["method"].GetString(), "POST");
    EXPECT_EQ(echo["bodyLength"].GetInt(), 3);
    EXPECT_FALSE(std::filesystem::exists(cachePath(server->url("/echo"))));
}

TEST_F(NetworkTest, ErrorStatusDeliversItsBodyAndKeepsTheStoredCopy) {
    // Before the page is known no copy counts as fresh: every GET asks the server.
    Options::shared().set("Entry", "");
    network = makeNetwork();
    const std::string url = server->url("/seq/e?steps=200,404,200&size=50");
    auto ok = get(url);
    std::string path = cachePath(url);
    std::string stored = test::fileContents(path);
    ASSERT_EQ(stored.size(), 50u);

    network = makeNetwork();  // a new run, so the lookup asks the server
    auto missing = get(url);
    ASSERT_EQ(missing->events.size(), 2u);
    EXPECT_EQ(missing->events[0], "header 404");
    EXPECT_NE(missing->events[1].find("data "), std::string::npos);
    EXPECT_NE(missing->events[1].find("VELMO-ERROR-BODY"), std::string::npos);
    EXPECT_EQ(test::fileContents(path), stored);

    // The error marked nothing as downloaded: the same run asks the server again.
    auto again = get(url);
    EXPECT_EQ(again->events[0], "header 200");
    EXPECT_EQ(server->hits("/seq/e"), 3);
}

TEST_F(NetworkTest, FailedPageScriptReportsOneLoadErrorAndLetsThePageGoOn) {
    std::vector<std::string> reports;
    ExternalInterface::registerHandler("@onError", [&](const std::string& value) { reports.push_back(value); });
    const std::string url = server->url("/status/404");
    auto heard = std::make_shared<Heard>();
    network->loadScript(url, [&](bool ok, const std::string&) { heard->events.push_back(ok ? "loaded" : "failed"); });
    ASSERT_TRUE(pump(*heard));
    // The shell hears reports through the main queue; a second would be queued behind the first.
    platform::MainQueue::drain();
    velmo::test::drainMainThread();
    platform::MainQueue::drain();
    EXPECT_EQ(heard->events, std::vector<std::string>{"failed"});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("\"load\""), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("404"), std::string::npos) << reports[0];
    ExternalInterface::reset();
}

TEST_F(NetworkTest, TimeoutCarriesTheResultTextWithCodeZero) {
    const std::string url = server->url("/stallhead");
    auto* info = request(url);
    info->timeout = 300;
    auto heard = std::make_shared<Heard>();
    network->requestAsync(std::unique_ptr<RequestInfo>(info), std::make_unique<RecordingListener>(heard));
    ASSERT_TRUE(pump(*heard));
    ASSERT_EQ(heard->events.size(), 1u);
    rapidjson::Document result;
    result.Parse(heard->events[0].substr(8).c_str());
    ASSERT_TRUE(result.IsObject()) << heard->events[0];
    EXPECT_EQ(heard->events[0].rfind("timeout ", 0), 0u);
    EXPECT_EQ(std::string(result["url"].GetString()), url);
    EXPECT_EQ(std::string(result["path"].GetString()), cachePath(url));
    EXPECT_EQ(result["code"].GetInt(), 0);
}

TEST_F(NetworkTest, UnparsableUrlFailsInALaterTick) {
    Options::shared().set("Entry", "");
    network = makeNetwork();
    for (bool async : {true, false}) {
        auto heard = std::make_shared<Heard>();
        if (async) {
            EXPECT_EQ(network->requestAsync(std::unique_ptr<RequestInfo>(request("no scheme")), std::make_unique<RecordingListener>(heard)), -1);
            EXPECT_TRUE(heard->events.empty());
            ASSERT_TRUE(pump(*heard));
        } else {
            network->requestSync(std::unique_ptr<RequestInfo>(request("no scheme")), std::make_unique<RecordingListener>(heard));
        }
        ASSERT_EQ(heard->events.size(), 1u);
        EXPECT_EQ(heard->events[0], R"(error {"url":"no scheme","path":"","code":0})");
        EXPECT_TRUE(heard->deleted);
    }
}

TEST_F(NetworkTest, DefaultTimeoutIsTheOptionOrNone) {
    EXPECT_EQ(network->getDefaultTimeout(), 0u);
    Options::shared().set("defaultTimeout", "1500");
    EXPECT_EQ(Network(0).getDefaultTimeout(), 1500u);
    Options::shared().set("defaultTimeout", "");
}

TEST_F(NetworkTest, RedirectRestartSendsOnlyTheNewUrlsValidators) {
    // Both URLs have stored copies with validators (none fresh before the page is known); the
    // restart must not carry the first URL's to the second.
    Options::shared().set("Entry", "");
    network = makeNetwork();
    const std::string target = server->url("/res/b");
    const std::string source = server->url("/redirect/302?to=" + target);
    get(target);
    std::string sourcePath = cachePath(source);
    std::filesystem::create_directories(std::filesystem::path(sourcePath).parent_path());
    std::ofstream(sourcePath) << "old";
    std::ofstream(sourcePath + "#header") << "ETag: \"stale-source\"\r\n";
    network = makeNetwork();
    auto heard = get(source);
    EXPECT_EQ(heard->events.back(), "complete " + cachePath(target));
    std::string seen = server->get("/lastrequest?path=/res/b");
    EXPECT_NE(seen.find("b-v1"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("stale-source"), std::string::npos) << seen;
    EXPECT_NE(server->get("/lastrequest?path=/redirect/302").find("stale-source"), std::string::npos);
}

TEST_F(NetworkTest, StoredPermanentRedirectGivesTwoHeadersAndALoopEnds) {
    const std::string target = server->url("/res/c");
    const std::string source = server->url("/redirect/301?to=" + target);
    get(source);  // stores the 301
    network = makeNetwork();
    auto heard = get(source);
    ASSERT_EQ(heard->events.size(), 3u);
    EXPECT_EQ(heard->events[0], "header 200");
    EXPECT_EQ(heard->events[1], "header 200");
    EXPECT_EQ(heard->events[2], "complete " + cachePath(target));

    // An endless chain of redirects ends with an error after the limit.
    auto loop = get(server->url("/loop/0"));
    EXPECT_EQ(loop->events.back().rfind("error ", 0), 0u) << loop->events.back();
    EXPECT_LE(server->hitsWithPrefix("/loop/"), HttpTask::kMaxRedirects + 1);
}

TEST_F(NetworkTest, StoredRelativeRedirectResolvesAgainstThePage) {
    // A side file may hold a relative Location (stored by an older build or copied in with a
    // package); it names a resource of the page, not of the redirecting URL's folder.
    const std::string source = server->url("/old/place/moved.txt");
    std::string sourcePath = cachePath(source);
    std::filesystem::create_directories(std::filesystem::path(sourcePath).parent_path());
    std::ofstream(sourcePath + "#header")
        << "Velmo-Response-Code: 301\r\nLocation: ../res/rel?size=4\r\nCache-Control: max-age=3600\r\n";
    network = makeNetwork();
    auto heard = get(source);
    ASSERT_EQ(heard->events.size(), 3u);
    EXPECT_EQ(heard->events[2], "complete " + cachePath(server->url("/res/rel?size=4")));
    EXPECT_EQ(server->hits("/res/rel"), 1);
    EXPECT_EQ(server->hitsWithPrefix("/old/"), 0);
}

TEST_F(NetworkTest, UploadSendsTheFileAsAFormPart) {
    std::string file = work / "score.bin";
    std::ofstream(file, std::ios::binary) << std::string("up\0load", 7);
    auto* info = request(server->url("/echo"), kMethodUpload);
    info->filePath = file;
    info->formFieldName = "score";
    auto heard = std::make_shared<Heard>();
    EXPECT_GE(network->requestAsync(std::unique_ptr<RequestInfo>(info), std::make_unique<RecordingListener>(heard)), 1);
    ASSERT_TRUE(pump(*heard));
    ASSERT_EQ(heard->events.size(), 2u);
    rapidjson::Document echo;
    echo.Parse(heard->events[1].substr(5).c_str());
    ASSERT_TRUE(echo.IsObject()) << heard->events[1];
    EXPECT_STREQ(echo["method"].GetString(), "POST");
    std::string received(echo["body"].GetString(), echo["body"].GetStringLength());
    EXPECT_NE(received.find("name=\"score\"; filename=\"score.bin\""), std::string::npos) << received;
    EXPECT_NE(received.find(std::string("up\0load", 7)), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(cachePath(server->url("/echo"))));

    // A file that is not there fails; nothing pretends it went up.
    auto* missing = request(server->url("/echo?missing"), kMethodUpload);
    missing->filePath = work / "absent.bin";
    missing->formFieldName = "score";
    auto failed = std::make_shared<Heard>();
    network->requestAsync(std::unique_ptr<RequestInfo>(missing), std::make_unique<RecordingListener>(failed));
    ASSERT_TRUE(pump(*failed));
    EXPECT_EQ(failed->events.back().rfind("error ", 0), 0u) << failed->events.back();
}

TEST_F(NetworkTest, HeaderJsonIsCheckedBeforeItReachesTheServer) {
    auto* info = request(server->url("/echo"), kMethodGetNoCache);
    parseHeadersJson(*info, R"({"X-Ok":"1","X-Bad":"a\r\nInjected: yes","Bad Name":"v","X-N":5,"X-B":true,"X-O":{}})");
    EXPECT_EQ(info->headerLines, (std::vector<std::string>{"X-Ok: 1", "X-N: 5", "X-B: true"}));
    auto heard = std::make_shared<Heard>();
    network->requestAsync(std::unique_ptr<RequestInfo>(info), std::make_unique<RecordingListener>(heard));
    ASSERT_TRUE(pump(*heard));
    EXPECT_EQ(heard->events.back().find("Injected"), std::string::npos);

    RequestInfo none;
    for (const char* text : {"", "[1]", "{", "\"x\"", "{}"})
        parseHeadersJson(none, text);
    EXPECT_TRUE(none.headerLines.empty());
}

// JSON from a page script or a server nested far past any real use: each reader refuses it
// (logged) instead of recursing off the stack, and a request carrying it still goes out.
TEST_F(NetworkTest, DeepJsonFromOutsideIsRefusedNotRecursed) {
    const std::string deep = "{\"a\":" + std::string(300000, '[') + std::string(300000, ']') + "}";

    RequestInfo headers;
    parseHeadersJson(headers, deep);
    EXPECT_TRUE(headers.headerLines.empty());

    std::string file = work / "deep.bin";
    std::ofstream(file, std::ios::binary) << "x";
    auto* upload = request(server->url("/echo?deep"), kMethodUpload);
    upload->filePath = file;
    upload->formFieldName = "f";
    ASSERT_TRUE(upload->body.copy(deep.data(), deep.size()));
    auto heard = std::make_shared<Heard>();
    network->requestAsync(std::unique_ptr<RequestInfo>(upload), std::make_unique<RecordingListener>(heard));
    ASSERT_TRUE(pump(*heard));
    ASSERT_EQ(heard->events.size(), 2u);
    rapidjson::Document echo;
    echo.Parse(heard->events[1].substr(5).c_str());
    ASSERT_TRUE(echo.IsObject()) << heard->events[1].substr(0, 200);
    std::string received(echo["body"].GetString(), echo["body"].GetStringLength());
    EXPECT_NE(received.find("name=\"f\"; filename=\"deep.bin\""), std::string::npos) << received;
    EXPECT_EQ(received.find("name=\"a\""), std::string::npos) << "no field from the refused form";

    LaunchListener(*network).onError(deep);  // logs the failure with no URL instead of recursing
}

TEST_F(NetworkTest, ResultJsonStaysValidForAnyUrl) {
    for (const char* url : {"http://h/\"q\"", "http://h/back\\slash", "http://h/\x01"}) {
        rapidjson::Document doc;
        doc.Parse(makeDownloadResultJson(url, "/p\"", 404).c_str());
        ASSERT_TRUE(doc.IsObject()) << url;
        EXPECT_EQ(std::string(doc["url"].GetString()), url);
        EXPECT_EQ(doc["code"].GetInt(), 404);
    }
}

// A failed download's result says what went wrong in words a person reads: an error status, else
// the transfer's own words, which the result carries only when it had any.
TEST_F(NetworkTest, AFailedDownloadIsToldInWords) {
    const struct {
        std::string result;
        const char* url;
        const char* said;
    } cases[] = {
        {makeDownloadResultJson("http://h/a.js", "/cache/a.js", 404), "http://h/a.js", "HTTP 404"},
        {makeDownloadResultJson("http://h/b.js", "/cache/b.js", 0, "Couldn't connect to server"), "http://h/b.js",
         "Couldn't connect to server"},
        // A time-out after the head came keeps the head's status: the words tell it.
        {makeDownloadResultJson("http://h/c.js", "", 200, "Timeout was reached"), "http://h/c.js",
         "Timeout was reached"},
        {makeDownloadResultJson("http://h/d.js", "", 0), "http://h/d.js", "no answer came"},
        {"not json", "", "no answer came"},
    };
    for (const auto& c : cases) {
        std::string url = "left over";
        EXPECT_EQ(downloadFailureText(c.result, url), c.said) << c.result;
        EXPECT_EQ(url, c.url);
    }
    EXPECT_EQ(makeDownloadResultJson("http://h/", "/p", 0), "{\"url\":\"http://h/\",\"path\":\"/p\",\"code\":0}")
        << "no reason, no member";
}

TEST_F(NetworkTest, MethodNames) {
    struct Case {
        const char* name;
        bool alwaysFetch;
        bool ok;
        uint32_t code;
        const char* sent;
    } cases[] = {
        {"get", false, true, kMethodGet, ""},     {"GET", true, true, kMethodGetNoCache, ""},
        {"Post", false, true, kMethodPost, ""},   {"head", false, true, kMethodHead, ""},
        {"put", false, true, kMethodPut, ""},     {"delete", false, true, kMethodOther, "DELETE"},
        {"PATCH", false, true, kMethodOther, "PATCH"}, {"CONNECT", false, false, 0, ""},
        {"trace", false, false, 0, ""},           {"GE T", false, false, 0, ""},
        {"", false, false, 0, ""},
    };
    for (const Case& c : cases) {
        RequestInfo info;
        EXPECT_EQ(setRequestMethod(info, c.name, c.alwaysFetch), c.ok) << c.name;
        if (!c.ok)
            continue;
        EXPECT_EQ(info.method, c.code) << c.name;
        EXPECT_EQ(info.methodName, c.sent) << c.name;
    }
}

TEST_F(NetworkTest, AnAbortOfAFinishedRequestsIdReachesNoLaterRequest) {
    RequestId finished = 0;
    auto first = get(server->url("/res/old?size=10"), &finished);
    ASSERT_GE(finished, 1);
    // Thousands of requests later (each takes an id, answered or not), a new one runs.
    for (int i = 0; i < 5000; ++i) {
        auto local = std::make_shared<Heard>();
        network->requestAsync(std::unique_ptr<RequestInfo>(request("::")), std::make_unique<RecordingListener>(local));
        ASSERT_TRUE(pump(*local));
    }
    auto live = std::make_shared<Heard>();
    RequestId id = network->requestAsync(std::unique_ptr<RequestInfo>(request(server->url("/res/new?size=10"))),
                                          std::make_unique<RecordingListener>(live));
    EXPECT_GT(id, finished + 5000);
    for (RequestId stale : {finished, RequestId(0), RequestId(-1), id + 1, RequestId(1) << 40})
        network->abortNetworkTask(stale);
    ASSERT_TRUE(pump(*live));
    EXPECT_EQ(live->events.size(), 2u);
    EXPECT_EQ(live->events.back().rfind("complete ", 0), 0u) << live->events.back();
}

TEST_F(NetworkTest, AbortAndStop) {
    RequestId id = 0;
    auto aborted = std::make_shared<Heard>();
    id = network->requestAsync(std::unique_ptr<RequestInfo>(request(server->url("/stallhead"))), std::make_unique<RecordingListener>(aborted));
    ASSERT_GE(id, 1);
    network->abortTask(-1);
    network->abortTask(id + 100);
    network->abortTask(id);
    ASSERT_TRUE(pump(*aborted));
    EXPECT_EQ(aborted->events, (std::vector<std::string>{"abort"}));

    // Stop with a transfer and a local answer in flight: no listener hears anything. A script's
    // listener counts as pending work until it is deleted.
    const int32_t pendingBefore = pendingTaskCount();
    auto stalled = std::make_shared<Heard>();
    auto local = std::make_shared<Heard>();
    network->requestAsync(std::unique_ptr<RequestInfo>(request(server->url("/stallhead?x=1"))), std::make_unique<RecordingListener>(stalled));
    network->requestAsync(std::unique_ptr<RequestInfo>(request("::")), std::make_unique<RecordingListener>(local));
    network->requestAsync(std::unique_ptr<RequestInfo>(request(server->url("/stallhead?x=2"))), std::make_unique<NetworkRequestListener>(nullptr));
    EXPECT_EQ(network->requestCount(), 3u);
    EXPECT_EQ(pendingTaskCount(), pendingBefore + 1);
    network->stop();
    velmo::test::drainMainThread();
    EXPECT_TRUE(stalled->events.empty());
    EXPECT_TRUE(local->events.empty());
    EXPECT_TRUE(stalled->deleted && local->deleted);
    EXPECT_EQ(network->requestCount(), 0u);
    EXPECT_EQ(pendingTaskCount(), pendingBefore);

    // After stop a request is refused: its listener goes at once.
    auto late = std::make_shared<Heard>();
    EXPECT_EQ(network->requestAsync(std::unique_ptr<RequestInfo>(request(server->url("/res/late"))), std::make_unique<RecordingListener>(late)), -1);
    EXPECT_TRUE(late->deleted);
    EXPECT_EQ(server->hits("/res/late"), 0);
}

}  // namespace
