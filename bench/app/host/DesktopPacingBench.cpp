// The program in a desktop window, on an X server of the bench's own (Xvfb, where presenting
// returns at once), beside a bare GL window program of the same size (desktop_bare_window: a
// changed full-window picture uploaded, drawn, waited for and swapped at 60 Hz), runs taken in
// turn so the machine's load weighs on both alike. For the sample alone and the sample on the
// SDK's login window (and, with --heavy, a heavy WebGL page): frames a second and processor time
// a frame (all threads) over `seconds`, from a second after the game runs (the login window: after
// it asks for its first login) so that start-up costs stay out. Each figure is the median of the
// runs, printed with the load average when its runs began. The ratio is ours over the bare
// program's processor time a frame (direction: down; target 1.6x for the sample alone, 2.0x with
// the login window). The window's paced rate (the login window's line) is the display's 60 a
// second on an idle machine.
//
// Usage: desktop_pacing_bench <velmo> [seconds (4)] [runs (3)] [other velmo]
//        [--sizes 375x667,750x1334,1280x720] [--workers 0,1,2,4,8] [--heavy] [--unpaced]
// --workers adds runs with the option rasterThreads at each count beside the default; --unpaced
// adds the login window on the stepped clock (frames as fast as they are drawn). With another
// program (the previous build's) its runs are taken in turn with this one's. Pin the whole bench
// (taskset -c 0,1) for the two-core figures.

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../StartupRun.h"
#include "ChildProgram.h"
#include "OwnDisplay.h"

using namespace velmo::bench;

