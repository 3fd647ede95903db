// The launch of a page game, headless: the wall time from the process's start until "running"
// for one game script started three ways in the same run, interleaved run for run so the
// machine's load weighs on all alike:
//  - "entry script": the script evaluated by the host in place of a page (--entry-script);
//  - "page, cold": the page and its script downloaded from a loopback server into an empty
//    home (nothing cached);
//  - "page, fresh cache": the same page in a home kept between runs, where both are fresh
//    copies in the HTTP cache (max-age), so nothing goes to the server.
// Mesa's shader cache is one folder shared by every run and primed first, so the figures differ
// by the launch alone. The server is tests/support/http_fault_server.py (python3).
//
// Usage: launch_bench <velmo> <game script> [runs]
// The page is made at run time: index.html loading the script under /static/.

#include <signal.h>

#include <filesystem>
#include <fstream>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <velmo> <game script> [runs]\n", argv[0]);
        return 2;
    }
    std::string program = argv[1];
    std::string script = std::filesystem::absolute(argv[2]).string();
    int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 11;

    std::string scratch = "/tmp/velmo-launch-bench-" + std::to_string(getpid());
    std::string site = scratch + "/site";
    std::filesystem::create_directories(site);
    std::filesystem::copy_file(script, site + "/game.js");
    std::ofstream(site + "/index.html") << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                                           "<script src=\"game.js?cc=max-age%3D3600\"></script></body></html>\n";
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
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/static/index.html?cc=max-age%3D3600";
    const std::vector<std::string> common = {"--frames", "2", "--option", "runtime.mode=0"};
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.begin(), common.begin(), common.end());
        return extra;
    };
    const std::vector<std::string> scriptArgs = with({"--entry-script", script});
    const std::vector<std::string> pageArgs = with({"--entry", url});
    std::string freshHome = scratch + "/fresh", coldHome = scratch + "/cold";

    Figures byScript, cold, fresh;
    // Primes the shader cache and the fresh home's HTTP cache.
    bool ok = runOnce(program, scriptArgs, scratch + "/prime", fifo, nullptr, true) &&
              runOnce(program, pageArgs, freshHome, fifo, nullptr, true);
    for (int i = 0; i < runs && ok; ++i) {
        std::filesystem::remove_all(coldHome);
        ok = runOnce(program, scriptArgs, scratch + "/prime", fifo, &byScript, true) &&
             runOnce(program, pageArgs, coldHome, fifo, &cold, true) &&
             runOnce(program, pageArgs, freshHome, fifo, &fresh, true);
    }
    close(serverInput);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::filesystem::remove_all(scratch);
    if (!ok)
        return 1;
    printFigures("entry script", byScript);
    printFigures("page, cold", cold);
    printFigures("page, fresh cache", fresh);
    printf("page with a fresh cache / entry script: %.2fx (median to \"running\")\n",
           median(fresh.toRunning) / median(byScript.toRunning));
    return 0;
}
