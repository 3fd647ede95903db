#pragma once
// What the start-up benchmarks share: one headless run of the program as a child process, timed
// from the fork until the runtime reports "running" (the shell's transcript line of "@onState"
// running, read from a pipe as it is written), with the processor time, the peak resident memory
// (VmHWM) and the anonymous resident memory (RssAnon) at that moment, and the whole run until exit.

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

namespace velmo::bench {

using StartClock = std::chrono::steady_clock;

inline double millisSince(StartClock::time_point start) {
    return std::chrono::duration<double, std::milli>(StartClock::now() - start).count();
}

// A "<name>: <n> kB" line of the process's status, in MiB; 0 when it cannot be read.
inline double statusMiB(pid_t pid, const char* name) {
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = fopen(path.c_str(), "r");
    double mib = 0;
    char line[256];
    size_t length = strlen(name);
    while (f && fgets(line, sizeof line, f)) {
        long kb = 0;
        if (strncmp(line, name, length) == 0 && line[length] == ':' &&
            sscanf(line + length + 1, "%ld kB", &kb) == 1)
            mib = double(kb) / 1024.0;
    }
    if (f)
        fclose(f);
    return mib;
}

// The processor time the process has used so far (user and system, all threads), in ms.
inline double processorMillis(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = fopen(path.c_str(), "r");
    char text[1024] = {};
    size_t length = f ? fread(text, 1, sizeof text - 1, f) : 0;
    if (f)
        fclose(f);
    text[length] = 0;
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    const char* p = strrchr(text, ')');
    unsigned long user = 0, system = 0;
    if (!p || sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return 0;
    return double(user + system) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Figures {
    std::vector<double> toRunning, cpuAtRunning, peakAtRunning, anonAtRunning, toExit;
};

// One headless run of `program` with `args` after "--headless", `home` as its home folder and
// its transcript into the pipe `fifo`; false (reported) when it fails. `keepShaderCache`: the
// environment's MESA_SHADER_CACHE_DIR stays (else the application's caches folder, in home).
inline bool runOnce(const std::string& program, const std::vector<std::string>& args, const std::string& home,
                    const std::string& fifo, Figures* figures, bool keepShaderCache = false) {
    StartClock::time_point start = StartClock::now();
    pid_t child = fork();
    if (child == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        setenv("VELMO_HOME", home.c_str(), 1);
        if (!keepShaderCache)
            unsetenv("MESA_SHADER_CACHE_DIR");  // the application's caches folder, inside home
        unsetenv("DISPLAY");
        std::vector<std::string> all = {program, "--headless", "--transcript", fifo};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The transcript is written line by line, each flushed as it happens.
    FILE* transcript = fopen(fifo.c_str(), "r");
    double running = -1, cpu = 0, peak = 0, anon = 0;
    char line[4096];
    while (transcript && fgets(line, sizeof line, transcript)) {
        if (running < 0 && strstr(line, "\"@onState\"") && strstr(line, "running")) {
            running = millisSince(start);
            cpu = processorMillis(child);
            peak = statusMiB(child, "VmHWM");
            anon = statusMiB(child, "RssAnon");
        }
    }
    if (transcript)
        fclose(transcript);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    double exited = millisSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed (status %d)\n", program.c_str(), status);
        return false;
    }
    if (running < 0) {
        fprintf(stderr, "%s never reached running\n", program.c_str());
        return false;
    }
    if (figures) {
        figures->toRunning.push_back(running);
        figures->cpuAtRunning.push_back(cpu);
        figures->peakAtRunning.push_back(peak);
        figures->anonAtRunning.push_back(anon);
        figures->toExit.push_back(exited);
    }
    return true;
}

inline void printFigures(const std::string& label, const Figures& f) {
    printf("%s: to \"running\" median %.1f ms of %zu runs (min %.1f, max %.1f), "
           "processor %.0f ms; peak resident %.1f MiB, anonymous %.1f MiB at \"running\"; "
           "whole run %.1f ms\n",
           label.c_str(), median(f.toRunning), f.toRunning.size(),
           *std::min_element(f.toRunning.begin(), f.toRunning.end()),
           *std::max_element(f.toRunning.begin(), f.toRunning.end()), median(f.cpuAtRunning),
           median(f.peakAtRunning), median(f.anonAtRunning), median(f.toExit));
}

}  // namespace velmo::bench
