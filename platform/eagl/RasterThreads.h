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

// The workers for `cores` usable cores: one a core, at least 1 and at most kMaxRasterThreads,
// whatever the screen's size. A heavy page is shaded on the workers, in the driver's generated
// code, at any size: with a worker a core against two on 8 cores, the bunnymark's pages held
// 1.8 times the sprites at 58 frames a second at 800 x 600 and a heavy WebGL page twice the
// frames. A frame that draws nothing costs the workers nothing (it is not presented, so not
// rasterised, and the workers sleep until drawing is handed to them); what a worker costs is paid
// by each frame that draws, whose hand-over wakes every worker and waits for all of them: the
// sample game at 375 x 667 took 7.2 ms of processor time a frame with eight workers where it took
// 5.7 with two (desktop_pacing_bench, load 6).
int rasterThreadsForCores(int cores);

// Sets LP_NUM_THREADS for the driver about to load: `wanted` workers (0 rasterises on the calling
// threads; above kMaxRasterThreads is that), or rasterThreadsForCores(usableCores()) when `wanted`
// is negative. Call it before any thread reads the environment. The count set; -1 when the
// environment held a value, which stays.
int chooseRasterThreads(int wanted);

}  // namespace velmo::platform
