#pragma once
// The software rasteriser's worker threads. Mesa's llvmpipe starts one worker per CPU of the
// process's affinity mask when it loads; it does not see a container's CPU quota, which can let
// the process run on fewer cores than its mask names. The count is set before the driver loads,
// through LP_NUM_THREADS; a value already in the environment stays.

#include <string>
#include <string_view>

namespace velmo::platform {

// llvmpipe's own ceiling on its workers.
constexpr int kMaxRasterThreads = 16;

// Cores the process may use: the CPUs of its affinity mask, fewer when its cgroup's CPU quota
// allows less (rounded up); at least 1.
int usableCores();

// The cores a cgroup "cpu.max" text allows (quota over period, rounded up); 0 for "max" or for
// text that is not a quota and a period.
int coresOfCpuMax(std::string_view text);

// A screen of fewer pixels than this gets at most kSmallScreenRasterThreads workers. On a
// phone-sized picture a worker a core costs a third of a core and more in hand-overs and waits,
// and gains no frames where the frame's fixed work is most of it; from about a million pixels (a
// phone's screen at two pixels a point, a 720p window) a worker a core holds the most frames a
// second.
constexpr long long kPixelsForRasterWorkers = 512 * 1024;
// Two, not none: drawing on the calling thread alone costs the least processor time a frame,
// but on a busy machine a process of one drawing thread gets one thread's share of the cores,
// and held half the frames a second that two workers did.
constexpr int kSmallScreenRasterThreads = 2;

// The workers for a screen of `pixels` where `cores` may be used: below kPixelsForRasterWorkers
// kSmallScreenRasterThreads (fewer with fewer cores), else one a core; at most kMaxRasterThreads.
int rasterThreadsForScreen(long long pixels, int cores);

// Sets LP_NUM_THREADS for the driver about to load: `wanted` workers (0 rasterises on the
// calling threads; above kMaxRasterThreads is that), or rasterThreadsForScreen(screenPixels,
// usableCores()) when `wanted` is negative. Call it before any thread reads the environment. The
// count set; -1 when the environment held a value, which stays.
int chooseRasterThreads(int wanted, long long screenPixels);

}  // namespace velmo::platform
