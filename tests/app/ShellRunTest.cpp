// The program `velmo` run headless around a fixture game with the scripted aggregation client: the
// conversation between game and shell as its transcript records it, from the launch to the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "ProgramRun.h"
#include "ProgramTranscript.h"
#include "TestTempDir.h"
#include "platform/foundation/Value.h"

namespace velmo::test {
namespace {

using platform::Value;

using Entry = TranscriptEntry;

class ShellRunTest : public ::testing::Test {
protected:
    TempDir home;
    std::string data = std::string(getenv("VELMO_TEST_DATA")) + "/shell";
    ProgramTranscript record;
    std::vector<Entry>& transcript = record.entries;

    // Runs velmo headless on the fixture game for `frames` frames with the fake client and the
    // given extra arguments; reads the transcript. Returns the exit status.
    int run(int frames, std::vector<std::string> extra = {}) {
        std::string transcriptPath = home / "transcript.jsonl";
        std::vector<std::string> args = {
            VELMO_PROGRAM, "--headless", "--frames", std::to_string(frames), "--size", "40x60",
            "--entry-script", data + "/game/game.js", "--fake-aggregation", data + "/aggregation.json",
            "--transcript", transcriptPath, "--option", "runtime.mode=0",
            "--setting", "shell.agentWord=agt", "--setting", "shell.gameShortName=fxgm",
            "--setting", "shell.gameHost=https://fixture.example", "--setting",
            "shell.entryUrl=https://fixture.example/index.html"};
        args.insert(args.end(), extra.begin(), extra.end());
        int status = runProgram(args, {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"},
                                {"VELMO_BUNDLE=", "DISPLAY="});
        record.read(transcriptPath);
        return status;
    }

    size_t find(const std::string& op, const std::string& name, size_t from = 0) const {
        return record.find(op, name, from);
    }
    size_t count(const std::string& op, const std::string& name) const { return record.count(op, name); }
    // The shell's messages and the client's steps, in order: "callnative X", "calljs Y".
    std::vector<std::string> conversation() const {
        std::vector<std::string> out;
        for (const Entry& e : transcript)
            if ((e.op == "callnative" || e.op == "calljs") && e.name != "@onState")
                out.push_back(e.op + " " + e.name);
        return out;
    }
    Value::Dictionary jsonValue(size_t index) const {
        Value v;
        EXPECT_LT(index, transcript.size());
        if (index >= transcript.size() || !Value::fromJson(transcript[index].value, v) || !v.dictionary())
            return {};
        return *v.dictionary();
    }
};

TEST_F(ShellRunTest, GameAndShellConverseThroughTheFakeClient) {
    ASSERT_EQ(run(40), 0);
    ASSERT_FALSE(transcript.empty());

    // Every message of the game is answered as the shell answers it (a switch of accounts twice:
    // at once and when the client's logout arrives), the malformed payment by nothing at all.
    std::vector<std::string> said = conversation();
    std::vector<std::string> expected = {"callnative @initializationSDK", "calljs onInitializeComplete",
                                         "callnative @onClickLogin",       "calljs onUserInfo",
                                         "callnative @SwitchAccount",      "calljs onLogout",
                                         "calljs onLogout",                "callnative @onClickPay"};
    std::vector<std::string> sorted = said, wanted = expected;
    std::sort(sorted.begin(), sorted.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(sorted, wanted) << "the whole conversation, in any order";
    auto at = [&](const std::string& step) { return std::find(said.begin(), said.end(), step) - said.begin(); };
    for (size_t i = 0; i + 1 < 6; ++i)
        EXPECT_LT(at(expected[i]), at(expected[i + 1])) << expected[i] << " before " << expected[i + 1];
    EXPECT_LT(at("calljs onLogout"), at("callnative @onClickPay")) << "the game pays after its first logout";

    size_t init = find("calljs", "onInitializeComplete");
    EXPECT_EQ(jsonValue(init), (Value::Dictionary{{"code", "0"}, {"agent_id", "agt"}, {"channelId", "fxgm"},
                                                  {"pfID", "10000"}, {"host", "https://fixture.example"},
                                                  {"gameVersion", "1.0.0"}}));

    Value::Dictionary user = jsonValue(find("calljs", "onUserInfo"));
    EXPECT_EQ(user["uid"].asString(), "agt_qx01_10001") << "agent word, channel code, user id";
    EXPECT_EQ(user["channelId"].asString(), "qx01");
    EXPECT_EQ(user["userName"].asString(), "Ann");
    EXPECT_EQ(user["token"].asString(), "(secret)") << "the transcript never shows the token";
    EXPECT_EQ(user["deviceId"].asString().size(), 36u);

    // The malformed payment leaves a log line and starts nothing: no recharge is ever logged.
    size_t pay = find("callnative", "@onClickPay");
    EXPECT_LT(find("log", "@onClickPay refused", pay), transcript.size());
    EXPECT_EQ(count("log", "充值"), 0u);

    // The scripts received every answer.
    EXPECT_EQ(count("log", "fixture: onInitializeComplete"), 1u);
    EXPECT_EQ(count("log", "fixture: onUserInfo uid agt_qx01_10001"), 1u);
    EXPECT_EQ(count("log", "fixture: onLogout 2"), 1u);

    // The loading image: shown at the launch, gone once "running" is reported.
    size_t shown = find("host", "loadingImage");
    ASSERT_LT(shown, transcript.size());
    EXPECT_EQ(transcript[shown].value, "shown");
    size_t running = transcript.size();
    for (size_t i = find("callnative", "@onState"); i < transcript.size(); i = find("callnative", "@onState", i + 1))
        if (transcript[i].value == R"({"state":"running"})")
            running = i;
    ASSERT_LT(running, transcript.size());
    size_t removed = find("host", "loadingImage", shown + 1);
    ASSERT_LT(removed, transcript.size());
    EXPECT_EQ(transcript[removed].value, "removed");
    EXPECT_GT(removed, running);
    EXPECT_LE(transcript[removed].frame, transcript[running].frame + 1) << "removed at the next main-queue turn";
    EXPECT_EQ(count("host", "loadingImage"), 2u);
}

TEST_F(ShellRunTest, LoadingImageIsOnTheScreenUntilTheGameRuns) {
    // Frame 1 still shows the bundle's "bg.jpg" stretched over the whole screen (the game first
    // reports running in it); from then on the screen is the game's own picture.
    std::string first = home / "f1.png", later = home / "f10.png";
    ASSERT_EQ(run(10, {"--dump-frame", "1:" + first, "--dump-frame", "10:" + later}), 0);
    Picture loading, game;
    ASSERT_TRUE(loadPNG(first, loading));
    ASSERT_TRUE(loadPNG(later, game));
    EXPECT_TRUE(matchesGolden(loading, "shell_loading_frame.png", 2));
    ASSERT_EQ(game.width, 80);
    ASSERT_EQ(game.height, 120);
    int others = 0;
    for (int y = 0; y < game.height; ++y)
        for (int x = 0; x < game.width; ++x)
            others += game.at(x, y) != 0x4080bfff;  // the fixture's clear colour 0.25, 0.5, 0.75, 1
    EXPECT_EQ(others, 0);
}

TEST_F(ShellRunTest, OfflineLaunchStartsEverythingOnceTheNetworkComes) {
    std::ofstream(home / "input.json") << R"([{"frame": 5, "type": "network", "state": "ReachableViaWWAN"},
                                            {"frame": 9, "type": "network", "state": "ReachableViaWiFi"}])";
    ASSERT_EQ(run(30, {"--network", "NotReachable", "--input", home / "input.json"}), 0);
    size_t shown = find("host", "loadingImage");
    ASSERT_LT(shown, transcript.size());
    EXPECT_GE(transcript[shown].frame, 5) << "nothing of the launch ran before the network came";
    EXPECT_EQ(count("host", "loadingImage"), 2u) << "shown once, removed once";
    size_t init = find("log", "初始化成功");
    ASSERT_LT(init, transcript.size()) << "the aggregation client started too";
    EXPECT_EQ(count("log", "初始化成功"), 1u);
    EXPECT_LT(find("calljs", "onUserInfo"), transcript.size()) << "and the player could sign in";
}

TEST_F(ShellRunTest, UnreadableFakeClientScriptEndsTheRun) {
    EXPECT_EQ(run(1, {"--fake-aggregation", home / "missing.json"}), 2);
}

// With the jsConsole option the shell gives the player its console view: the button sits in the
// corner, and a tap on it shows the console over the game with the lines the game logged.
TEST_F(ShellRunTest, TheScriptConsoleButtonShowsTheGamesConsoleLines) {
    std::string before = home / "before.png", after = home / "after.png";
    std::ofstream(home / "input.json") << R"([{"frame": 20, "type": "touchBegan", "id": 1, "x": 265, "y": 208},
                                              {"frame": 20, "type": "touchEnded", "id": 1, "x": 265, "y": 208}])";
    ASSERT_EQ(run(22, {"--size", "320x240", "--option", "jsConsole=1", "--input", home / "input.json",
                       "--dump-frame", "19:" + before, "--dump-frame", "22:" + after}),
              0);
    Picture hidden, shown;
    ASSERT_TRUE(loadPNG(before, hidden));
    ASSERT_TRUE(loadPNG(after, shown));
    ASSERT_EQ(hidden.width, 640);
    // The button's blue (0, 106, 178) in the bottom right corner, over the game's clear colour.
    auto count = [](const Picture& picture, int x0, int y0, int x1, int y1, auto&& test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(picture.at(x, y));
        return n;
    };
    auto blue = [](uint32_t rgba) { return rgba == 0x006ab2ffu; };
    EXPECT_GT(count(hidden, 320, 340, 640, 480, blue), 2000);
    EXPECT_EQ(count(hidden, 0, 0, 640, 240, [](uint32_t rgba) { return rgba != 0x4080bfffu; }), 0);
    // Shown: the game darkened under the console, and its lines' light text at the top.
    auto dark = [](uint32_t rgba) { return rgba == 0x102030ffu; };
    EXPECT_GT(count(shown, 0, 0, 640, 240, dark), 100000);
    auto light = [](uint32_t rgba) { return (rgba >> 24) > 200 && ((rgba >> 16) & 0xff) > 200; };
    EXPECT_GT(count(shown, 0, 0, 640, 60, light), 50);
    EXPECT_GT(count(shown, 320, 340, 640, 480, blue), 2000) << "the button stays above the console";
}

}  // namespace
}  // namespace velmo::test
