// The desktop host in an X window under xvfb-run, driven by xdotool as a user: a click opens the
// game's text box, typing "abc" and Return give the scripts the same notifies as a headless run.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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
        tip('ready');
    )";
    std::string transcript = home / "transcript.jsonl";
    int status = runProgram({xvfbRun, "-a", "-s", "-screen 0 320x240x24", VELMO_TEST_DRIVER, transcript,
                             VELMO_PROGRAM, "--desktop", "--entry-script", script, "--mode", "0", "--size",
                             "200x120", "--scale", "1", "--transcript", transcript},
                            {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"},
                            {"VELMO_BUNDLE=", "DISPLAY="});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(shellTips(transcript), (std::vector<std::string>{"ready", "shown", "notify 1 a", "notify 1 ab",
                                                          "notify 1 abc", "notify 2 7"}));
}

}  // namespace
}  // namespace velmo::test
