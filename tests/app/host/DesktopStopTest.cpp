// The desktop host ends when its display goes and on SIGTERM or SIGINT, through the stop that a
// closed window takes: a real X window under xvfb-run, ended by tests/app/host/drive_desktop_stop.sh
// (which bounds each wait), the program's exit status and last lines read back.

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/FileSystem.h"
#include "ProgramRun.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

TEST(DesktopStopTest, TheRunStopsWhenItsDisplayGoesOrItIsSignalled) {
    std::string xvfbRun = platform::findInPath("xvfb-run");
    if (xvfbRun.empty() || platform::findInPath("xdotool").empty())
        GTEST_SKIP() << "xvfb-run or xdotool is absent: the desktop host is not run";
    struct Case {
        const char* how;
        const char* status;  // the program's, as the driver prints it
        const char* line;    // what the program says as it stops
        int wrapper;         // xvfb-run's: 1 when its server is gone before its own clean-up kills it
    } cases[] = {
        {"term", "status 0", "velmo: SIGTERM: the run stopped", 0},
        {"int", "status 0", "velmo: SIGINT: the run stopped", 0},
        {"display-term", "status 1", "velmo: the display went away: the run stopped", 1},
        {"display-kill", "status 1", "velmo: the display went away: the run stopped", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TempDir home;
        std::string out = home / "out.txt";
        // Without --frames the window runs until something ends it.
        std::string run = "'" + xvfbRun + "' -a -s '-screen 0 320x240x24' '" + VELMO_STOP_DRIVER + "' " + c.how +
                          " '" + VELMO_PROGRAM + "' --desktop --game '" + std::string(getenv("VELMO_SOURCE_DIR")) +
                          "/examples/sample' --size 48x72 --scale 1 > '" + out + "' 2>&1";
        int status = runProgram({"/bin/sh", "-c", run}, {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"},
                                {"VELMO_BUNDLE=", "DISPLAY="});
        std::string text = fileContents(out);
        EXPECT_EQ(status, c.wrapper) << text;
        EXPECT_NE(text.find(std::string(c.status) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace velmo::test
