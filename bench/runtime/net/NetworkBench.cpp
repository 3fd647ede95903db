// The network manager's local answers, in one run against the loopback server
// (tests/support/http_fault_server.py): a URL is fetched once into the cache, then asked for
// 1,000 times as a GET (answered from the fresh copy in a later pass of the main-thread list)
// and read back, beside reading the cached file directly the same number of times. Prints the
// microseconds per request of each and their ratio (the median of five rounds). The machine is
// shared: check `uptime` first.
// Usage: network_bench [requests]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FaultServer.h"
#include "TestTempDir.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Options.h"
#include "runtime/core/TaskPool.h"
#include "runtime/net/Network.h"

using namespace velmo;

namespace {

class CountingListener final : public IUrlRequestListener {
public:
    explicit CountingListener(std::string* path) : path(path) {}
    void onComplete(const std::string&, const std::string& file) override { *path = file; }
    void onError(const std::string&) override {}
    void onTimeout(const std::string&) override {}
    void onHeader(const std::string&, int) override {}

private:
    std::string* path;
};

// One GET to its outcome and the read of its file; false when it failed.
bool getAndRead(Network& network, const std::string& url) {
    std::string path;
    auto* info = new RequestInfo();
    info->url = url;
    network.requestAsync(std::unique_ptr<RequestInfo>(info), std::make_unique<CountingListener>(&path));
    for (int spin = 0; path.empty() && spin < 10000000; ++spin)
        TaskPool::runMainThreadTasks();
    return !path.empty() && !FileUtils::shared().readFileWithCharset(path, true, std::string()).isNull();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int requests = argc > 1 ? std::atoi(argv[1]) : 1000;
    test::FaultServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "no loopback server: %s\n", server.error().c_str());
        return 1;
    }
    test::TempDir work;
    TaskPool::init();
    FileUtils::shared().setWorkDirectory(work.path());
    Options::shared().set("Entry", server.url("/page/index.html"));
    Network network(0);
    network.init();
    const std::string url = server.url("/res/bench?size=20000&cc=max-age=3600");
    if (!getAndRead(network, url)) {
        std::fprintf(stderr, "the first download failed\n");
        return 1;
    }
    std::string path;
    ResourceLocation location;
    network.getLocator().locate(url, &location, nullptr);
    path = location.path;

    using Clock = std::chrono::steady_clock;
    std::vector<double> viaNetwork, direct;
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        for (int i = 0; i < requests; ++i)
            if (!getAndRead(network, url))
                return 1;
        viaNetwork.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / requests);
        start = Clock::now();
        for (int i = 0; i < requests; ++i)
            FileUtils::shared().readFileWithCharset(path, true, std::string());
        direct.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / requests);
    }
    double a = median(viaNetwork), b = median(direct);
    std::printf("%d cached GETs of a 20,000-byte file, request to read-back: %.1f us each\n", requests, a);
    std::printf("direct reads of the same file: %.1f us each; ratio %.2fx\n", b, a / b);
    network.stop();
    TaskPool::shutdown();
    return 0;
}
