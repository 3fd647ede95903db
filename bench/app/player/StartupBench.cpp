// Start-up of the program on the sample game, headless: the wall time from the process's start
// (the fork) until the runtime reports "running" (the shell's transcript line of "@onState"
// running, read from a pipe as it is written), and the peak resident memory until then (VmHWM
// read at that moment); also the whole run until exit after its first frames, for comparison. The
// median of several runs. Usage: player_startup_bench <velmo> <game folder> [runs]
//
// The machine is shared: check `uptime` before trusting a figure.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's peak resident memory so far, in MiB; 0 when it cannot be read.
double peakResidentMiB(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = fopen(path.c_str(), "r");
    double mib = 0;
    char line[256];
    while (f && fgets(line, sizeof line, f)) {
        long kb = 0;
        if (sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            mib = double(kb) / 1024.0;
    }
    if (f)
        fclose(f);
    return mib;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <velmo> <game folder> [runs]\n", argv[0]);
        return 2;
    }
    int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 9;
    std::string fifo = "/tmp/velmo-startup-bench-" + std::to_string(getpid()) + ".jsonl";
    unlink(fifo.c_str());
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        perror("mkfifo");
        return 1;
    }
    std::vector<double> toRunning, peakAtRunning, toExit, peakWhole;
    for (int i = 0; i < runs; ++i) {
        Clock::time_point start = Clock::now();
        pid_t child = fork();
        if (child == 0) {
            freopen("/dev/null", "w", stderr);
            execl(argv[1], argv[1], "--headless", "--game", argv[2], "--frames", "2", "--transcript",
                  fifo.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The transcript is written line by line, each flushed as it happens.
        FILE* transcript = fopen(fifo.c_str(), "r");
        double running = -1, peak = 0;
        char line[4096];
        while (transcript && fgets(line, sizeof line, transcript)) {
            if (running < 0 && strstr(line, "\"@onState\"") && strstr(line, "running")) {
                running = millisSince(start);
                peak = peakResidentMiB(child);
            }
        }
        if (transcript)
            fclose(transcript);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        double exited = millisSince(start);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "run %d failed (status %d)\n", i, status);
            return 1;
        }
        if (running < 0) {
            fprintf(stderr, "run %d never reached running\n", i);
            return 1;
        }
        toRunning.push_back(running);
        peakAtRunning.push_back(peak);
        toExit.push_back(exited);
        peakWhole.push_back(double(usage.ru_maxrss) / 1024.0);  // kilobytes on Linux
    }
    unlink(fifo.c_str());
    printf("process start to \"running\": median %.1f ms of %d runs (min %.1f, max %.1f)\n",
           median(toRunning), runs, *std::min_element(toRunning.begin(), toRunning.end()),
           *std::max_element(toRunning.begin(), toRunning.end()));
    printf("peak resident memory until \"running\": median %.1f MiB\n", median(peakAtRunning));
    printf("whole run (2 frames, teardown, exit): median %.1f ms, peak %.1f MiB\n", median(toExit),
           median(peakWhole));
    return 0;
}