namespace {

struct WindowFigures {
    std::vector<double> framesPerSecond, millisAFrame, load;
};

double loadAverage() {
    double load = 0;
    if (FILE* f = fopen("/proc/loadavg", "r")) {
        if (fscanf(f, "%lf", &load) != 1)
            load = 0;
        fclose(f);
    }
    return load;
}

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The number of the last frame in a frame times file ("<frame> <seconds> ..." lines); 0 for none.
int lastFrame(const std::string& path) {
    std::string text = fileText(path);
    size_t end = text.rfind('\n');
    if (end == std::string::npos)
        return 0;
    size_t begin = text.rfind('\n', end - 1);
    return atoi(text.c_str() + (begin == std::string::npos || end == 0 ? 0 : begin + 1));
}

// Runs `args` in `display`; once `started` holds (polled) and a second more has gone, measures
// `seconds` of frames from the frame times file, then stops the program (SIGTERM). False, said,
// when the program ends before or never starts.
bool measure(std::vector<std::string> args, const std::string& display, const std::string& home,
             const std::string& times, const std::function<bool()>& started, double seconds, WindowFigures& out) {
    unlink(times.c_str());
    double load = loadAverage();
    pid_t child = fork();
    if (child == 0) {
        freopen("/dev/null", "w", stdout);
        freopen((home + ".log").c_str(), "w", stderr);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("VELMO_HOME", home.c_str(), 1);
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(args[0].c_str(), argv.data());
        _exit(127);
    }
    auto alive = [&] { return waitpid(child, nullptr, WNOHANG) == 0; };
    auto limit = StartClock::now() + std::chrono::seconds(120);
    bool ready = false;
    while (!ready && alive() && StartClock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ready = started();
    }
    bool ok = ready;
    if (ready) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        StartClock::time_point from = StartClock::now();
        double cpuFrom = processorMillis(child);
        int frameFrom = lastFrame(times);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        double millis = millisSince(from);
        double cpu = processorMillis(child) - cpuFrom;
        int frames = lastFrame(times) - frameFrom;
        ok = alive() && frames > 0;
        if (ok) {
            out.framesPerSecond.push_back(frames * 1e3 / millis);
            out.millisAFrame.push_back(cpu / frames);
            out.load.push_back(load);
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    if (!ok) {
        std::string said = fileText(home + ".log");
        size_t tail = said.size() > 600 ? said.size() - 600 : 0;
        fprintf(stderr, "%s failed (%s); its last words:\n%s\n", args[0].c_str(),
                ready ? "ended while measured" : "never started", said.c_str() + tail);
    }
    return ok;
}

enum class Scene { Alone, Login, Heavy };
const char* sceneName(Scene scene) {
    return scene == Scene::Alone ? "sample alone" : scene == Scene::Login ? "login window" : "heavy WebGL page";
}

struct Setup {
    std::string display, folder, root;
    int port = 0;
    double seconds = 4;
};

bool runVelmo(const std::string& program, const Setup& setup, Scene scene, const std::string& size, int workers,
              bool paced, WindowFigures& out) {
    std::string transcript = setup.folder + "/transcript.jsonl", times = setup.folder + "/frames.txt";
    unlink(transcript.c_str());
    std::string game = scene == Scene::Heavy ? setup.root + "/bench/app/host/heavy" : setup.root + "/examples/sample";
    // A hang guard: the run is stopped once measured.
    std::vector<std::string> args = {program, "--desktop", "--game", game, "--size", size, "--transcript", transcript,
                                     "--frame-times", times, "--frames", "100000"};
    if (scene == Scene::Login)
        args.insert(args.end(), {"--option", "sample.sdk=1", "--setting", "aggregation.client=channel", "--setting",
                                 "sdk.baseUrl=http://127.0.0.1:" + std::to_string(setup.port) + "/"});
    if (workers >= 0)
        args.insert(args.end(), {"--option", "rasterThreads=" + std::to_string(workers)});
    if (!paced)
        args.push_back("--stepped-clock");
    const char* needle = scene == Scene::Login ? "\"@onClickLogin\"" : "\"@onState\"";
    auto started = [&] {
        std::string text = fileText(transcript);
        size_t at = text.find(needle);
        return at != std::string::npos && (scene == Scene::Login || text.find("running", at) != std::string::npos);
    };
    return measure(args, setup.display, setup.folder + "/home", times, started, setup.seconds, out);
}

bool runBare(const Setup& setup, const std::string& size, WindowFigures& out) {
    std::string times = setup.folder + "/bare-frames.txt";
    std::vector<std::string> args = {std::string(VELMO_BARE_WINDOW), size, "100000", times};
    return measure(args, setup.display, setup.folder + "/home", times, [&] { return lastFrame(times) > 0; },
                   setup.seconds, out);
}

std::vector<std::string> splitList(const char* text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            out.push_back(item);
    return out;
}

std::string describe(const WindowFigures& f) {
    char text[160];
    snprintf(text, sizeof text, "%.1f frames/s, %.2f ms a frame (%.0f %% of a core), load %.1f",
             median(f.framesPerSecond), median(f.millisAFrame),
             median(f.framesPerSecond) * median(f.millisAFrame) / 10, median(f.load));
    return text;
}

double ratio(const WindowFigures& ours, const WindowFigures& bare) {
    double b = median(bare.millisAFrame);
    return b > 0 ? median(ours.millisAFrame) / b : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    std::vector<std::string> sizes = {"375x667"};
    std::vector<int> workerCounts = {-1};
    bool heavy = false, unpaced = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--sizes" && i + 1 < argc)
            sizes = splitList(argv[++i]);
        else if (a == "--workers" && i + 1 < argc)
            for (const std::string& w : splitList(argv[++i]))
                workerCounts.push_back(atoi(w.c_str()));
        else if (a == "--heavy")
            heavy = true;
        else if (a == "--unpaced")
            unpaced = true;
        else
            positional.push_back(a);
    }
    if (positional.empty() || sizes.empty()) {
        fprintf(stderr,
                "usage: %s <velmo> [seconds] [runs] [other velmo] [--sizes WxH,...] [--workers N,...] [--heavy] "
                "[--unpaced]\n",
                argv[0]);
        return 2;
    }
    std::string program = positional[0];
    Setup setup;
    setup.seconds = positional.size() > 1 ? atof(positional[1].c_str()) : 4;
    int runs = positional.size() > 2 ? atoi(positional[2].c_str()) : 3;
    std::string other = positional.size() > 3 ? positional[3] : "";
    velmo::test::OwnXServer x("1400x1400x24");
    if (x.display.empty()) {
        fprintf(stderr, "no Xvfb here\n");
        return 2;
    }
    setup.display = x.display;
    setup.root = VELMO_SOURCE_ROOT;
    velmo::test::ChildProgram server({"python3", setup.root + "/tests/sdk/server/sdk_server.py", "--port", "0",
                                      "--settings", setup.root + "/app/bundle/settings.json", "--replies",
                                      setup.root + "/examples/sample/sdk-replies.json", "--exit-on-stdin-close"});
    std::string listening = server.started() ? server.readLine() : std::string();
    setup.port = listening.rfind("listening 127.0.0.1:", 0) == 0 ? atoi(listening.c_str() + 20) : 0;
    if (setup.port <= 0) {
        fprintf(stderr, "the SDK server did not start\n");
        return 2;
    }
    char folderTemplate[] = "/tmp/velmo-pacing-XXXXXX";
    setup.folder = mkdtemp(folderTemplate);
    std::vector<Scene> scenes = {Scene::Alone, Scene::Login};
    if (heavy)
        scenes.push_back(Scene::Heavy);
    std::vector<std::string> programs = {program};
    if (!other.empty())
        programs.push_back(other);
    // (program, scene, size, workers, paced) -> figures; the bare program's by size.
    std::map<std::tuple<std::string, Scene, std::string, int, bool>, WindowFigures> ours;
    std::map<std::string, WindowFigures> bare;
    // A run that fails is said and leaves its figure out; the others go on.
    for (int run = 0; run < runs; ++run) {
        for (const std::string& size : sizes) {
            runBare(setup, size, bare[size]);
            for (Scene scene : scenes)
                for (int workers : workerCounts)
                    for (const std::string& p : programs)
                        runVelmo(p, setup, scene, size, workers, true, ours[{p, scene, size, workers, true}]);
            if (unpaced)
                for (const std::string& p : programs)
                    runVelmo(p, setup, Scene::Login, size, -1, false, ours[{p, Scene::Login, size, -1, false}]);
        }
    }
    std::string remove = "rm -rf '" + setup.folder + "'";
    if (system(remove.c_str()) != 0)
        fprintf(stderr, "%s was left\n", setup.folder.c_str());
    cpu_set_t cores;
    CPU_ZERO(&cores);
    int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
    printf("%d runs of %.0f s each, %d cores of %d usable\n", runs, setup.seconds, usable,
           int(sysconf(_SC_NPROCESSORS_ONLN)));
    for (const std::string& size : sizes) {
        printf("%s bare program: %s\n", size.c_str(), describe(bare[size]).c_str());
        for (const auto& [key, figures] : ours) {
            const auto& [p, scene, s, workers, paced] = key;
            if (s != size)
                continue;
            std::string who = programs.size() > 1 ? p + " " : "";
            std::string how = workers < 0 ? "default workers" : std::to_string(workers) + " workers";
            printf("%s %s%s, %s%s: %s; %.2fx the bare program's processor time a frame\n", size.c_str(), who.c_str(),
                   sceneName(scene), how.c_str(), paced ? "" : ", unpaced", describe(figures).c_str(),
                   ratio(figures, bare[size]));
        }
    }
    const std::string& first = sizes.front();
    const WindowFigures& login = ours[{program, Scene::Login, first, -1, true}];
    printf("window (the sample on the login window, paced): %.1f frames a second at load %.1f\n",
           median(login.framesPerSecond), median(login.load));
    printf("sample alone: %.2fx the bare program's processor time a frame\n",
           ratio(ours[{program, Scene::Alone, first, -1, true}], bare[first]));
    printf("login window: %.2fx the bare program's processor time a frame\n", ratio(login, bare[first]));
    return login.millisAFrame.empty() || bare[first].millisAFrame.empty() ? 1 : 0;
}
