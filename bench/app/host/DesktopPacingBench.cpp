// The sample game on the SDK's login window in a desktop window, on an X server of the bench's own
// (Xvfb, where presenting returns at once): frames a second and processor use (all threads, in %
// of one core) from the moment the login window asks for its first login until the run's last
// frame. Paced is the program as a user runs it (the real clock, the display link at the
// display's rate); the baseline, measured in the same run, is the same program on the stepped
// clock, whose frames follow each other as fast as they are drawn, as every window's did before
// the pacing. Each figure is the median of the runs; the ratio is paced over unpaced processor use
// (direction: one frame a display period, nothing more).
//
// Usage: desktop_pacing_bench <velmo> [seconds (4)] [runs (3)] [other velmo]
// With another program (the previous build's) its runs are taken in turn with this one's, so the
// machine's load weighs on both alike. Check `uptime` before trusting a figure.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../StartupRun.h"
#include "ChildProgram.h"
#include "OwnDisplay.h"

using namespace velmo::bench;

namespace {

struct Rates {
    std::vector<double> framesPerSecond, processorPercent;
};

// One run of `program` in `display` for the sample on the login window, `frames` frames in all;
// false (reported) when it fails. The transcript comes through a pipe, read as it is written.
bool runOnce(const std::string& program, const std::string& display, int port, bool paced, int frames,
             const std::string& folder, Rates& rates) {
    std::string fifo = folder + "/transcript.fifo";
    unlink(fifo.c_str());
    if (mkfifo(fifo.c_str(), 0600) != 0)
        return false;
    std::string root = VELMO_SOURCE_ROOT;
    std::vector<std::string> args = {program, "--desktop", "--game", root + "/examples/sample", "--option",
                                     "sample.sdk=1", "--setting", "aggregation.client=channel", "--setting",
                                     "sdk.baseUrl=http://127.0.0.1:" + std::to_string(port) + "/", "--transcript",
                                     fifo, "--frames", std::to_string(frames)};
    if (!paced)
        args.push_back("--stepped-clock");
    pid_t child = fork();
    if (child == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("VELMO_HOME", (folder + "/home").c_str(), 1);
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    FILE* transcript = fopen(fifo.c_str(), "r");
    StartClock::time_point asked{};
    double cpuAsked = 0;
    int frameAsked = -1;
    char line[8192];
    while (transcript && fgets(line, sizeof line, transcript)) {
        if (frameAsked < 0 && strstr(line, "\"@onClickLogin\"")) {
            asked = StartClock::now();
            cpuAsked = processorMillis(child);
            const char* at = strstr(line, "\"frame\":");
            frameAsked = at ? atoi(at + 8) : -1;
        }
    }
    if (transcript)
        fclose(transcript);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    double millis = millisSince(asked);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || frameAsked < 0) {
        fprintf(stderr, "%s failed (status %d%s)\n", program.c_str(), status,
                frameAsked < 0 ? ", no login window" : "");
        return false;
    }
    double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    rates.framesPerSecond.push_back(double(frames - frameAsked) * 1e3 / millis);
    rates.processorPercent.push_back((cpu - cpuAsked) * 100 / millis);
    return true;
}

void print(const char* label, const Rates& paced, const Rates& unpaced) {
    double ratio = median(unpaced.processorPercent) > 0
                       ? median(paced.processorPercent) / median(unpaced.processorPercent)
                       : 0;
    printf("%s: paced %.1f frames/s, %.0f %% of a core (%.1f ms a frame); unpaced %.1f frames/s, %.0f %% "
           "(%.1f ms a frame); processor paced/unpaced %.2f\n",
           label, median(paced.framesPerSecond), median(paced.processorPercent),
           median(paced.processorPercent) * 10 / median(paced.framesPerSecond), median(unpaced.framesPerSecond),
           median(unpaced.processorPercent), median(unpaced.processorPercent) * 10 / median(unpaced.framesPerSecond),
           ratio);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s <velmo> [seconds] [runs] [other velmo]\n", argv[0]);
        return 2;
    }
    std::string program = argv[1];
    double seconds = argc > 2 ? atof(argv[2]) : 4;
    int runs = argc > 3 ? atoi(argv[3]) : 3;
    std::string other = argc > 4 ? argv[4] : "";
    velmo::test::OwnXServer x("640x800x24");
    if (x.display.empty()) {
        fprintf(stderr, "no Xvfb here\n");
        return 2;
    }
    std::string root = VELMO_SOURCE_ROOT;
    velmo::test::ChildProgram server({"python3", root + "/tests/sdk/server/sdk_server.py", "--port", "0", "--settings",
                                      root + "/app/bundle/settings.json", "--replies",
                                      root + "/examples/sample/sdk-replies.json", "--exit-on-stdin-close"});
    std::string listening = server.started() ? server.readLine() : std::string();
    int port = listening.rfind("listening 127.0.0.1:", 0) == 0 ? atoi(listening.c_str() + 20) : 0;
    if (port <= 0) {
        fprintf(stderr, "the SDK server did not start\n");
        return 2;
    }
    char folderTemplate[] = "/tmp/velmo-pacing-XXXXXX";
    std::string folder = mkdtemp(folderTemplate);
    // The login window comes within a few dozen frames; the frames after it fill `seconds` at 60.
    int frames = 60 + int(seconds * 60);
    Rates paced, unpaced, otherPaced, otherUnpaced;
    bool ok = true;
    for (int run = 0; run < runs && ok; ++run) {
        ok = runOnce(program, x.display, port, true, frames, folder, paced) &&
             runOnce(program, x.display, port, false, frames, folder, unpaced);
        if (ok && !other.empty())
            ok = runOnce(other, x.display, port, true, frames, folder, otherPaced) &&
                 runOnce(other, x.display, port, false, frames, folder, otherUnpaced);
    }
    std::string remove = "rm -rf '" + folder + "'";
    if (system(remove.c_str()) != 0)
        fprintf(stderr, "%s was left\n", folder.c_str());
    if (!ok)
        return 1;
    printf("%d runs, %d frames each\n", runs, frames);
    print(program.c_str(), paced, unpaced);
    if (!other.empty())
        print(other.c_str(), otherPaced, otherUnpaced);
    return 0;
}
