// The program in a desktop window, on an X server of the bench's own (Xvfb, where presenting
// returns at once), beside a bare GL window program of the same size (desktop_bare_window: a
// changed full-window picture uploaded, drawn, waited for and swapped at 60 Hz), runs taken in
// turn so the machine's load weighs on both alike. For the sample alone and the sample on the
// SDK's login window (and, with --heavy or --scenes, other pages): frames a second and processor
// time a frame (all threads) over `seconds`, from a second after the game runs (the login window:
// after it asks for its first login) so that start-up costs stay out. Each figure is the median of
// the runs, printed with the load average when its runs began. The ratio is ours over the bare
// program's processor time a frame (direction: down; target 1.6x for the sample alone, 2.0x with
// the login window). The window's paced rate (the login window's line) is the display's 60 a
// second on an idle machine.
//
// Usage: desktop_pacing_bench <velmo> [seconds (4)] [runs (3)] [other velmo]
//        [--sizes 375x667,375x667@2,800x600,1280x720] [--workers 0,1,2,4,8] [--heavy]
//        [--scenes alone,login,trivial,heavy,pixi,2d] [--bunnies N (2000)] [--unpaced]
// A size is the screen in points, at one pixel a point or at the scale after "@". --scenes names
// the pages: the sample alone, on the login window, a trivial page (bench/app/triangle, one
// spinning triangle), the heavy WebGL page (bench/app/host/heavy; --heavy adds it), and the
// bunnymark's pixi.js and 2D canvas pages (bench/runtime/graphics/canvas/bunnymark, a canvas of
// the screen's size in points) drawing --bunnies sprites each frame. --workers adds runs
// with the option rasterThreads at each count beside the default; --unpaced adds the login window
// on the stepped clock (frames as fast as they are drawn). With another program (the previous
// build's) its runs are taken in turn with this one's. Pin the whole bench (taskset -c 0,1) for
// the two-core figures.

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

enum class Scene { Alone, Login, Trivial, Heavy, Pixi, Canvas2D };
struct SceneInfo {
    Scene scene;
    const char* option;  // its name in --scenes
    const char* name;
};
constexpr SceneInfo kScenes[] = {
    {Scene::Alone, "alone", "sample alone"},
    {Scene::Login, "login", "login window"},
    {Scene::Trivial, "trivial", "trivial page"},
    {Scene::Heavy, "heavy", "heavy WebGL page"},
    {Scene::Pixi, "pixi", "pixi.js bunnies"},
    {Scene::Canvas2D, "2d", "2D canvas bunnies"},
};
const char* sceneName(Scene scene) {
    for (const SceneInfo& info : kScenes)
        if (info.scene == scene)
            return info.name;
    return "";
}

// A screen: its size in points ("375x667") and its pixels a point.
struct ScreenSize {
    std::string points;
    int scale = 1;
    std::string pixels() const {
        int width = 0, height = 0;
        sscanf(points.c_str(), "%dx%d", &width, &height);
        return std::to_string(width * scale) + "x" + std::to_string(height * scale);
    }
    std::string label() const { return scale == 1 ? points : points + "@" + std::to_string(scale); }
    bool operator<(const ScreenSize& other) const { return label() < other.label(); }
};

ScreenSize parseSize(const std::string& text) {
    size_t at = text.find('@');
    ScreenSize size{text.substr(0, at), 1};
    if (at != std::string::npos)
        size.scale = std::max(1, atoi(text.c_str() + at + 1));
    return size;
}

struct Setup {
    std::string display, folder, root;
    int port = 0;
    double seconds = 4;
};

// A game folder in the bench's folder for the bunnymark's page of `kind` drawing `bunnies`
// sprites a frame for ever, with the scripts it loads copied beside it. Empty when a copy fails.
std::string bunnymarkGame(const Setup& setup, const std::string& kind, int bunnies) {
    namespace fs = std::filesystem;
    std::string game = setup.folder + "/bunnies-" + kind;
    std::error_code error;
    fs::create_directories(game, error);
    std::vector<std::string> scripts = {setup.root + "/bench/runtime/graphics/canvas/bunnymark/bunnymark.js"};
    if (kind == "pixi")
        scripts.insert(scripts.begin(), {setup.root + "/tests/runtime/engine/builtin/engines/browserGaps.js",
                                         setup.root + "/node_modules/pixi.js/dist/pixi.min.js"});
    std::string tags;
    for (const std::string& script : scripts) {
        std::string name = fs::path(script).filename().string();
        fs::copy_file(script, game + "/" + name, fs::copy_options::overwrite_existing, error);
        if (error) {
            fprintf(stderr, "%s cannot be copied: %s\n", script.c_str(), error.message().c_str());
            return {};
        }
        tags += "<script src=\"" + name + "\"></script>\n";
    }
    std::ofstream(game + "/velmo.json") << "{\"entryPage\": \"https://bunnies.velmo.invalid/index.html\", "
                                           "\"options\": {\"runtime.mode\": \"0\"}}\n";
    std::ofstream(game + "/index.html") << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head>\n"
                                           "<body style=\"margin:0; background:#000\">\n<script>var BUNNYMARK = "
                                           "{kind: '" << kind << "', fixed: " << bunnies << ", fit: true};</script>\n"
                                        << tags << "</body></html>\n";
    return game;
}

