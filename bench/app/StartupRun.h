#pragma once
// What the start-up benchmarks share: one headless run of the program as a child process, timed
// from the fork until the runtime reports "running" (the shell's transcript line of "@onState"
// running, read from a pipe as it is written), with the processor time, the peak resident memory
// (VmHWM) and the anonymous resident memory (RssAnon) at that moment, and the whole run until exit;
// and the spans between the moments the program marks on its way (`--startup-marks`,
// platform/foundation/StartupMarks.h), on the same monotonic clock as the fork's time.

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
#include <map>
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

// The spans of a start, from the fork (ms): each the time between two marks the program wrote.
struct StartSpan {
    const char* label;
    const char* from;  // a mark's name, or "" for the fork
    const char* to;
};
inline constexpr StartSpan kStartSpans[] = {
    {"exec to main", "", "main"},
    {"main to engine", "main", "engine-ready"},
    {"built-in scripts", "engine-ready", "builtins-done"},
    {"to first GL", "builtins-done", "gl-asked"},
    {"GL wait", "gl-asked", "gl-ready"},
    {"to first frame", "gl-ready", "first-frame"},
    {"driver: main to loaded", "main", "driver-loaded"},
    {"driver: loaded to ready", "driver-loaded", "driver-ready"},
};

struct Figures {
    std::vector<double> toRunning, cpuAtRunning, peakAtRunning, anonAtRunning, toExit;
    std::map<std::string, std::vector<double>> spans;  // by StartSpan label
};

// Whether the program takes --startup-marks (its usage names it): a build from before it would
// refuse the argument. Asked once per program.
inline bool knowsStartupMarks(const std::string& program) {
    static std::map<std::string, bool> known;
    auto found = known.find(program);
    if (found != known.end())
        return found->second;
    std::string command = "'" + program + "' --help 2>/dev/null";
    FILE* usage = popen(command.c_str(), "r");
    bool knows = false;
    char line[512];
    while (usage && fgets(line, sizeof line, usage))
        knows = knows || strstr(line, "--startup-marks") != nullptr;
    if (usage)
        pclose(usage);
    return known[program] = knows;
}

// The marks file's "<name> <nanoseconds>" lines by name.
inline std::map<std::string, long long> readStartMarks(const std::string& path) {
    std::map<std::string, long long> marks;
    FILE* f = fopen(path.c_str(), "r");
    char name[64];
    long long nanos = 0;
    while (f && fscanf(f, "%63s %lld", name, &nanos) == 2)
        marks[name] = nanos;
    if (f)
        fclose(f);
    return marks;
}

// One headless run of `program` with `args` after "--headless", `home` as its home folder and
// its transcript into the pipe `fifo`; false (reported) when it fails. `keepShaderCache`: the
// environment's MESA_SHADER_CACHE_DIR stays (else the application's caches folder, in home).
inline bool runOnce(const std::string& program, const std::vector<std::string>& args, const std::string& home,
                    const std::string& fifo, Figures* figures, bool keepShaderCache = false) {
    const std::string marksPath = fifo + ".marks";
    std::remove(marksPath.c_str());
    const bool marking = knowsStartupMarks(program);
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
        if (marking)
            all.insert(all.end(), {"--startup-marks", marksPath});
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
        std::map<std::string, long long> marks = readStartMarks(marksPath);
        long long forked = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
        for (const StartSpan& span : kStartSpans) {
            auto from = marks.find(span.from);
            auto to = marks.find(span.to);
            long long begin = *span.from ? (from == marks.end() ? 0 : from->second) : forked;
            if (begin && to != marks.end())
                figures->spans[span.label].push_back(double(to->second - begin) / 1e6);
        }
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
    if (f.spans.empty())
        return;
    printf("  spans (medians, ms):");
    const char* separator = " ";
    for (const StartSpan& span : kStartSpans) {
        auto found = f.spans.find(span.label);
        if (found != f.spans.end()) {
            printf("%s%s %.1f", separator, span.label, median(found->second));
            separator = "; ";
        }
    }
    printf("\n");
}

}  // namespace velmo::bench
