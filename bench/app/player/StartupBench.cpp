// Start-up of the program on a game folder, headless: the wall time from the process's start (the
// fork) until the runtime reports "running" (the shell's transcript line of "@onState" running,
// read from a pipe as it is written), the peak resident memory until then (VmHWM) and the
// anonymous part of the resident memory at that moment (RssAnon) and the processor time spent by
// then (all threads; a loaded machine stretches the wall time far more than this); also the whole run until exit
// after its first frames. Each figure is the median of the runs, with a cold shader cache (a fresh
// home folder each run, so the driver compiles every shader) and a warm one (a home folder kept
// between runs, primed by one unmeasured run).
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

// Exec to "running" of the sample game, warm, that the program is held to.
constexpr double kTargetMillis = 150;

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
    bool ok = true;
    for (size_t p = 0; p < programs.size() && ok; ++p) {
        warmHomes.push_back(scratch + "/warm" + std::to_string(p));
        ok = runOnce(programs[p], gameArgs, warmHomes[p], fifo, nullptr);  // fills the cache
    }
    for (int i = 0; i < runs && ok; ++i) {
        for (size_t p = 0; p < programs.size() && ok; ++p) {
            std::string coldHome = scratch + "/cold";
            std::filesystem::remove_all(coldHome);
            ok = runOnce(programs[p], gameArgs, coldHome, fifo, &cold[p]) &&
                 runOnce(programs[p], gameArgs, warmHomes[p], fifo, &warm[p]);
        }
    }
    std::filesystem::remove_all(scratch);
    if (!ok)
        return 1;
    for (size_t p = 0; p < programs.size(); ++p) {
        printFigures(programs[p] + ", cold shader cache", cold[p]);
        printFigures(programs[p] + ", warm shader cache", warm[p]);
    }
    // What the start is judged by: the warm median against the target, and, beside another
    // build, the ratio of the medians (below 1: this build starts sooner).
    double warmMedian = median(warm[0].toRunning);
    printf("target: under %.0f ms to \"running\" with a warm shader cache (8 cores, quiet machine): "
           "%.1f ms, %s\n",
           kTargetMillis, warmMedian, warmMedian < kTargetMillis ? "met" : "not met");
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
