// A page script drawing with WebGL through the bindings, run by the program's headless host: its
// own checks pass and the frame the host dumps matches the golden picture.

#include <gtest/gtest.h>

#include <string>

#include "GoldenImage.h"
#include "LogCapture.h"
#include "HostRunSupport.h"
#include "TestTempDir.h"
#include "app/AppDelegate.h"
#include "app/host/HostSession.h"
#include "app/host/Hosts.h"
#include "platform/foundation/AppFolders.h"

namespace velmo::test {
namespace {

TEST(WebGLPageTest, PageDrawsThroughTheBindingsIntoTheFrameDump) {
    keepMesaDriverLoaded();
    LogCapture log;
    AppHome home;
    host::HostOptions options;
    options.kind = host::HostOptions::Kind::Headless;
    options.frames = 10;
    options.widthPoints = 16;
    options.heightPoints = 16;
    options.scale = 2;
    options.entryScript = std::string(getenv("VELMO_TEST_DATA")) + "/webgl/webgl_page.js";
    options.options = {{"runtime.mode", "0"}};
    options.frameDumps = {{10, home / "frame10.png"}};
    ASSERT_EQ(host::runHeadless(options, [] { return AppDelegate::makeForApplication(); }), 0);

    EXPECT_TRUE(log.contains("passed, 0 failed")) << "the page's own checks";
    EXPECT_FALSE(log.contains("FAIL "));
    Picture picture;
    ASSERT_TRUE(loadPNG(home / "frame10.png", picture));
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.height, 32);
    // The same picture the C++ and script tests draw into a 32 x 32 window.
    EXPECT_TRUE(matchesGolden(picture, "webgl_triangle.png", 2));
}

}  // namespace
}  // namespace velmo::test
