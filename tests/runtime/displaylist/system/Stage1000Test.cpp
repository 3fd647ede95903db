// The display list through the whole program: tests/data/render/stage1000.js drives it as a game
// engine would (containers with alpha and tint, 1,000 moving bitmaps of one atlas, a 9-slice, a
// render texture read back, a particle emitter), and frame 120 matches the golden picture.

#include <gtest/gtest.h>

#include <string>

#include "GoldenImage.h"
#include "ProgramRun.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

TEST(Stage1000Test, AnEngineShapedSceneDrawsItsGoldenFrame) {
    TempDir home;
    std::string source = getenv("VELMO_SOURCE_DIR");
    std::string run = std::string(VELMO_PROGRAM) + " --headless --size 320x240 --scale 1 --option nativeRender=1" +
                      " --entry-script " + source + "/tests/data/render/stage1000.js --frames 120" +
                      " --dump-frame 120:" + (home / "frame120.png");
    int status = runProgram({"/bin/sh", "-c", run + " > '" + (home / "out.txt") + "' 2>&1"},
                            {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"});
    std::string out = fileContents(home / "out.txt");
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("stage1000:"), std::string::npos) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    Picture frame;
    ASSERT_TRUE(loadPNG(home / "frame120.png", frame));
    EXPECT_TRUE(matchesGolden(frame, "dlscript_stage1000.png", 2));
}

}  // namespace
}  // namespace velmo::test
