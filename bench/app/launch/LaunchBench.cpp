// The launch of a page game, headless: the wall time from the process's start until "running"
// for two games, each started three ways in the same run, interleaved run for run so the
// machine's load weighs on all alike:
//  - "entry script": the game's scripts evaluated by the host in place of a page;
//  - "page, cold": the page and its scripts downloaded from a loopback server into an empty
//    home (nothing cached);
//  - "page, fresh cache": the same page in a home kept between runs, where all are fresh
//    copies in the HTTP cache (max-age), so nothing goes to the server.
// The games: the script given (one file: --entry-script, and a page loading it), and the pixi.js
// scene of the engine page test (its blank page with the scene's scripts: browserGaps.js, the
// engine, sceneParts.js and pixiScene.js). The scene makes its canvas through the document, which
// an entry script does not have, so its "entry script" start hands the engine test's blank page
// to the document first and evaluates the same scripts after it (--js-test, no network).
// Mesa's shader cache is one folder shared by every run and primed first, so the figures differ
// by the launch alone. The server is tests/support/http_fault_server.py (python3).
//
// Usage: launch_bench <velmo> <game script> [runs]
// The pages are made at run time from those files, served flat under /static/.

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../StartupRun.h"

using namespace velmo::bench;

namespace {

// Starts the loopback server on the folder; its pid and port, or false. It serves until its
// standard input (`input`, kept by the caller) closes.
bool startServer(const std::string& folder, pid_t& pid, int& port, int& input) {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0)
        return false;
    pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(in[0], 0);
        close(out[0]);
        close(in[1]);
        freopen("/dev/null", "w", stderr);
        std::string script = std::string(VELMO_SOURCE_ROOT) + "/tests/support/http_fault_server.py";
        execlp("python3", "python3", script.c_str(), "--static", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    input = in[1];
    FILE* ready = fdopen(out[0], "r");
    char line[128] = {};
    int tls = 0;
    bool ok = ready && fgets(line, sizeof line, ready) && sscanf(line, "ready %d %d", &port, &tls) == 2 && port > 0;
    if (ready)
        fclose(ready);
    return ok;
}

// One game started the three ways.
struct Game {
    std::string label;
    std::vector<std::string> scriptArgs, pageArgs;
    std::string freshHome, coldHome;
    Figures byScript, cold, fresh;
};

const char* const kCacheFor = "?cc=max-age%3D3600";

// The page of a game: the engine test's blank page (or a plain one) loading the scripts.
std::string pageLoading(const std::string& blankPage, const std::vector<std::string>& scripts) {
    std::string tags;
    for (const std::string& name : scripts)
        tags += "<script src=\"" + name + kCacheFor + "\"></script>\n";
    std::string page = blankPage;
    size_t at = page.rfind("</body>");
    if (at == std::string::npos)
        return "<!DOCTYPE html><html><body>" + tags + "</body></html>\n";
    return page.insert(at, tags);
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <velmo> <game script> [runs]\n", argv[0]);
        return 2;
    }
    std::string program = argv[1];
    std::string script = std::filesystem::absolute(argv[2]).string();
    int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 11;
    const std::string source = VELMO_SOURCE_ROOT;
    const std::string engines = source + "/tests/runtime/engine/builtin/engines/";
    // The scene's scripts in the order the engine page test evaluates them.
    const std::vector<std::string> sceneScripts = {engines + "browserGaps.js",
                                                   source + "/node_modules/pixi.js/dist/pixi.min.js",
                                                   engines + "sceneParts.js", engines + "pixiScene.js"};

    std::string scratch = "/tmp/velmo-launch-bench-" + std::to_string(getpid());
    std::string site = scratch + "/site";
    std::filesystem::create_directories(site);
    std::error_code missing;
    std::filesystem::copy_file(script, site + "/game.js");
    std::vector<std::string> sceneNames;
    for (const std::string& path : sceneScripts) {
        sceneNames.push_back(std::filesystem::path(path).filename().string());
        if (!std::filesystem::copy_file(path, site + "/" + sceneNames.back(), missing)) {
            fprintf(stderr, "%s: %s (run npm ci for the engine)\n", path.c_str(), missing.message().c_str());
            return 1;
        }
    }
    std::ofstream(site + "/index.html") << pageLoading("", {"game.js"});
    std::ofstream(site + "/pixi.html") << pageLoading(readText(engines + "blank.html"), sceneNames);
    std::ofstream(scratch + "/blank.js") << "VelmoTestHost.loadPage('" << engines << "blank.html');\n";
    std::string fifo = scratch + "/transcript.jsonl";
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        perror("mkfifo");
        return 1;
    }
    setenv("MESA_SHADER_CACHE_DIR", (scratch + "/mesa").c_str(), 1);
    pid_t server = -1;
    int port = 0, serverInput = -1;
    if (!startServer(site, server, port, serverInput)) {
        fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    auto pageUrl = [&](const std::string& page) {
        return "http://127.0.0.1:" + std::to_string(port) + "/static/" + page + kCacheFor;
    };
    // The scene draws its first frame a few frames in (the engine starts asynchronously).
    auto with = [&](int frames, std::vector<std::string> extra) {
        std::vector<std::string> args = {"--frames", std::to_string(frames), "--option", "runtime.mode=0"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    std::vector<std::string> sceneByScript = {"--js-test", scratch + "/blank.js"};
    for (const std::string& path : sceneScripts) {
        sceneByScript.push_back("--js-test");
        sceneByScript.push_back(path);
    }
    std::vector<Game> games(2);
    games[0].label = "given game";
    games[0].scriptArgs = with(2, {"--entry-script", script});
    games[0].pageArgs = with(2, {"--entry", pageUrl("index.html")});
    games[1].label = "pixi.js scene";
    games[1].scriptArgs = with(10, sceneByScript);
    games[1].pageArgs = with(10, {"--entry", pageUrl("pixi.html")});
    for (size_t g = 0; g < games.size(); ++g) {
        games[g].freshHome = scratch + "/fresh" + std::to_string(g);
        games[g].coldHome = scratch + "/cold" + std::to_string(g);
    }

    // Primes the shader cache and the fresh homes' HTTP caches.
    bool ok = true;
    for (Game& game : games) {
        ok = ok && runOnce(program, game.scriptArgs, scratch + "/prime", fifo, nullptr, true) &&
             runOnce(program, game.pageArgs, game.freshHome, fifo, nullptr, true);
    }
    for (int i = 0; i < runs && ok; ++i) {
        for (Game& game : games) {
            std::filesystem::remove_all(game.coldHome);
            ok = ok && runOnce(program, game.scriptArgs, scratch + "/prime", fifo, &game.byScript, true) &&
                 runOnce(program, game.pageArgs, game.coldHome, fifo, &game.cold, true) &&
                 runOnce(program, game.pageArgs, game.freshHome, fifo, &game.fresh, true);
        }
    }
    close(serverInput);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(scratch);
    if (!ok)
        return 1;
    for (const Game& game : games) {
        printFigures(game.label + ", entry script", game.byScript);
        printFigures(game.label + ", page, cold", game.cold);
        printFigures(game.label + ", page, fresh cache", game.fresh);
        printf("%s: page with a fresh cache / entry script: %.2fx, cold: %.2fx (median to \"running\")\n",
               game.label.c_str(), median(game.fresh.toRunning) / median(game.byScript.toRunning),
               median(game.cold.toRunning) / median(game.byScript.toRunning));
    }
    return 0;
}
