// What a large reply costs the game to hold: a page (replyPeak.bench.js, mode 2) fetches one JSON
// reply from the loopback server and reads it one way, as an XMLHttpRequest's text, the
// JSON.parse of that text or its ArrayBuffer, or as wx.request's text, JSON or ArrayBuffer; the
// reply comes plain and gzip-coded (a few hundred kilobytes that inflate to the body). One
// process a case, each with a fresh home folder; its peak resident memory and processor time
// (all threads) are taken from wait4 when it exits.
//
// The baseline, measured in the same run: the same case with a 1 MiB body, the process's own
// floor. Each line prints the peak over the body's size, and the peak above the floor over the
// body's size (what holding the reply costs). Targets: a peak of at most 2.5 times the body for
// text and JSON, 1.5 times for an ArrayBuffer (the floor alone is some 0.65 times a 250 MiB
// body). docs/LIMITS.md derives the default reply bound from these figures.
//
// Usage: reply_peak_bench <velmo> [body MiB, default 250] [case ...]
// The run lifts the reply bound (responseSizeLimitMiB) to the body's size.
// The cases run one at a time (a 250 MiB case peaks near a gigabyte); check `uptime` first.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/FaultServer.h"

namespace {

struct Run {
    bool ok = false;
    double peakMiB = 0;
    double processorSeconds = 0;
};

constexpr const char* kCases[] = {"xhr-text", "xhr-json", "xhr-arraybuffer", "wx-text", "wx-json", "wx-arraybuffer"};

Run runCase(const std::string& velmo, int port, const std::string& kind, const std::string& path, size_t size,
            const std::string& home) {
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    std::vector<std::string> args = {
        velmo, "--headless", "--mode", "2",
        "--option", "test.httpPort=" + std::to_string(port),
        "--option", "bench.case=" + kind,
        "--option", "bench.path=" + path,
        "--option", "bench.size=" + std::to_string(size),
        // Any size may be measured, the default bound's and past it.
        "--option", "responseSizeLimitMiB=" + std::to_string((size >> 20) + 1),
        "--js-test", std::string(VELMO_SOURCE_DIR) + "/tests/runtime/engine/builtin/lib/testing.js",
        "--js-test", std::string(VELMO_SOURCE_DIR) + "/bench/runtime/net/replyPeak.bench.js",
    };
    pid_t child = fork();
    if (child == 0) {
        setenv("VELMO_HOME", home.c_str(), 1);
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
        unsetenv("DISPLAY");
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(126);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run run;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.processorSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s <velmo> [body MiB] [case ...]\n", argv[0]);
        return 2;
    }
    std::string velmo = argv[1];
    size_t mib = argc > 2 ? size_t(std::max(1, atoi(argv[2]))) : 250;
    std::vector<std::string> cases;
    for (int i = 3; i < argc; ++i)
        cases.push_back(argv[i]);
    if (cases.empty())
        cases.assign(std::begin(kCases), std::end(kCases));

    velmo::test::FaultServer server;
    if (!server.ok()) {
        fprintf(stderr, "the loopback server did not start: %s\n", server.error().c_str());
        return 1;
    }
    std::string home = "/tmp/velmo-reply-peak-" + std::to_string(getpid());
    size_t size = mib << 20;
    size_t floorSize = size_t(1) << 20;
    printf("%-16s %-5s %9s %9s %9s %8s %8s\n", "case", "gzip", "peak MiB", "floor", "cpu s", "peak/B", "added/B");
    fflush(stdout);  // before the first fork, which would copy what is buffered
    int failures = 0;
    for (const char* coded : {"0", "1"}) {
        auto pathOf = [&](size_t n) { return "/json?size=" + std::to_string(n) + "&gzip=" + coded; };
        // The server makes each body once; asked here, its making is not measured.
        velmo::test::rawHttpRequest(server.httpPort(), "HEAD", pathOf(size));
        velmo::test::rawHttpRequest(server.httpPort(), "HEAD", pathOf(floorSize));
        for (const std::string& kind : cases) {
            Run floor = runCase(velmo, server.httpPort(), kind, pathOf(floorSize), floorSize, home);
            Run big = runCase(velmo, server.httpPort(), kind, pathOf(size), size, home);
            if (!floor.ok || !big.ok) {
                printf("%-16s %-5s failed (floor %s, body %s)\n", kind.c_str(), coded, floor.ok ? "ok" : "failed",
                       big.ok ? "ok" : "failed");
                ++failures;
                continue;
            }
            printf("%-16s %-5s %9.0f %9.0f %9.2f %8.2f %8.2f\n", kind.c_str(), coded, big.peakMiB, floor.peakMiB,
                   big.processorSeconds, big.peakMiB / double(mib), (big.peakMiB - floor.peakMiB) / double(mib));
            fflush(stdout);
        }
    }
    std::filesystem::remove_all(home);
    return failures == 0 ? 0 : 1;
}
