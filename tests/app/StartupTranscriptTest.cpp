// What a run does must not depend on how its start is arranged (the driver loading beside the
// script engine, the XML parser's library loading on first use): the headless transcripts of the
// sample game and of the shell's fixture game, frame for frame, are byte for byte the ones
// recorded in tests/data/startup/ (with the run's home folder written "(home)" and the identifiers
// made fresh for each install written "(uuid)"). A change meant to alter a transcript records the new one by
// running this test with VELMO_RECORD_TRANSCRIPTS=1, and the difference is reviewed as code is.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

// What differs between two runs of one build: the home folder and the identifiers made fresh
// for each install (the device id).
std::string normalized(std::string text, const std::string& home) {
    for (size_t at = text.find(home); at != std::string::npos; at = text.find(home, at))
        text.replace(at, home.size(), "(home)");
    static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return std::regex_replace(text, uuid, "(uuid)");
}

struct TranscriptCase {
    const char* name;  // tests/data/startup/<name>.jsonl
    std::vector<std::string> args;
};

TEST(StartupTranscript, SampleAndFixtureGamesRunAsRecorded) {
    std::string data = std::string(getenv("VELMO_TEST_DATA"));
    std::string shell = data + "/shell";
    const TranscriptCase cases[] = {
        {"sample", {"--game", VELMO_SAMPLE_GAME, "--frames", "12"}},
        {"fixture",
         {"--frames", "40", "--size", "40x60", "--entry-script", shell + "/game/game.js",
          "--fake-aggregation", shell + "/aggregation.json", "--option", "runtime.mode=0", "--setting",
          "shell.agentWord=agt", "--setting", "shell.gameShortName=fxgm", "--setting",
          "shell.gameHost=https://fixture.example", "--setting",
          "shell.entryUrl=https://fixture.example/index.html"}},
    };
    bool record = getenv("VELMO_RECORD_TRANSCRIPTS") != nullptr;
    for (const TranscriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        std::string transcript = home / "transcript.jsonl";
        std::vector<std::string> args = {VELMO_PROGRAM, "--headless", "--transcript", transcript};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(runProgram(args, {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"},
                             {"VELMO_BUNDLE=", "DISPLAY="}),
                  0);
        std::string expectedPath = data + "/startup/" + c.name + ".jsonl";
        std::string got = normalized(fileContents(transcript), home.path());
        ASSERT_FALSE(got.empty());
        if (record) {
            std::ofstream(expectedPath, std::ios::binary) << got;
            continue;
        }
        EXPECT_EQ(got, fileContents(expectedPath)) << "the transcript differs from " << expectedPath;
    }
}

}  // namespace
}  // namespace velmo::test
