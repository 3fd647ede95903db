// 10,000 moving sprites of one atlas, drawn three ways by the program itself (headless, real
// clock, 320 × 240): through the display list (sprites_displaylist.js: the writer, the hand-over
// and parse, the frame's build and execution), through a minimal batched renderer in script on
// the WebGL bindings (sprites_webgl.js: no scene graph, each sprite's four vertices written
// straight into the array), and through a script scene graph as game engines keep one
// (sprites_scenegraph.js: containers and sprites with transforms, world matrices and alpha
// walked every frame, batched into the same WebGL calls). The sides run in turn, `rounds` times
// each; every figure is the median over the rounds with its range.
//
// Prints milliseconds per frame of each span, as the main thread's processor time and as wall
// time, GL's completion apart (see sprites_common.js for what each includes); the draw calls per
// frame; the three judged figures: the batcher's total over the display list's (target at least
// 1.0x), the display list's own main-thread work, writer, hand-over, parse and build without the
// driver's execution (target at most 0.4 ms), and the scene graph's total over the display
// list's (target at least 1.5x); and whether the last measured frames of all three, read back
// from GL by each scene, are one picture (at most 2 per channel apart; the exit status says so
// too).
//
// Usage: displaylist_sprites_bench <velmo> <folder of the scripts> [rounds, 9 by default]
// Pinned to one processor (taskset -c N, steadier on a shared machine) llvmpipe counts the
// processors it may use, starts no rasterising threads and rasterises on the main thread when
// GL completes: "GL completion" then shows that work as processor time, the totals hardly move.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// One run's figures: span name to {processor ms, wall ms}, and "draws".
using Figures = std::map<std::string, std::pair<double, double>>;

// The last measured frame as the scene read it back: RGBA rows, bottom up.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool readPicture(const char* text, Picture& picture) {
    int used = 0;
    if (sscanf(text, "%d %d %n", &picture.width, &picture.height, &used) != 2 || picture.width <= 0 ||
        picture.height <= 0)
        return false;
    const char* hex = text + used;
    size_t bytes = size_t(picture.width) * size_t(picture.height) * 4;
    if (strspn(hex, "0123456789abcdef") < 2 * bytes)
        return false;
    picture.rgba.resize(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        char pair[3] = {hex[2 * i], hex[2 * i + 1], 0};
        picture.rgba[i] = uint8_t(strtoul(pair, nullptr, 16));
    }
    return true;
}

Figures runSide(const std::string& velmo, const std::string& folder, const std::string& scene,
                const std::string& home, Picture& picture) {
    std::string command = "VELMO_HOME='" + home + "' MESA_GLES_VERSION_OVERRIDE=2.0 '" + velmo +
                          "' --headless --real-clock --size 320x240 --scale 1 --mode 0 --option nativeRender=1" +
                          " --js-test '" + folder + "/sprites_common.js' --js-test '" + folder + "/" + scene +
                          "' --frames 150 2>&1";
    Figures figures;
    picture = {};
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return figures;
    char* line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, out) > 0) {
        if (const char* found = strstr(line, "PICTURE ")) {
            if (!readPicture(found + 8, picture))
                picture = {};
            continue;
        }
        const char* found = strstr(line, "BENCH ");
        if (!found)
            continue;
        // "BENCH <label> name=cpu/wall ... draws=n"
        const char* at = strchr(found + 6, ' ');
        while (at && *at) {
            char name[64];
            double cpu = 0, wall = 0;
            int used = 0;
            if (sscanf(at, " %63[a-z]=%lf/%lf%n", name, &cpu, &wall, &used) == 3)
                figures[name] = {cpu, wall};
            else if (sscanf(at, " %63[a-z]=%lf%n", name, &cpu, &used) == 2)
                figures[name] = {cpu, 0};
            else
                break;
            at += used;
        }
    }
    free(line);
    pclose(out);
    return figures;
}

struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread spread(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

// Per span, the processor and wall figures of every run.
struct Side {
    std::map<std::string, std::vector<double>> cpu, wall;
    std::vector<double> totalCpu, totalWall, draws;

    // `apart`: spans kept out of the totals (GL's completion; a part of another span).
    bool add(const Figures& run, const std::vector<std::string>& spans, const std::vector<std::string>& apart) {
        double c = 0, w = 0;
        for (const std::string& name : spans) {
            auto found = run.find(name);
            if (found == run.end())
                return false;
            cpu[name].push_back(found->second.first);
            wall[name].push_back(found->second.second);
            if (std::find(apart.begin(), apart.end(), name) == apart.end()) {
                c += found->second.first;
                w += found->second.second;
            }
        }
        auto d = run.find("draws");
        draws.push_back(d == run.end() ? 0 : d->second.first);
        totalCpu.push_back(c);
        totalWall.push_back(w);
        return true;
    }
};

void printRow(const char* title, const std::vector<double>& cpu, const std::vector<double>& wall) {
    Spread c = spread(cpu), w = spread(wall);
    printf("  %-26s %8.3f [%7.3f-%7.3f]   %8.3f [%7.3f-%7.3f]\n", title, c.median, c.low, c.high, w.median, w.low,
           w.high);
}

// The same picture: at most 2 per channel apart; prints how many pixels differ.
bool samePicture(const char* what, const Picture& a, const Picture& b) {
    if (a.rgba.empty() || b.rgba.empty() || a.width != b.width || a.height != b.height) {
        printf("pictures of %s: missing or of different sizes\n", what);
        return false;
    }
    size_t differ = 0, drawn = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        drawn += a.rgba[i + 3] != 0;
        for (size_t c = 0; c < 4; ++c) {
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 2) {
                ++differ;
                break;
            }
        }
    }
    printf("pictures of %s (the last measured frame, read back): %zu of %d pixels differ by more than 2\n"
           "per channel; %zu drawn\n",
           what, differ, a.width * a.height, drawn);
    return differ == 0 && drawn > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: displaylist_sprites_bench <velmo> <folder of the scripts> [rounds]\n");
        return 2;
    }
    // The program runs in its own home folder: relative paths would not reach it.
    std::string velmo = std::filesystem::absolute(argv[1]).string();
    std::string folder = std::filesystem::absolute(argv[2]).string();
    int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 9;
    std::filesystem::path home = std::filesystem::temp_directory_path() /
                                 ("velmo_sprites_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    const std::vector<std::string> listSpans = {"writer", "parse", "render", "build", "gl"};
    const std::vector<std::string> glSpans = {"fill", "calls", "gl"};
    Side list, script, graph;
    Picture a, b, c;
    // A scene that gives no figures is run once more before the bench gives up: on a loaded
    // machine a run now and then ends before the scene's last measured frame.
    auto run = [&](Side& side, const char* scene, const std::vector<std::string>& spans,
                   const std::vector<std::string>& apart, Picture& picture) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (side.add(runSide(velmo, folder, scene, home.string(), picture), spans, apart))
                return true;
            fprintf(stderr, "%s gave no figures (the program failed or ended early)\n", scene);
        }
        return false;
    };
    for (int r = 0; r < runs; ++r) {
        if (!run(list, "sprites_displaylist.js", listSpans, {"gl", "build"}, a) ||
            !run(script, "sprites_webgl.js", glSpans, {"gl"}, b) ||
            !run(graph, "sprites_scenegraph.js", glSpans, {"gl"}, c)) {
            std::filesystem::remove_all(home);
            return 1;
        }
    }

    printf("10,000 moving sprites, 320x240, ms per frame: median [range] of %d rounds, the sides in turn\n", runs);
    printf("GL is idle when each frame's first span begins. writer: the script's setX and setY of every\n"
           "sprite; hand-over + parse: updateNativeRender; build + execute: nrRender, the traversal into\n"
           "commands and geometry (build), then the uploads and draws; fill: the script's vertex array\n"
           "(for the scene graph with its walk); upload + draw calls: the WebGL calls. On llvmpipe the\n"
           "draw calls process the vertices and sort the triangles into tiles on the main thread: that\n"
           "is in the span that made them. GL completion is the wait for the rasterising on llvmpipe's\n"
           "threads, outside the totals.\n");
    printf("  %-26s %8s %19s   %8s\n", "", "main-thread CPU", "", "wall");
    printf("display list\n");
    printRow("writer (script)", list.cpu["writer"], list.wall["writer"]);
    printRow("hand-over + parse", list.cpu["parse"], list.wall["parse"]);
    printRow("build + execute", list.cpu["render"], list.wall["render"]);
    printRow("  of it build", list.cpu["build"], list.cpu["build"]);
    printRow("total", list.totalCpu, list.totalWall);
    printRow("GL completion (apart)", list.cpu["gl"], list.wall["gl"]);
    printf("  draw calls per frame       %.1f\n", spread(list.draws).median);
    for (auto [title, side] : {std::pair<const char*, Side*>{"script batcher on WebGL (no scene graph)", &script},
                               std::pair<const char*, Side*>{"script scene graph on WebGL", &graph}}) {
        printf("%s\n", title);
        printRow("fill (script)", side->cpu["fill"], side->wall["fill"]);
        printRow("upload + draw calls", side->cpu["calls"], side->wall["calls"]);
        printRow("total", side->totalCpu, side->totalWall);
        printRow("GL completion (apart)", side->cpu["gl"], side->wall["gl"]);
        printf("  draw calls per frame       %.1f\n", spread(side->draws).median);
    }
    // The display list's own work per round: writer, hand-over and parse, build.
    std::vector<double> own;
    for (size_t r = 0; r < list.totalCpu.size(); ++r)
        own.push_back(list.cpu["writer"][r] + list.cpu["parse"][r] + list.cpu["build"][r]);
    double listCpu = spread(list.totalCpu).median, scriptCpu = spread(script.totalCpu).median;
    double graphCpu = spread(graph.totalCpu).median, ownCpu = spread(own).median;
    double batcherRatio = listCpu > 0 ? scriptCpu / listCpu : 0, graphRatio = listCpu > 0 ? graphCpu / listCpu : 0;
    printf("JUDGED (main-thread CPU ms a frame, medians of the totals above, GL completion apart):\n");
    printf("  end to end against the minimal batcher: %.3f / %.3f = %.2fx; target >= 1.0x: %s\n", scriptCpu,
           listCpu, batcherRatio, batcherRatio >= 1.0 ? "met" : "NOT met");
    printf("  the display list's own work (writer, hand-over, parse, build): %.3f ms [%.3f-%.3f]; target\n"
           "  <= 0.4 ms: %s\n",
           ownCpu, spread(own).low, spread(own).high, ownCpu <= 0.4 ? "met" : "NOT met");
    printf("  against the script scene graph: %.3f / %.3f = %.2fx; target >= 1.5x: %s\n", graphCpu, listCpu,
           graphRatio, graphRatio >= 1.5 ? "met" : "NOT met");
    double listWall = spread(list.totalWall).median;
    printf("(the same ratios of the wall totals: %.2fx and %.2fx)\n",
           listWall > 0 ? spread(script.totalWall).median / listWall : 0.0,
           listWall > 0 ? spread(graph.totalWall).median / listWall : 0.0);

    bool same = samePicture("the display list and the batcher", a, b);
    same = samePicture("the display list and the scene graph", a, c) && same;
    std::filesystem::remove_all(home);
    return same ? 0 : 1;
}
