// The program `velmo` run headless around the fixture game with the channel aggregation client
// and the SDK against the loopback SDK server: the start-up, the login request opening the login
// window over the game, and the forced-update prompt over the game.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "FaultServer.h"
#include "GoldenImage.h"
#include "ProgramRun.h"
#include "TestTempDir.h"
#include "platform/foundation/Value.h"

namespace velmo::test {
namespace {

using platform::Value;

class SdkShellRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server shares the bundle's shift table and sign key.
        server = std::make_unique<ChildProgram>(std::vector<std::string>{
            "python3", source + "/tests/sdk/server/sdk_server.py", "--settings", source + "/app/bundle/settings.json",
            "--exit-on-stdin-close"});
        ASSERT_TRUE(server->started());
        std::string line = server->readLine();
        const std::string prefix = "listening 127.0.0.1:";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        port = atoi(line.c_str() + prefix.size());
    }

    // Runs velmo headless on the fixture game with the channel client; returns the exit status
    // and keeps the transcript's lines.
    int run(int frames, std::vector<std::string> extra = {}) {
        std::string transcriptPath = home / "transcript.jsonl";
        std::vector<std::string> args = {
            VELMO_PROGRAM, "--headless", "--frames", std::to_string(frames), "--entry-script",
            source + "/tests/data/shell/game/game.js", "--transcript", transcriptPath, "--option", "runtime.mode=0",
            "--setting", "aggregation.client=channel", "--setting",
            "sdk.baseUrl=http://127.0.0.1:" + std::to_string(port) + "/", "--setting",
            "shell.entryUrl=https://fixture.example/index.html"};
        args.insert(args.end(), extra.begin(), extra.end());
        int status = runProgram(args, {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"},
                                {"VELMO_BUNDLE=", "DISPLAY="});
        lines.clear();
        std::ifstream in(transcriptPath);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return status;
    }
    bool said(const std::string& text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool saidBoth(const std::string& a, const std::string& b) const {
        for (const std::string& line : lines)
            if (line.find(a) != std::string::npos && line.find(b) != std::string::npos)
                return true;
        return false;
    }
    std::vector<Value> journal() const {
        Value entries;
        EXPECT_TRUE(Value::fromJson(rawHttpGet(port, "/__velmo/journal"), entries));
        return entries.array() ? *entries.array() : std::vector<Value>();
    }

    std::string source = getenv("VELMO_SOURCE_DIR");
    TempDir home;
    std::unique_ptr<ChildProgram> server;
    int port = 0;
    std::vector<std::string> lines;
};

TEST_F(SdkShellRunTest, TheSdkStartsAndTheLoginOpensTheLoginWindow) {
    // The stepped frames outrun the loopback: without waiting for the SDK's requests a loaded
    // machine ends the run before the start-up's call has even left.
    ASSERT_EQ(run(120, {"--size", "40x60", "--await-transfers"}), 0);
    EXPECT_TRUE(said("初始化成功"));
    EXPECT_TRUE(saidBoth(R"("name":"@onClickLogin")", R"("op":"callnative")"));
    EXPECT_TRUE(said("SDK screens: login window installed"));
    EXPECT_FALSE(said("login window requested")) << "the seam's stand-in is replaced";
    EXPECT_FALSE(said("登录失败"));
    // The start-up's call, answered before the login; then the window's register form asking for
    // a proposed name as it loads.
    std::vector<Value> entries = journal();
    ASSERT_EQ(entries.size(), 2u);
    const Value::Dictionary& startup = *entries[0].dictionary();
    EXPECT_EQ(startup.at("path"), Value("Service/getkefu"));
    EXPECT_EQ(startup.at("fields"),
              Value(Value::Dictionary{{"z", "101"}, {"x", "ios"}, {"v", "4"}, {"g", "1001"}, {"f", "vlmo"}}));
    EXPECT_EQ(entries[1].dictionary()->at("path"), Value("login/oneRegister"));
}

TEST_F(SdkShellRunTest, TheLoginWindowStandsOverTheGame) {
    std::string frame = home / "login.png";
    ASSERT_EQ(run(240, {"--size", "375x667", "--scale", "1", "--await-transfers", "--dump-frame", "240:" + frame}), 0);
    Picture picture;
    ASSERT_TRUE(loadPNG(frame, picture));
    // The window's dim and the panel, dropped in 0.5 s after the login (itself after the start-up's
    // reply, which comes in wall time: the frames wait for it); tolerance 3 a
    // channel, as the prompt's below: only the blending over the game's picture may round apart.
    EXPECT_TRUE(matchesGolden(picture, "sdk_login_window_over_game.png", 3));
}

TEST_F(SdkShellRunTest, TheFakeClientsScriptStillWins) {
    ASSERT_EQ(run(120, {"--size", "40x60", "--fake-aggregation", source + "/tests/data/shell/aggregation.json"}), 0);
    EXPECT_TRUE(said("fixture: onUserInfo uid"));
    EXPECT_FALSE(said("QxLoginVC"));
    EXPECT_TRUE(journal().empty()) << "the SDK never started";
}

TEST_F(SdkShellRunTest, AnUpdateAddressPutsThePromptOverTheGame) {
    ASSERT_EQ(rawHttpRequest(port, "POST", "/__velmo/replies",
                             R"({"Service/getkefu": {"code": 1, "msg": "ok", "data": {"url": "https://example.com/app"}}})"),
              "{\"ok\": true}");
    // The reply comes back over the loopback in wall time while the frames run on the stepped
    // clock: the frames wait for it, or on a loaded machine the last one can come first.
    std::string frame = home / "prompt.png";
    ASSERT_EQ(run(240, {"--size", "375x667", "--scale", "1", "--await-transfers", "--dump-frame", "240:" + frame}), 0);
    Picture picture;
    ASSERT_TRUE(loadPNG(frame, picture));
    // The reply shows a prompt, and so does every login while the address stands: when the reply
    // beats the fixture's login at start, two identical prompts lie one over the other, which
    // shows only in their edges' antialiasing. Which comes first is the loopback's timing, so
    // either picture is right. Tolerance 3 a channel: the prompt's text and rounded edges are
    // drawn by the same fonts and rasteriser as the goldens; only the blending over the game's
    // picture may round apart.
    EXPECT_TRUE(matchesGolden(picture, "sdk_update_prompt_once_over_game.png", 3) ||
                matchesGolden(picture, "sdk_update_prompt_over_game.png", 3));
}

// With --await-transfers a stepped frame waits for the SDK's requests: a reply the server holds
// back for a second and a half (then drops) still reaches the SDK on the frame after its request
// went out, as on any machine. (The start-up's request leaves at the launch; its failure is
// logged.)
TEST_F(SdkShellRunTest, AwaitingTransfersBringsASlowReplyOnTheNextFrame) {
    ASSERT_EQ(rawHttpRequest(port, "POST", "/__velmo/replies",
                             R"({"Service/getkefu": {"delay": 1.5, "drop": true}})"),
              "{\"ok\": true}");
    ASSERT_EQ(run(20, {"--size", "40x60", "--await-transfers"}), 0);
    int frame = -1;
    for (const std::string& line : lines) {
        Value entry;
        if (line.find("errorStr = ") != std::string::npos && Value::fromJson(line, entry) &&
            entry.dictionary() && entry.dictionary()->count("frame"))
            frame = int(entry.dictionary()->at("frame").asInteger());
    }
    EXPECT_GE(frame, 0) << "the refusal was logged";
    EXPECT_LE(frame, 2) << "on the first frames, though the reply took 1.5 s";
}

}  // namespace
}  // namespace velmo::test
