// The HTTP stack's speed against one loopback server (tests/support/http_fault_server.py), in
// one run:
//  - a 100 MB body through task, registry and URL session into the cache, beside the curl tool
//    downloading the same URL to a file: MB/s of each and their ratio;
//  - 1,000 small GETs one after another, uncached (200, body and side file written) and
//    revalidated (304, side file merged), beside a bare libcurl loop on one easy handle asking
//    the same: requests per second, processor time per request and ratios;
//  - the lookup of a fresh cache entry (locate, side file read, freshness): median and p99.
// Each figure is the median of a few rounds; each ratio is printed with its target. The machine
// is shared: check `uptime` first, and compare builds only in runs taken in turn.
// Usage: http_bench [megabytes] [requests]

#include <curl/curl.h>
#include <linux/futex.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FaultServer.h"
#include "ProgramRun.h"
#include "TestTempDir.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Url.h"
#include "runtime/net/HttpCache.h"
#include "runtime/net/HttpRequestRegistry.h"
#include "runtime/net/HttpTask.h"
#include "runtime/net/ResourceLocator.h"
#include "runtime/net/UrlCacheKey.h"

using namespace velmo;
using velmo::test::FaultServer;
using velmo::test::TempDir;

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kRounds = 3;

double secondsSince(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Processor time of the whole process (every thread; not the server, a child), in seconds, and
// its context switches, voluntary or not.
struct ProcessUsage {
    double seconds = 0;
    double switches = 0;
};

ProcessUsage processUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), double(usage.ru_nvcsw + usage.ru_nivcsw)};
}

// Requests per second, processor microseconds and context switches per request of rounds of n
// requests. The processor time shows what waiting (thread wake-ups, the server) the rate leaves
// out; the switches count the hand-offs between threads, which the load changes little.
struct RequestRate {
    std::vector<double> perSecond, microsEach, switchesEach;

    template <typename Fn> void measure(int n, Fn&& run) {
        ProcessUsage before = processUsage();
        Steady::time_point start = Steady::now();
        run();
        perSecond.push_back(double(n) / secondsSince(start));
        ProcessUsage after = processUsage();
        microsEach.push_back((after.seconds - before.seconds) * 1e6 / double(n));
        switchesEach.push_back((after.switches - before.switches) / double(n));
    }
};

void printRates(int requests, const char* kind, const RequestRate& stack, const RequestRate& bare,
                const RequestRate& floor) {
    printf("%d small GETs, %s: stack %.0f/s (%.0f us processor, %.1f switches each), bare libcurl %.0f/s "
           "(%.0f us, %.1f switches each), ratio %.2f (target >= 0.9)\n",
           requests, kind, median(stack.perSecond), median(stack.microsEach), median(stack.switchesEach),
           median(bare.perSecond), median(bare.microsEach), median(bare.switchesEach),
           median(stack.perSecond) / median(bare.perSecond));
    printf("%d small GETs, %s: bare libcurl behind the worker hand-off %.0f/s (%.0f us, %.1f switches each), "
           "ratio %.2f (the most the stack's design allows)\n",
           requests, kind, median(floor.perSecond), median(floor.microsEach), median(floor.switchesEach),
           median(floor.perSecond) / median(bare.perSecond));
}

// The bench thread plays the network manager: start a task, wait for its outcome, remove it.
class Runner {
public:
    explicit Runner(const std::string& work) : work(work) { registry.init(); }
    ~Runner() { registry.cancelAll(); }

