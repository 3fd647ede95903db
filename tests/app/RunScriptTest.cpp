// scripts/run.sh's run with the SDK (its no-argument run, here with --sdk and arguments for a
// headless run): the loopback SDK server comes up on a free port, the sample signs in against it,
// and the server is gone when the script ends, by the game's end or by Ctrl-C. The script runs
// the program of this build (VELMO_PROGRAM), so it installs and builds nothing.

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "FaultServer.h"
#include "ProgramTranscript.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

TEST(RunScriptTest, TheSdkServerLivesAsLongAsTheGame) {
    const std::string source = getenv("VELMO_SOURCE_DIR");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool interrupt;  // Ctrl-C once the server answers; else the frame limit ends the run
        int status;
    } cases[] = {
        // No display and no host named: headless, said first.
        {"frame limit", {"--frames", "120"}, false, 0},
        // Bounded: a headless program outlives the script's SIGTERM, and ends by itself soon.
        {"Ctrl-C", {"--headless", "--frames", "600"}, true, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        std::string transcript = home / "transcript.jsonl";
        std::vector<std::string> args = {"env", "-u", "DISPLAY", "-u", "VELMO_BUNDLE", "VELMO_PROGRAM=" VELMO_PROGRAM,
                                         "VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0",
                                         source + "/scripts/run.sh", "--sdk", "--size", "40x60", "--transcript",
                                         transcript};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildProgram script(args);
        ASSERT_TRUE(script.started());

        // "run.sh: the SDK server listens on 127.0.0.1:PORT (pid N); ..."
        std::string line = script.readLine();
        const std::string prefix = "run.sh: the SDK server listens on 127.0.0.1:";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        int port = atoi(line.c_str() + prefix.size());
        size_t pidAt = line.find("(pid ");
        ASSERT_NE(pidAt, std::string::npos) << line;
        pid_t server = pid_t(atoi(line.c_str() + pidAt + 5));
        ASSERT_GT(port, 0);
        ASSERT_GT(server, 0);
        std::string said;
        if (c.interrupt) {
            // The server answers on its port while the game runs.
            EXPECT_EQ(rawHttpGet(port, "/__velmo/journal").substr(0, 1), "[");
            kill(script.processId(), SIGINT);
        }
        // Up to the script's last line (a blank line from the game does not end the reading; the
        // end of the output does, as empty lines).
        for (int i = 0; i < 400; ++i) {
            std::string next = script.readLine();
            said += next + "\n";
            if (next.find(") stopped") != std::string::npos)
                break;
        }
        EXPECT_EQ(script.wait(), c.status) << said;

        // Gone with the script: the process and its port.
        EXPECT_NE(said.find("run.sh: the SDK server (pid " + std::to_string(server) + ") stopped"), std::string::npos)
            << said;
        errno = 0;
        EXPECT_EQ(kill(server, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        EXPECT_EQ(rawHttpGet(port, "/__velmo/journal"), "");
        if (c.interrupt)
            continue;
        EXPECT_NE(said.find("run.sh: no display: the game runs headless"), std::string::npos) << said;
        // The sample ran with the channel client against that server and asked for a login.
        ProgramTranscript t;
        t.read(transcript);
        EXPECT_LT(t.find("log", "初始化成功"), t.size());
        EXPECT_EQ(t.count("callnative", "@onClickLogin"), 1u);
    }
}

}  // namespace
}  // namespace velmo::test