std::string gameOf(const Setup& setup, Scene scene) {
    switch (scene) {
    case Scene::Alone:
    case Scene::Login:
        return setup.root + "/examples/sample";
    case Scene::Trivial:
        return setup.root + "/bench/app/triangle";
    case Scene::Heavy:
        return setup.root + "/bench/app/host/heavy";
    case Scene::Pixi:
        return setup.folder + "/bunnies-pixi";
    case Scene::Canvas2D:
        return setup.folder + "/bunnies-2d";
    }
    return {};
}

bool runVelmo(const std::string& program, const Setup& setup, Scene scene, const ScreenSize& size, int workers,
              bool paced, WindowFigures& out) {
    std::string transcript = setup.folder + "/transcript.jsonl", times = setup.folder + "/frames.txt";
    unlink(transcript.c_str());
    // A hang guard: the run is stopped once measured.
    std::vector<std::string> args = {program,      "--desktop",    "--game",    gameOf(setup, scene),
                                     "--size",     size.points,    "--scale",   std::to_string(size.scale),
                                     "--transcript", transcript,   "--frame-times", times,
                                     "--frames",   "100000"};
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

bool runBare(const Setup& setup, const ScreenSize& size, WindowFigures& out) {
    std::string times = setup.folder + "/bare-frames.txt";
    std::vector<std::string> args = {std::string(VELMO_BARE_WINDOW), size.pixels(), "100000", times};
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

bool has(const std::vector<Scene>& scenes, Scene scene) {
    return std::find(scenes.begin(), scenes.end(), scene) != scenes.end();
}

double ratio(const WindowFigures& ours, const WindowFigures& bare) {
    double b = median(bare.millisAFrame);
    return b > 0 ? median(ours.millisAFrame) / b : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    std::vector<ScreenSize> sizes = {parseSize("375x667")};
    std::vector<int> workerCounts = {-1};
    std::vector<Scene> scenes = {Scene::Alone, Scene::Login};
    bool unpaced = false, known = true;
    int bunnies = 2000;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--sizes" && i + 1 < argc) {
            sizes.clear();
            for (const std::string& size : splitList(argv[++i]))
                sizes.push_back(parseSize(size));
        } else if (a == "--workers" && i + 1 < argc) {
            for (const std::string& w : splitList(argv[++i]))
                workerCounts.push_back(atoi(w.c_str()));
        } else if (a == "--scenes" && i + 1 < argc) {
            scenes.clear();
            for (const std::string& name : splitList(argv[++i])) {
                const SceneInfo* found = nullptr;
                for (const SceneInfo& info : kScenes)
                    found = name == info.option ? &info : found;
                known = known && found;
                if (found)
                    scenes.push_back(found->scene);
            }
        } else if (a == "--bunnies" && i + 1 < argc) {
            bunnies = atoi(argv[++i]);
        } else if (a == "--heavy") {
            scenes.push_back(Scene::Heavy);
        } else if (a == "--unpaced") {
            unpaced = true;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty() || sizes.empty() || scenes.empty() || !known || bunnies <= 0) {
        fprintf(stderr,
                "usage: %s <velmo> [seconds] [runs] [other velmo] [--sizes WxH[@S],...] [--workers N,...] [--heavy] "
                "[--scenes alone,login,trivial,heavy,pixi,2d] [--bunnies N] [--unpaced]\n",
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
    if ((has(scenes, Scene::Pixi) && bunnymarkGame(setup, "pixi", bunnies).empty()) ||
        (has(scenes, Scene::Canvas2D) && bunnymarkGame(setup, "2d", bunnies).empty()))
        return 2;
    std::vector<std::string> programs = {program};
    if (!other.empty())
        programs.push_back(other);
    // (program, scene, size, workers, paced) -> figures; the bare program's by size.
    std::map<std::tuple<std::string, Scene, ScreenSize, int, bool>, WindowFigures> ours;
    std::map<ScreenSize, WindowFigures> bare;
    // A run that fails is said and leaves its figure out; the others go on.
    for (int run = 0; run < runs; ++run) {
        for (const ScreenSize& size : sizes) {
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
    if (has(scenes, Scene::Pixi) || has(scenes, Scene::Canvas2D))
        printf("the bunnymark's pages draw %d sprites a frame\n", bunnies);
    for (const ScreenSize& size : sizes) {
        printf("%s bare program: %s\n", size.label().c_str(), describe(bare[size]).c_str());
        for (const auto& [key, figures] : ours) {
            const auto& [p, scene, s, workers, paced] = key;
            if (s.label() != size.label())
                continue;
            std::string who = programs.size() > 1 ? p + " " : "";
            std::string how = workers < 0 ? "default workers" : std::to_string(workers) + " workers";
            printf("%s %s%s, %s%s: %s; %.2fx the bare program's processor time a frame\n", size.label().c_str(), who.c_str(),
                   sceneName(scene), how.c_str(), paced ? "" : ", unpaced", describe(figures).c_str(),
                   ratio(figures, bare[size]));
        }
    }
    const ScreenSize& first = sizes.front();
    if (bare[first].millisAFrame.empty())
        return 1;
    if (has(scenes, Scene::Alone))
        printf("sample alone: %.2fx the bare program's processor time a frame\n",
               ratio(ours[{program, Scene::Alone, first, -1, true}], bare[first]));
    if (!has(scenes, Scene::Login))
        return 0;
    const WindowFigures& login = ours[{program, Scene::Login, first, -1, true}];
    printf("window (the sample on the login window, paced): %.1f frames a second at load %.1f\n",
           median(login.framesPerSecond), median(login.load));
    printf("login window: %.2fx the bare program's processor time a frame\n", ratio(login, bare[first]));
    return login.millisAFrame.empty() ? 1 : 0;
}
