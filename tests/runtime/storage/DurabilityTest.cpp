// What the game was told is stored survives the process being killed: a child velmo writes
// localStorage items and indexedDB records and prints each acknowledgement (setItem returned, the
// put's onsuccess ran); it is killed with SIGKILL mid-stream, and a second run finds every
// acknowledged item whole. And what the game stored comes back unit for unit in the next run.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestTempDir.h"

extern char** environ;

namespace velmo::test {
namespace {

struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;  // the child's standard output
};

// Starts velmo with the arguments in the given home, its standard output on a pipe.
Child startVelmo(const std::vector<std::string>& args, const std::string& home) {
    std::vector<std::string> all = {VELMO_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"VELMO_HOME=" + home, "MESA_GLES_VERSION_OVERRIDE=2.0"};
    for (char** e = environ; *e; ++e) {
        std::string var = *e;
        if (var.rfind("VELMO_HOME=", 0) != 0 && var.rfind("MESA_GLES_VERSION_OVERRIDE=", 0) != 0)
            env.push_back(var);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    Child child;
    if (pipe(fds) != 0)
        return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    child.out = fdopen(fds[0], "r");
    return child;
}

bool readLine(FILE* in, std::string& line) {
    line.clear();
    int c;
    while ((c = fgetc(in)) != EOF && c != '\n')
        line.push_back(char(c));
    return c != EOF || !line.empty();
}

std::set<std::string> jsonKeys(const std::string& json) {
    // The reader prints flat arrays of "ls<N>" or "idb<N>" strings.
    std::set<std::string> keys;
    size_t at = 0;
    while ((at = json.find('"', at)) != std::string::npos) {
        size_t end = json.find('"', at + 1);
        keys.insert(json.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return keys;
}

TEST(StorageDurability, EveryAcknowledgedItemSurvivesSigkill) {
    TempDir home;
    const std::string source = getenv("VELMO_SOURCE_DIR");
    const std::string testing = source + "/tests/runtime/engine/builtin/lib/testing.js";
    const std::string js = source + "/tests/runtime/storage/js/";

    Child writer = startVelmo({"--headless", "--mode", "0", "--js-test", js + "durabilityWriter.js"}, home.path());
    ASSERT_GT(writer.pid, 0);
    std::set<std::string> acknowledgedLs, acknowledgedIdb;
    std::string line;
    // Killed while it writes: once well over a few dozen records have been acknowledged.
    while (acknowledgedIdb.size() < 40 && readLine(writer.out, line)) {
        if (line.rfind("ls ", 0) == 0)
            acknowledgedLs.insert("ls" + line.substr(3));
        else if (line.rfind("idb ", 0) == 0)
            acknowledgedIdb.insert("idb" + line.substr(4));
    }
    kill(writer.pid, SIGKILL);
    int status = 0;
    waitpid(writer.pid, &status, 0);
    fclose(writer.out);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped on its own: " << status;
    ASSERT_GE(acknowledgedIdb.size(), 40u);

    Child reader = startVelmo({"--headless", "--mode", "0", "--js-test", testing, "--js-test", js + "durabilityReader.js"},
                              home.path());
    ASSERT_GT(reader.pid, 0);
    std::set<std::string> keptLs, keptIdb;
    std::string summary;
    while (readLine(reader.out, line)) {
        if (line.rfind("ls-kept ", 0) == 0)
            keptLs = jsonKeys(line.substr(8));
        else if (line.rfind("idb-kept ", 0) == 0)
            keptIdb = jsonKeys(line.substr(9));
        else if (line.find("passed") != std::string::npos)
            summary = line;
    }
    waitpid(reader.pid, &status, 0);
    fclose(reader.out);
    EXPECT_EQ(summary, "1 passed, 0 failed");
    for (const std::string& key : acknowledgedLs)
        EXPECT_TRUE(keptLs.count(key)) << key << " was acknowledged and is lost";
    for (const std::string& key : acknowledgedIdb)
        EXPECT_TRUE(keptIdb.count(key)) << key << " was acknowledged and is lost";
}

// The lines a velmo run prints, to its end.
std::vector<std::string> runVelmo(const std::vector<std::string>& args, const std::string& home) {
    std::vector<std::string> lines;
    Child child = startVelmo(args, home);
    if (child.pid <= 0)
        return lines;
    std::string line;
    while (readLine(child.out, line))
        lines.push_back(line);
    int status = 0;
    waitpid(child.pid, &status, 0);
    fclose(child.out);
    return lines;
}

TEST(StorageDurability, StringsComeBackUnitForUnitInTheNextRun) {
    TempDir home;
    const std::string source = getenv("VELMO_SOURCE_DIR");
    const std::vector<std::string> args = {
        "--headless", "--mode", "0", "--js-test", source + "/tests/runtime/engine/builtin/lib/testing.js",
        "--js-test", source + "/tests/runtime/storage/js/unitsAcrossRuns.js"};
    for (const char* run : {"run first", "run again"}) {
        std::vector<std::string> lines = runVelmo(args, home.path());
        EXPECT_NE(std::find(lines.begin(), lines.end(), run), lines.end()) << run;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "1 passed, 0 failed"), lines.end()) << run;
    }
}

}  // namespace
}  // namespace velmo::test
