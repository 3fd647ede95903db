// Start-up of the program on the sample game, headless: wall time from the process's start until
// it exits after its first frame (the frame that sends "@onState" running, so an upper bound of
// the time to "running" that includes the teardown), and the peak resident memory, as the median
// of several runs. Usage: player_startup_bench <velmo> <game folder> [runs]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <velmo> <game folder> [runs]\n", argv[0]);
        return 2;
    }
    int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 9;
    std::string transcript = "/tmp/velmo-startup-bench-" + std::to_string(getpid()) + ".jsonl";
    std::vector<double> millis, mib;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        pid_t child = fork();
        if (child == 0) {
            freopen("/dev/null", "w", stderr);
            execl(argv[1], argv[1], "--headless", "--game", argv[2], "--frames", "1",
                  "--transcript", transcript.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage {};
        wait4(child, &status, 0, &usage);
        auto end = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "run %d failed (status %d)\n", i, status);
            return 1;
        }
        FILE* f = fopen(transcript.c_str(), "r");
        char line[512] = {0};
        bool running = false;
        while (f && fgets(line, sizeof line, f))
            running = running || strstr(line, "running") != nullptr;
        if (f)
            fclose(f);
        if (!running) {
            fprintf(stderr, "run %d never reached running\n", i);
            return 1;
        }
        millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        mib.push_back(double(usage.ru_maxrss) / 1024.0);  // kilobytes on Linux
    }
    remove(transcript.c_str());
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    printf("start to running (process start to exit after frame 1): median %.1f ms of %d runs\n",
           median(millis), runs);
    printf("peak resident memory: median %.1f MiB\n", median(mib));
    return 0;
}
