// The program's desktop host in a real X window (under xvfb-run): the window shows the same
// picture of the sample game as the headless host's frame dump, places a page's canvas without a
// CSS size as a browser does, and its frames come at the display's rate.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProgram.h"
#include "DesktopRun.h"
#include "FaultServer.h"
#include "GoldenImage.h"
#include "HostRunSupport.h"
#include "OwnDisplay.h"
#include "ProgramRun.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

TEST(DesktopHostTest, WindowShowsTheSamplesHeadlessPicture) {
    std::string xvfbRun = platform::findInPath("xvfb-run");
    if (xvfbRun.empty())
        GTEST_SKIP() << "xvfb-run is absent: the desktop host is not run";
    TempDir home;
    std::string shot = home / "window180.png";
    // The window's pixels are the headless run's: the same 48 x 72 points at scale 1, and the
    // stepped clock moves the game as far in 180 frames.
    int status = runProgram(
        {xvfbRun, "-a", "-s", "-screen 0 320x240x24", VELMO_PROGRAM, "--desktop", "--game",
         std::string(getenv("VELMO_SOURCE_DIR")) + "/examples/sample", "--stepped-clock", "--frames",
         "180", "--size", "48x72", "--scale", "1", "--dump-frame", "180:" + shot},
        {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"}, {"VELMO_BUNDLE=", "DISPLAY="});
    ASSERT_EQ(status, 0);
    Picture picture;
    ASSERT_TRUE(loadPNG(shot, picture));
    EXPECT_EQ(picture.width, 48);
    EXPECT_EQ(picture.height, 72);
    EXPECT_TRUE(matchesGolden(picture, "sample_frame.png", 1));
}

// In a window, --fps shows the board from the first frame, over the loading image, and the
// start's errors on it; a game whose script failed and that never ran ends the window's run with
// status 1 and the line naming the failure, as a headless run does.
TEST(DesktopHostTest, AFailedStartShowsOnTheBoardAndFailsTheRun) {
    std::string xvfbRun = platform::findInPath("xvfb-run");
    if (xvfbRun.empty())
        GTEST_SKIP() << "xvfb-run is absent: the desktop host is not run";
    TempDir home;
    std::filesystem::create_directories(home / "game");
    std::ofstream(home / "game/velmo.json") << "{\"entryPage\": \"https://game.invalid/index.html\"}";
    std::ofstream(home / "game/index.html") << "<!DOCTYPE html><html><body><script>var a = ;</script></body></html>";
    auto run = [&](bool board, Picture& first, Picture& last) {
        std::string tag = board ? "board" : "plain";
        std::vector<std::string> args = {xvfbRun, "-a", "-s", "-screen 0 640x800x24", VELMO_PROGRAM, "--desktop",
                                         "--game", home / "game", "--frames", "120", "--size", "375x667", "--scale",
                                         "1", "--dump-frame", "1:" + home / (tag + "1.png"), "--dump-frame",
                                         "120:" + home / (tag + "120.png")};
        if (board)
            args.push_back("--fps");
        int status = runProgram(args, {"VELMO_HOME=" + home / tag, "MESA_GLES_VERSION_OVERRIDE=2.0"},
                                {"VELMO_BUNDLE=", "DISPLAY="}, home / (tag + ".txt"));
        EXPECT_TRUE(loadPNG(home / (tag + "1.png"), first));
        EXPECT_TRUE(loadPNG(home / (tag + "120.png"), last));
        return status;
    };
    Picture plainFirst, plainLast, boardFirst, boardLast;
    EXPECT_EQ(run(false, plainFirst, plainLast), 1);
    ASSERT_EQ(run(true, boardFirst, boardLast), 1);
    EXPECT_NE(fileContents(home / "board.txt")
                  .find("velmo: the game did not start: the script https://game.invalid/index.html does not parse at "
                        "line 1, column 9: SyntaxError: Unexpected token ';'\n"),
              std::string::npos)
        << fileContents(home / "board.txt");
    // The board's tint by the version line's right edge, from the first frame, over the loading
    // image; beside it the image is as without the board.
    for (const Picture* shot : {&boardFirst, &boardLast}) {
        EXPECT_GT(shot->mean(120, 148, 36, 44, 0), plainFirst.mean(120, 148, 36, 44, 0) + 30);
        EXPECT_NEAR(shot->mean(154, 170, 36, 44, 2), plainFirst.mean(154, 170, 36, 44, 2), 2);
    }
    // The error lines below it: red text on the panel's half-black.
    auto redPixels = [](const Picture& p) {
        int count = 0;
        for (int y = 48; y < 160; ++y)
            for (int x = 0; x < 300; ++x) {
                const uint8_t* px = &p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
                count += px[0] > 150 && px[1] < 90 && px[2] < 90;
            }
        return count;
    };
    EXPECT_GT(redPixels(boardLast), 100);
    EXPECT_EQ(redPixels(plainLast), 0);
}

// The picture at twice its size, each pixel made four.
Picture doubled(const Picture& picture) {
    Picture twice;
    twice.width = picture.width * 2;
    twice.height = picture.height * 2;
    twice.rgba.resize(size_t(twice.width) * size_t(twice.height) * 4);
    for (int y = 0; y < twice.height; ++y)
        for (int x = 0; x < twice.width; ++x)
            std::memcpy(
                &twice.rgba[(size_t(y) * size_t(twice.width) + size_t(x)) * 4],
                &picture.rgba[(size_t(y / 2) * size_t(picture.width) + size_t(x / 2)) * 4], 4);
    return twice;
}

// A page's canvas without a CSS size, sized to the window's device pixels, hangs from the
// window's top-left corner at its buffer size in CSS pixels in the window as headless and as in a
// browser: whole at scale 1, its top-left quarter at scale 2, from either drawing path. The
// window is the page's 320 x 240 points at both scales: at scale 2 its pixels, doubled, are
// compared with the browser's picture.
TEST(DesktopHostTest, WindowPlacesACanvasWithoutCssSizeAsTheBrowser) {
    std::string xvfbRun = platform::findInPath("xvfb-run");
    if (xvfbRun.empty())
        GTEST_SKIP() << "xvfb-run is absent: the desktop host is not run";
    const std::string pages = std::string(getenv("VELMO_SOURCE_DIR")) + "/tests/data/pages";
    FaultServer server(false, pages);
    ASSERT_TRUE(server.ok()) << server.error();
    struct Case {
        const char* page;
        int scale;
    };
    const Case cases[] = {
        {"webgl_buffer_size_no_css", 1},
        {"webgl_buffer_size_no_css", 2},
        {"buffer_size_no_css_2d", 1},
        {"buffer_size_no_css_2d", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " at scale " + std::to_string(c.scale));
        TempDir home;
        std::string shot = home / "window.png";
        int status = runProgram(
            {xvfbRun, "-a", "-s", "-screen 0 640x480x24", VELMO_PROGRAM, "--desktop",
             "--stepped-clock", "--frames", "60", "--size", "320x240", "--scale",
             std::to_string(c.scale), "--entry",
             server.url(std::string("/static/") + c.page + ".html"), "--option", "runtime.mode=0",
             "--dump-frame", "60:" + shot},
            {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"},
            {"VELMO_BUNDLE=", "DISPLAY="}, home / "stderr.txt");
        ASSERT_EQ(status, 0) << fileContents(home / "stderr.txt");
        Picture picture;
        ASSERT_TRUE(loadPNG(shot, picture));
        const std::string golden =
            std::string("pages_") + c.page + (c.scale == 1 ? "" : "_scale2") + ".png";
        // At scale 2 the window's pixels are the picture's halved, doubled back here: every edge
        // differs over a pixel (a quarter of another colour stays below 20 dB).
        ::testing::AssertionResult matched = matchesBrowserFrame(
            c.scale == 1 ? picture : doubled(picture), golden, c.scale == 1 ? 40 : 32, 4, 0.001);
        printf("%s at scale %d in the window: %s\n", c.page, c.scale, matched.message());
        EXPECT_TRUE(matched);
    }
}

// A frame as --frame-times writes it.
struct FrameTime {
    int frame;
    double seconds;
    bool shown;
};
std::vector<FrameTime> readFrameTimes(const std::string& path) {
    std::vector<FrameTime> out;
    std::ifstream in(path);
    FrameTime f{};
    int shown = 0;
    while (in >> f.frame >> f.seconds >> shown) {
        f.shown = shown != 0;
        out.push_back(f);
    }
    return out;
}

// No second of a stretch holds more frames than the display shows (61 beginnings: both ends of
// 60 periods), however late a busy machine wakes the host.
void expectNoFasterThanTheDisplay(const std::vector<double>& begins, const char* what) {
    for (size_t first = 0, last = 0; first < begins.size(); ++first) {
        while (last < begins.size() && begins[last] < begins[first] + 1)
            ++last;
        EXPECT_LE(last - first, 61u) << what << ": the second from frame " << first << " of " << begins.size();
    }
}

// The sample on the SDK's login window, in a window of an X server whose presents return at once
// (as Xvfb's do): the display link paces the frames at the display's 60 Hz from the clock, where
// they used to follow each other as fast as they were drawn (some 300-450 a second). Read from the
// times 90 frames began: no second holds more than the display's frames, whatever the
// machine's load (a busy machine only makes them fewer; the rate itself is desktop_pacing_bench's).
// Hidden, the window presents nothing, its frames keep that pace and go on (xdotool unmaps it;
// skipped without xdotool).
TEST(DesktopHostTest, TheSampleOnTheLoginWindowRunsNoFasterThanTheDisplay) {
    if (platform::findInPath("Xvfb").empty())
        GTEST_SKIP() << "Xvfb is absent: the desktop host is not run";
    OwnXServer x("640x800x24");
    ASSERT_FALSE(x.display.empty());
    std::string source = getenv("VELMO_SOURCE_DIR");
    ChildProgram server({"python3", source + "/tests/sdk/server/sdk_server.py", "--port", "0", "--settings",
                         source + "/app/bundle/settings.json", "--replies", source + "/examples/sample/sdk-replies.json",
                         "--exit-on-stdin-close"});
    std::string listening = server.started() ? server.readLine() : std::string();
    ASSERT_EQ(listening.rfind("listening 127.0.0.1:", 0), 0u) << listening;
    TempDir home;
    std::string transcript = home / "transcript.jsonl", times = home / "frames.txt";
    DesktopRun run(x.display, home.path());
    ASSERT_TRUE(run.start({VELMO_PROGRAM, "--desktop", "--game", source + "/examples/sample", "--option", "sample.sdk=1",
                           "--setting", "aggregation.client=channel", "--setting",
                           "sdk.baseUrl=http://127.0.0.1:" + listening.substr(20) + "/", "--transcript", transcript,
                           "--frame-times", times},
                          {"VELMO_HOME=" + home / "app", "MESA_GLES_VERSION_OVERRIDE=2.0"}));
    // Each wait is for something the running program writes, bounded.
    auto waitFor = [&](const std::function<bool()>& condition) {
        for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             std::chrono::steady_clock::now() < limit && run.running();) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    // The frame the login window asked for its first login on, and its time.
    double loginShown = -1;
    ASSERT_TRUE(waitFor([&] {
        size_t at = fileContents(transcript).find("\"name\":\"@onClickLogin\"");
        if (at == std::string::npos)
            return false;
        std::string text = fileContents(transcript);
        size_t line = text.rfind('\n', at);
        int frame = atoi(text.c_str() + text.find("\"frame\":", line == std::string::npos ? 0 : line) + 8);
        for (const FrameTime& f : readFrameTimes(times))
            if (f.frame == frame)
                loginShown = f.seconds;
        return loginShown > 0;
    })) << "no login window";
    // Half a second for the panel to come in, then 90 frames, however long a busy machine takes.
    double from = loginShown + 0.5;
    auto stretch = [&](double begin, double end, bool shown) {
        std::vector<double> out;
        for (const FrameTime& f : readFrameTimes(times))
            if (f.seconds >= begin && f.seconds < end && f.shown == shown)
                out.push_back(f.seconds);
        return out;
    };
    ASSERT_TRUE(waitFor([&] { return stretch(from, 1e9, true).size() >= 90; })) << "the frames after the login window";
    std::vector<double> shown = stretch(from, 1e9, true);
    std::cout << "window: " << (shown.size() - 1) / (shown.back() - shown.front()) << " frames a second\n";
    expectNoFasterThanTheDisplay(shown, "shown");

    if (platform::findInPath("xdotool").empty()) {
        EXPECT_EQ(run.stop(), 0);
        return;
    }
    ASSERT_TRUE(run.findWindow());
    run.tool({"xdotool", "windowunmap", "--sync", run.window});
    double hiddenFrom = -1;
    // The hidden window's frames go on: 30 of them.
    ASSERT_TRUE(waitFor([&] {
        for (const FrameTime& f : readFrameTimes(times))
            if (!f.shown && hiddenFrom < 0)
                hiddenFrom = f.seconds;
        return hiddenFrom > 0 && stretch(hiddenFrom, 1e9, false).size() >= 30;
    })) << "the hidden window's frames";
    std::vector<double> hidden = stretch(hiddenFrom, 1e9, false);
    std::cout << "hidden: " << (hidden.size() - 1) / (hidden.back() - hidden.front()) << " frames a second\n";
    expectNoFasterThanTheDisplay(hidden, "hidden");
    EXPECT_EQ(run.stop(), 0);
}

}  // namespace
}  // namespace velmo::test
