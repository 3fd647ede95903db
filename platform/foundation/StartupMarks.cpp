/*
 * Keeps one monotonic timestamp per startup mark in an array of atomics, where 0 means not yet
 * reached. markStartup writes a slot only once, the two lookups read it, and writeStartupMarks
 * writes out the reached marks by name in enum order.
 */
#include "platform/foundation/StartupMarks.h"

#include <time.h>

#include <atomic>
#include <cstdio>

namespace velmo::platform {

namespace {

constexpr int kMarkCount = int(StartupMark::Count);
std::atomic<int64_t> gMarks[kMarkCount];

constexpr const char* kMarkNames[kMarkCount] = {
    "main", "driver-loaded", "driver-ready", "engine-ready", "builtins-done", "gl-asked", "gl-ready", "first-frame",
};

}  // namespace

void markStartup(StartupMark mark) {
    int index = int(mark);
    // The relaxed load skips the clock read once a mark is set. The compare-exchange below keeps
    // the first value when two threads get past this check at once.
    if (index < 0 || index >= kMarkCount || gMarks[index].load(std::memory_order_relaxed) != 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t expected = 0;
    // Seconds times 10^9 plus the nanosecond part: 2 s and 500 ns give 2000000500.
    gMarks[index].compare_exchange_strong(expected, int64_t(now.tv_sec) * 1000000000 + now.tv_nsec);
}

int64_t startupMarkNanos(StartupMark mark) {
    int index = int(mark);
    return index >= 0 && index < kMarkCount ? gMarks[index].load() : 0;
}

const char* startupMarkName(StartupMark mark) {
    int index = int(mark);
    return index >= 0 && index < kMarkCount ? kMarkNames[index] : "";
}

bool writeStartupMarks(const std::string& path) {
    FILE* file = fopen(path.c_str(), "w");
    if (!file)
        return false;
    for (int i = 0; i < kMarkCount; ++i) {
        if (int64_t nanos = gMarks[i].load())
            fprintf(file, "%s %lld\n", kMarkNames[i], static_cast<long long>(nanos));
    }
    return fclose(file) == 0;
}

}  // namespace velmo::platform
