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
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A "<name>: <n> kB" line of the process's status, in MiB; 0 when it cannot be read.
double statusMiB(pid_t pid, const char* name) {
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
double processorMillis(pid_t pid) {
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Figures {
    std::vector<double> toRunning, cpuAtRunning, peakAtRunning, anonAtRunning, toExit;
};

// One run of `program` with `home` as its home folder; false (reported) when it fails.
bool runOnce(const std::string& program, const std::string& game, const std::string& home,
             const std::string& fifo, Figures* figures) {
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        setenv("VELMO_HOME", home.c_str(), 1);
        unsetenv("MESA_SHADER_CACHE_DIR");  // the application's caches folder, inside home
        unsetenv("DISPLAY");
        execl(program.c_str(), program.c_str(), "--headless", "--game", game.c_str(), "--frames", "2",
              "--transcript", fifo.c_str(), static_cast<char*>(nullptr));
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

void print(const std::string& program, const char* cache, const Figures& f) {
    printf("%s, %s shader cache: to \"running\" median %.1f ms of %zu runs (min %.1f, max %.1f), "
           "processor %.0f ms; peak resident %.1f MiB, anonymous %.1f MiB at \"running\"; "
           "whole run %.1f ms\n",
           program.c_str(), cache, median(f.toRunning), f.toRunning.size(),
           *std::min_element(f.toRunning.begin(), f.toRunning.end()),
           *std::max_element(f.toRunning.begin(), f.toRunning.end()), median(f.cpuAtRunning),
           median(f.peakAtRunning), median(f.anonAtRunning), median(f.toExit));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <velmo> <game folder> [runs] [other velmo]\n", argv[0]);
        return 2;
    }
    std::string game = argv[2];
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
        ok = runOnce(programs[p], game, warmHomes[p], fifo, nullptr);  // fills the cache
    }
    for (int i = 0; i < runs && ok; ++i) {
        for (size_t p = 0; p < programs.size() && ok; ++p) {
            std::string coldHome = scratch + "/cold";
            std::filesystem::remove_all(coldHome);
            ok = runOnce(programs[p], game, coldHome, fifo, &cold[p]) &&
                 runOnce(programs[p], game, warmHomes[p], fifo, &warm[p]);
        }
    }
    std::filesystem::remove_all(scratch);
    if (!ok)
        return 1;
    for (size_t p = 0; p < programs.size(); ++p) {
        print(programs[p], "cold", cold[p]);
        print(programs[p], "warm", warm[p]);
    }
    return 0;
}
