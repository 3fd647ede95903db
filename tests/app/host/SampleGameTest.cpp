// The sample game (examples/sample) as a player meets it, headless on the stepped clock: a tap
// on a falling star scores and sounds, the best score outlives the run, the picture, and the pay
// button, which asks the shell only for a signed-in player.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "../ProgramTranscript.h"
#include "AudioTestSupport.h"
#include "GoldenImage.h"
#include "HostRunSupport.h"

namespace velmo::test {
namespace {

// Where the game puts things on the default 375 x 667 screen (examples/sample/main.js): the first
// star falls at x 208.1 (its seeded column) from y -84 at 0.07 points a millisecond, and is caught
// within 30 points of its centre; the pay button is 240 x 46 points, 28 above the bottom.
constexpr double kFirstStarX = 208.1;
constexpr double kFirstStarY0 = -84, kFirstStarSpeed = 0.07;
constexpr double kPayX = 187.5, kPayY = 616;

struct Tap {
    int frame;
    double x, y;
};

// The first star's centre at a frame: the game counts time from its first frame, the run's first.
double firstStarY(int frame) {
    return kFirstStarY0 + kFirstStarSpeed * (frame - 1) * 1000.0 / 60.0;
}

std::string inputFile(const std::string& path, const std::vector<Tap>& taps) {
    std::ofstream out(path);
    out << "[";
    for (size_t i = 0; i < taps.size(); ++i) {
        const Tap& t = taps[i];
        out << (i ? "," : "") << R"({"frame": )" << t.frame << R"(, "type": "touchBegan", "x": )" << t.x
            << R"(, "y": )" << t.y << R"(, "id": 0}, {"frame": )" << t.frame + 2
            << R"(, "type": "touchEnded", "x": )" << t.x << R"(, "y": )" << t.y << R"(, "id": 0})";
    }
    out << "]";
    return path;
}

// One headless run of the sample in `home` at 375 x 667 points, scale 1; its transcript.
ProgramTranscript runSample(AppHome& home, int frames, const std::vector<Tap>& taps,
                            std::vector<std::string> extra = {}) {
    std::string transcript = home / "transcript.jsonl";
    std::vector<std::string> args = {"velmo", "--headless", "--game",
                                     std::string(getenv("VELMO_SOURCE_DIR")) + "/examples/sample", "--frames",
                                     std::to_string(frames), "--size", "375x667", "--scale", "1", "--transcript",
                                     transcript, "--input", inputFile(home / "input.json", taps)};
    args.insert(args.end(), extra.begin(), extra.end());
    ProgramTranscript read;
    EXPECT_EQ(runProgramHere(args), 0);
    read.read(transcript);
    return read;
}

TEST(SampleGameTest, ACaughtStarSoundsAndItsBestScoreOutlivesTheRun) {
    keepMesaDriverLoaded();
    AppHome home;
    // The first run: one tap on the first star once it is well inside the screen, the mix kept.
    const int tapFrame = 150;
    std::string wav = home / "mix.wav";
    ProgramTranscript first =
        runSample(home, 200, {{tapFrame, kFirstStarX, firstStarY(tapFrame)}}, {"--audio-out", wav});
    EXPECT_LT(first.find("log", "sample: best score 0"), first.size());
    EXPECT_LT(first.find("log", "sample: caught a star, score 1"), first.size());

    // One blip (0.09 s), starting with the tap and not before: the mix is made in step with the
    // stepped clock.
    std::vector<int16_t> mix = ffmpegDecode(wav, 44100);
    ASSERT_FALSE(mix.empty());
    std::vector<float> samples(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        samples[i] = float(mix[i]) / 32768.0f;
    auto [start, end] = soundingRange(samples, 0.01f);
    ASSERT_LT(start, end) << "the tap made no sound";
    double startSeconds = double(start) / 44100, length = double(end - start) / 44100;
    EXPECT_GE(startSeconds, (tapFrame - 3) / 60.0);
    EXPECT_LE(startSeconds, (tapFrame + 30) / 60.0);
    EXPECT_GT(length, 0.04);
    EXPECT_LT(length, 0.2) << "one blip";

    // The second run in the same home starts from the kept best score and shows it; a tap on the
    // pay button without the SDK says so and sends nothing.
    ProgramTranscript second =
        runSample(home, 180, {{150, kPayX, kPayY}}, {"--dump-frame", "180:" + (home / "frame180.png")});
    EXPECT_LT(second.find("log", "sample: best score 1"), second.size());
    EXPECT_EQ(second.count("callnative", "@onClickPay"), 0u);
    EXPECT_EQ(second.count("callnative", "@onClickLogin"), 0u) << "without the SDK nobody is asked to sign in";
    Picture picture;
    ASSERT_TRUE(loadPNG(home / "frame180.png", picture));
    // Two stars, the score line with the star's picture and the kept best, the pay button's note.
    EXPECT_TRUE(matchesGolden(picture, "sample_game.png", 2));
}

// With the option "sample.sdk" the game signs in through the shell; the pay button pays only for
// a signed-in player. The scripted aggregation client stands in for the SDK.
TEST(SampleGameTest, ThePayButtonAsksTheShellForASignedInPlayerOnly) {
    keepMesaDriverLoaded();
    const std::string source = getenv("VELMO_SOURCE_DIR");
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        const char* loginReply;  // the scripted client's login answer; none: no scripted client
        size_t logins, payments;
    } cases[] = {
        {"no SDK", {}, nullptr, 0, 0},
        {"signed in", {"--option", "sample.sdk=1"}, R"({"error": 0, "userId": "7", "userNick": "Ann"})", 1, 1},
        {"login refused", {"--option", "sample.sdk=1"}, R"({"error": 1, "msg": "no"})", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppHome home;
        std::vector<std::string> extra = c.extra;
        if (c.loginReply) {
            std::string script = home / "aggregation.json";
            std::ofstream(script) << R"({"init": {"error": 0}, "login": )" << c.loginReply
                                  << R"(, "pay": {"error": 0, "orderId": "AG-9"}})";
            extra.insert(extra.end(), {"--fake-aggregation", script});
        }
        ProgramTranscript t = runSample(home, 90, {{60, kPayX, kPayY}}, extra);
        EXPECT_EQ(t.count("callnative", "@onClickLogin"), c.logins);
        std::vector<std::string> orders = t.values("callnative", "@onClickPay");
        ASSERT_EQ(orders.size(), c.payments);
        if (c.payments == 0)
            continue;
        // The order names the role the game reported after the login, and the client's answer
        // reaches the shell's log with both order numbers.
        EXPECT_NE(orders[0].find(R"("order_id":"sample-)"), std::string::npos) << orders[0];
        EXPECT_NE(orders[0].find(R"("role_id":"sample-role")"), std::string::npos) << orders[0];
        EXPECT_LT(t.find("callnative", "@reportInfo"), t.find("callnative", "@onClickPay"));
        EXPECT_LT(t.find("log", "充值成功数据：AG-9,sample-"), t.size());
    }
}

}  // namespace
}  // namespace velmo::test
