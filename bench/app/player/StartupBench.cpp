// Start-up of the program on a game folder, headless: the wall time from the process's start (the
// fork) until the runtime reports "running" (the shell's transcript line of "@onState" running,
// read from a pipe as it is written), the peak resident memory until then (VmHWM) and the
// anonymous part of the resident memory at that moment (RssAnon) and the processor time spent by
// then (all threads; a loaded machine stretches the wall time far more than this); also the whole run until exit
// after its first frames. Each figure is the median of the runs, with a cold shader cache (a fresh
// home folder each run, so the driver compiles every shader) and a warm one (a home folder kept
// between runs, primed by one unmeasured run).
//
// The floor: gl_floor (built beside this bench) does the least GL work a start can, as a whole
// process with its own warm shader cache; it runs in turn with the program, run for run, and each
// round prints the program's warm time to "running" and peak resident memory over the floor's.
//
// Usage: player_startup_bench <velmo> <game folder> [runs] [other velmo]
// With another program (the previous build's, built beside this one), the two run interleaved,
// run for run, so that the machine's load weighs on both alike: compare them, not the absolute
// figures of a shared machine. Check `uptime` before trusting a figure.

#include <filesystem>
#include <string>
#include <vector>

#include "../StartupRun.h"

using namespace velmo::bench;

// What the program is held to against the floor, warm: time to "running" and peak resident.
constexpr double kTargetTimeRatio = 1.2;
constexpr double kTargetPeakRatio = 1.5;

namespace {

// One whole run of the floor with `cacheDir` as its shader cache: its wall time from the fork to
// its exit, its processor time (all threads, ms) and its peak resident memory (MiB); false
// (reported) when it fails.
bool runFloor(const std::string& cacheDir, double* millis, double* processor, double* peakMiB) {
    StartClock::time_point start = StartClock::now();
    pid_t child = fork();
    if (child == 0) {
        setenv("MESA_SHADER_CACHE_DIR", cacheDir.c_str(), 1);
        unsetenv("DISPLAY");
        execl(VELMO_GL_FLOOR, VELMO_GL_FLOOR, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    double elapsed = millisSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed (status %d)\n", VELMO_GL_FLOOR, status);
        return false;
    }
    if (millis)
        *millis = elapsed;
    if (peakMiB)
        *peakMiB = double(usage.ru_maxrss) / 1024.0;
    if (processor)
        *processor = (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <velmo> <game folder> [runs] [other velmo]\n", argv[0]);
        return 2;
    }
    std::string game = argv[2];
    const std::vector<std::string> gameArgs = {"--game", game, "--frames", "2"};
    int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 11;
    std::vector<std::string> programs = {argv[1]};
    if (argc > 4)
        programs.push_back(argv[4]);

    std::string scratch = "/tmp/velmo-startup-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(scratch);
    std::string fifo = scratch + "/transcript.jsonl";
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        perror("mkfifo");
        return 1;
    }
    std::vector<Figures> cold(programs.size()), warm(programs.size());
    std::vector<std::string> warmHomes;
    std::vector<double> floorMillis, floorProcessor, floorPeak, timeRatios, peakRatios;
    std::string floorCache = scratch + "/floor-cache";
    bool ok = runFloor(floorCache, nullptr, nullptr, nullptr);  // fills the floor's cache
    for (size_t p = 0; p < programs.size() && ok; ++p) {
        warmHomes.push_back(scratch + "/warm" + std::to_string(p));
        ok = runOnce(programs[p], gameArgs, warmHomes[p], fifo, nullptr);  // fills the cache
    }
    for (int i = 0; i < runs && ok; ++i) {
        double millis = 0, processor = 0, peak = 0;
        ok = runFloor(floorCache, &millis, &processor, &peak);
        floorMillis.push_back(millis);
        floorProcessor.push_back(processor);
        floorPeak.push_back(peak);
        for (size_t p = 0; p < programs.size() && ok; ++p) {
            std::string coldHome = scratch + "/cold";
            std::filesystem::remove_all(coldHome);
            ok = runOnce(programs[p], gameArgs, coldHome, fifo, &cold[p]) &&
                 runOnce(programs[p], gameArgs, warmHomes[p], fifo, &warm[p]);
        }
        if (!ok)
            break;
        timeRatios.push_back(warm[0].toRunning.back() / millis);
        peakRatios.push_back(warm[0].peakAtRunning.back() / peak);
        printf("round %d: warm to \"running\" %.1f ms, floor %.1f ms: %.2fx; peak resident %.1f MiB, "
               "floor %.1f MiB: %.2fx\n",
               i + 1, warm[0].toRunning.back(), millis, timeRatios.back(), warm[0].peakAtRunning.back(), peak,
               peakRatios.back());
        fflush(stdout);  // before the next fork: a child's freopen would write the buffer again
    }
    std::filesystem::remove_all(scratch);
    if (!ok)
        return 1;
    for (size_t p = 0; p < programs.size(); ++p) {
        printFigures(programs[p] + ", cold shader cache", cold[p]);
        printFigures(programs[p] + ", warm shader cache", warm[p]);
    }
    // What the start is judged by: the rounds' medians against the floor and, beside another
    // build, the ratio of the medians (below 1: this build starts sooner).
    double warmMedian = median(warm[0].toRunning);
    double timeRatio = median(timeRatios), peakRatio = median(peakRatios);
    printf("floor (%s): whole process median %.1f ms of %zu runs (min %.1f, max %.1f), processor %.0f ms; peak "
           "resident %.1f MiB\n",
           VELMO_GL_FLOOR, median(floorMillis), floorMillis.size(),
           *std::min_element(floorMillis.begin(), floorMillis.end()),
           *std::max_element(floorMillis.begin(), floorMillis.end()), median(floorProcessor), median(floorPeak));
    printf("target: warm to \"running\" at most %.1fx the floor: median of rounds %.2fx, %s; peak resident at "
           "most %.1fx the floor's: %.2fx, %s\n",
           kTargetTimeRatio, timeRatio, timeRatio <= kTargetTimeRatio ? "met" : "not met", kTargetPeakRatio,
           peakRatio, peakRatio <= kTargetPeakRatio ? "met" : "not met");
    if (programs.size() > 1) {
        printf("ratio %s / %s, medians to \"running\": warm %.2f, cold %.2f; processor warm %.2f, "
               "cold %.2f; peak resident %.2f, anonymous %.2f (warm)\n",
               programs[0].c_str(), programs[1].c_str(), warmMedian / median(warm[1].toRunning),
               median(cold[0].toRunning) / median(cold[1].toRunning),
               median(warm[0].cpuAtRunning) / median(warm[1].cpuAtRunning),
               median(cold[0].cpuAtRunning) / median(cold[1].cpuAtRunning),
               median(warm[0].peakAtRunning) / median(warm[1].peakAtRunning),
               median(warm[0].anonAtRunning) / median(warm[1].anonAtRunning));
    }
    return 0;
}
