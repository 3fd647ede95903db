// The desktop host in an X window under xvfb-run, driven by xdotool as a user: a click opens the
// game's text box, typing "abc" and Return give the scripts the same notifies as a headless run,
// and the window shows the box with the typed text and the caret.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "GoldenImage.h"
#include "HostRunSupport.h"
#include "ProgramRun.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

TEST(DesktopTextInputTest, AClickOpensTheBoxAndTypingReachesTheGame) {
    std::string xvfbRun = platform::findInPath("xvfb-run");
    if (xvfbRun.empty() || platform::findInPath("xdotool").empty())
        GTEST_SKIP() << "xvfb-run or xdotool is absent: the desktop host is not driven";
    TempDir home;
    std::string script = home / "entry.js";
    std::ofstream(script) << kTipsScript << R"(
        var canvas = velmo_native.createCanvas(true);
        canvas.addEventListener('touchstart', function () {
            input.show(1, 7, JSON.stringify({x: 10, y: 10, w: 150, h: 30, maxLength: -1, font_size: 16}));
            tip('shown');
        });
        // Two frames after the typed text reached the scripts, the frame that showed it is on the
        // screen: the driver may take its screenshot.
        input.notify = function (code, value) {
            tip('notify ' + code + ' ' + value);
            if (code === 1 && value === 'abc')
                requestAnimationFrame(function () { requestAnimationFrame(function () { tip('drawn'); }); });
        };
        tip('ready');
    )";
    std::string transcript = home / "transcript.jsonl";
    std::string shot = home / "window.png";
    int status = runProgram({xvfbRun, "-a", "-s", "-screen 0 320x240x24", VELMO_TEST_DRIVER, transcript,
                             VELMO_WINDOW_SHOT, shot, VELMO_PROGRAM, "--desktop", "--entry-script", script, "--mode", "0", "--size",
                             "200x120", "--scale", "1", "--transcript", transcript},
                            {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"},
                            {"VELMO_BUNDLE=", "DISPLAY="});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shellTips(transcript), (std::vector<std::string>{"ready", "shown", "notify 1 a", "notify 1 ab",
                                                          "notify 1 abc", "drawn", "notify 2 7"}));
    Picture picture;
    ASSERT_TRUE(loadPNG(shot, picture));
    EXPECT_EQ(picture.width, 200);
    EXPECT_EQ(picture.height, 120);
    // Text edges may fall differently with another pango or freetype: a few edge pixels may.
    EXPECT_TRUE(matchesGolden(picture, "textinput_desktop_window.png", 2, 0.01));
}

}  // namespace
}  // namespace velmo::test