    int get(const std::string& url) {
        auto* info = new RequestInfo();
        info->url = url;
        auto* task = new HttpTask(std::unique_ptr<RequestInfo>(info), std::make_unique<Callback>(this));
        HttpTask::addConditionalHeaders(task, work + "/" + UrlCacheKey(Url(url)).full);
        finished.store(0);
        registry.start(task);
        while (finished.load() == 0)
            syscall(SYS_futex, &finished, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
        int status = task->status;
        registry.remove(task);
        return status;
    }

private:
    struct Callback final : IUrlTaskCallback {
        Runner* runner;
        explicit Callback(Runner* runner) : runner(runner) {}
        void onHeader(const char*, int) override {}
        void saveHeaders(const std::string& p, const HttpResponseHeader& h, int s,
                         const HttpResponseHeader& stored) override {
            HttpCache::saveHeaders(p, h, s, stored);
        }
        void onProgress(int64_t, int64_t) override {}
        void onFinished(int, HttpTask*) override {
            // A futex word of its own, one call on each side: a condition variable re-takes its
            // mutex as contended after every wait and then wakes nobody with it, and
            // atomic::wait yields a few times before it sleeps; both calls the bare loop never
            // makes. The runner outlives the wait; this callback may not (remove() deletes it).
            Runner* r = runner;
            r->finished.store(1);
            syscall(SYS_futex, &r->finished, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
        }
    };

    std::string work;
    HttpRequestRegistry registry;
    std::atomic<int> finished{0};
};

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// The same GETs on one reused easy handle, bodies thrown away.
void bareLoop(const std::vector<std::string>& urls, const std::string& ifNoneMatch) {
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    if (!ifNoneMatch.empty())
        headers = curl_slist_append(headers, ("If-None-Match: " + ifNoneMatch).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    for (const std::string& url : urls) {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_perform(easy);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
}

// The floor the one-worker design sets: the bare loop's requests on one easy handle, made by a
// worker thread's multi handle, each started by a command the caller posts (a locked slot and
// curl_multi_wakeup) and ended by a futex wake, with no task, session or cache work in between.
// The stack can come no nearer the bare loop than this.
class HandOffLoop {
public:
    explicit HandOffLoop(const std::string& ifNoneMatch) {
        if (!ifNoneMatch.empty())
            headers = curl_slist_append(headers, ("If-None-Match: " + ifNoneMatch).c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
        worker = std::thread([this] { run(); });
    }
    ~HandOffLoop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        curl_multi_wakeup(multi);
        worker.join();
        curl_multi_cleanup(multi);
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    void get(const std::string& url) {
        finished.store(0);
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending = &url;
        }
        curl_multi_wakeup(multi);
        while (finished.load() == 0)
            syscall(SYS_futex, &finished, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
    }

private:
    void run() {
        for (;;) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                curl_multi_remove_handle(multi, easy);
                finished.store(1);
                syscall(SYS_futex, &finished, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
            }
            const std::string* url = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (quit)
                    return;
                std::swap(url, pending);
            }
            if (url) {
                curl_easy_setopt(easy, CURLOPT_URL, url->c_str());
                curl_multi_add_handle(multi, easy);
                continue;
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    CURLM* multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    std::mutex mutex;
    const std::string* pending = nullptr;
    bool quit = false;
    std::atomic<int> finished{0};
    std::thread worker;
};

}  // namespace

int main(int argc, char** argv) {
    const long megabytes = argc > 1 ? atol(argv[1]) : 100;
    const int requests = argc > 2 ? atoi(argv[2]) : 1000;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    FaultServer server;
    if (!server.ok()) {
        fprintf(stderr, "server: %s\n", server.error().c_str());
        return 1;
    }
    TempDir work;
    FileUtils::shared().setWorkDirectory(work.path());
    Runner runner(work.path());

    // ---- one large body ----
    const std::string big = server.url("/big?size=" + std::to_string(megabytes * 1000000));
    std::vector<double> stack, tool;
    for (int round = 0; round < kRounds; ++round) {
        Steady::time_point start = Steady::now();
        int status = runner.get(big);
        stack.push_back(double(megabytes) / secondsSince(start));
        if (status != 200)
            fprintf(stderr, "large body: status %d\n", status);
        removeFile(work / UrlCacheKey(Url(big)).full);
        start = Steady::now();
        velmo::test::runProgram({"curl", "-s", "-o", work / "cli.bin", big});
        tool.push_back(double(megabytes) / secondsSince(start));
        removeFile(work / "cli.bin");
    }
    printf("%ld MB body: stack %.0f MB/s, curl tool %.0f MB/s, ratio %.2f (target >= 0.9)\n", megabytes, median(stack),
           median(tool), median(stack) / median(tool));

    // ---- small GETs ----
    RequestRate uncached, bareUncached, floorUncached, revalidated, bareRevalidated, floorRevalidated;
    for (int round = 0; round < kRounds; ++round) {
        // A round's resources lie in one folder, as a game's images and scripts share theirs: the
        // cache makes the folder once, with the first. No query either: a query keys its body
        // inside a folder of the path's own (".../name#/query"), one more folder per resource.
        // So the bodies have the server's default size, 1000 bytes.
        std::vector<std::string> urls;
        for (int i = 0; i < requests; ++i)
            urls.push_back(server.url("/res/r" + std::to_string(round) + "/" + std::to_string(i)));
        bareUncached.measure(requests, [&] { bareLoop(urls, ""); });
        {
            HandOffLoop floor("");
            floorUncached.measure(requests, [&] {
                for (const std::string& url : urls)
                    floor.get(url);
            });
        }
        uncached.measure(requests, [&] {
            for (const std::string& url : urls)
                runner.get(url);
        });

        const std::string same = server.url("/res/same");
        std::vector<std::string> repeated(size_t(requests), same);
        runner.get(same);  // cached, with its ETag
        bareRevalidated.measure(requests, [&] { bareLoop(repeated, "\"same-v1\""); });
        {
            HandOffLoop floor("\"same-v1\"");
            floorRevalidated.measure(requests, [&] {
                for (const std::string& url : repeated)
                    floor.get(url);
            });
        }
        int notModified = 0;
        revalidated.measure(requests, [&] {
            for (const std::string& url : repeated)
                notModified += runner.get(url) == 304;
        });
        if (notModified != requests)
            fprintf(stderr, "revalidation: %d of %d were 304\n", notModified, requests);
    }
    printRates(requests, "uncached", uncached, bareUncached, floorUncached);
    printRates(requests, "revalidated", revalidated, bareRevalidated, floorRevalidated);

    // ---- fresh entries ----
    HttpCache cache;
    ResourceLocator locator(2, cache);
    locator.setGameUrl("http://bench/g/index.html");
    const std::string side = "Cache-Control: max-age=3600\r\nETag: \"e\"\r\nContent-Type: image/png\r\n"
                             "Velmo-Response-Time: " + std::to_string(time(nullptr)) + "\r\nVelmo-Save-Time: " +
                             std::to_string(time(nullptr)) + "\r\n";
    std::vector<double> micros;
    for (int i = 0; i < requests; ++i) {
        std::string url = "http://bench/g/res/" + std::to_string(i) + ".png?v=1";
        std::string body = work / UrlCacheKey(Url(url)).full;
        createParentDirectories(body);
        writeFileBytes(body, "png", 3);
        writeFileBytes(HttpCache::sideFilePath(body), side.data(), side.size());
        ResourceLocation location;
        Steady::time_point start = Steady::now();
        locator.locate(url, &location, nullptr);
        micros.push_back(secondsSince(start) * 1e6);
        if (location.kind != ResourceLocation::kCached)
            fprintf(stderr, "fresh entry not found: %s\n", url.c_str());
    }
    std::sort(micros.begin(), micros.end());
    printf("fresh-entry lookup: median %.1f us, p99 %.1f us\n", micros[micros.size() / 2],
           micros[micros.size() * 99 / 100]);
    FileUtils::shared().reset();
    return 0;
}
