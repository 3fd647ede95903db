#pragma once
// The two clocks the benchmark programs report: the calling thread's processor time (what the
// main thread spends) and the wall clock (what a frame takes, GL's own threads included), both in
// milliseconds.

#include <time.h>

namespace velmo::bench {

inline double threadMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double wallMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace velmo::bench
