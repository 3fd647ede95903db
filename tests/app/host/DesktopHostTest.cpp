// The program's desktop host in a real X window (under xvfb-run): the window shows the same
// picture of the sample game as the headless host's frame dump.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "GoldenImage.h"
#include "HostRunSupport.h"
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

}  // namespace
}  // namespace velmo::test
