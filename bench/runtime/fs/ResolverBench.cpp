// The script file system's resolver beside plain open(): 10,000 opens (and closes) of the same
// files four folders deep, through openat2 beneath the root's held handle, through the per-component openat
// walk the resolver falls back to on kernels without openat2, and through open() of the full
// path, interleaved round by round in one run. Prints the median and fastest round of each and
// the ratios of the medians to open().
//
//   ./build/bench/runtime/fs/bench_fs_resolver [rounds]

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/fs/RootedFiles.h"

using namespace velmo;

namespace {

constexpr int kOpens = 10000;
constexpr int kFiles = 100;

using Clock = std::chrono::steady_clock;

template <class Open>
double timeOpens(const Open& open) {
    auto start = Clock::now();
    for (int i = 0; i < kOpens; ++i) {
        int fd = open(i % kFiles);
        if (fd < 0) {
            perror("open");
            exit(1);
        }
        close(fd);
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 1000.0;
}

struct Side {
    const char* name;
    std::vector<double> ms;
    double median() {
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    }
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? atoi(argv[1]) : 9;
    char tmpl[] = "/tmp/velmo-fs-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const std::string root = std::string(tmpl) + "/user/";
    std::shared_ptr<const RootHandle> handle;
    std::vector<RootedPath> rootedPaths;
    std::vector<std::string> fullPaths;
    for (int i = 0; i < kFiles; ++i) {
        std::string relative = "save/level" + std::to_string(i % 4) + "/slot/file" + std::to_string(i) + ".json";
        std::filesystem::create_directories(std::filesystem::path(root + relative).parent_path());
        FILE* f = fopen((root + relative).c_str(), "w");
        fputs("{}", f);
        fclose(f);
        if (!handle)
            handle = RootHandle::open(root);
        rootedPaths.push_back(RootedPath{root, {"save", "level" + std::to_string(i % 4), "slot", "file" + std::to_string(i) + ".json"}, handle});
        fullPaths.push_back(root + relative);
    }
    printf("openat2 available: %s\n", rooted::kernelHasOpenat2() ? "yes" : "no");
    Side openat2Side{"openat2 beneath the root", {}};
    Side walkSide{"per-component openat walk", {}};
    Side plainSide{"plain open() of the full path", {}};
    for (int r = 0; r < rounds; ++r) {
        plainSide.ms.push_back(timeOpens([&](int i) { return ::open(fullPaths[i].c_str(), O_RDONLY | O_CLOEXEC); }));
        rooted::setWalk(rooted::Walk::Auto);
        openat2Side.ms.push_back(timeOpens([&](int i) { return rooted::open(rootedPaths[i], O_RDONLY); }));
        rooted::setWalk(rooted::Walk::PerComponent);
        walkSide.ms.push_back(timeOpens([&](int i) { return rooted::open(rootedPaths[i], O_RDONLY); }));
    }
    double plain = plainSide.median();
    printf("%d opens of %d files 4 folders deep, %d rounds (ms: median, fastest; ratio to open())\n", kOpens, kFiles, rounds);
    for (Side* side : {&plainSide, &openat2Side, &walkSide}) {
        double median = side->median();
        printf("  %-32s %8.2f %8.2f   %.2fx\n", side->name, median, side->ms.front(), median / plain);
    }
    std::filesystem::remove_all(tmpl);
    return 0;
}
