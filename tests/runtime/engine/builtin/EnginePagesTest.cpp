// Real game engines in the browser environment, through the whole program: pixi.js and Phaser
// (pinned in package.json) each draw a still scene (shapes, text, a sprite from a texture drawn
// on a 2D canvas) in the headless host, and the frame matches the frame headless Chromium drew of
// the same page (tests/tools/engineSceneGoldens.mjs). The runtime starts from a page with an
// empty body, loaded through the document, and runs the engine and the scene as the page's
// scripts; the scene ends the run well once it has drawn. browserGaps.js lends the members the
// engines need that the runtime lacks.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "GoldenImage.h"
#include "ProgramRun.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

struct EngineScene {
    const char* name;
    const char* engineScript;  // under node_modules
    const char* sceneScript;   // under tests/runtime/engine/builtin/engines
    const char* golden;
};

class EnginePagesTest : public ::testing::TestWithParam<EngineScene> {};

TEST_P(EnginePagesTest, TheSceneMatchesTheBrowsersFrame) {
    const EngineScene& scene = GetParam();
    TempDir home;
    const std::string source = getenv("VELMO_SOURCE_DIR");
    const std::string scenes = source + "/tests/runtime/engine/builtin/engines/";
    {
        std::ofstream loader(home / "loadPage.js");
        loader << "VelmoTestHost.loadPage('" << scenes << "blank.html');\n";
    }
    const std::string run = std::string(VELMO_PROGRAM) + " --headless --mode 0 --size 320x240 --scale 1" +
                            " --js-test " + (home / "loadPage.js") + " --js-test " + scenes + "browserGaps.js" +
                            " --js-test " + source + "/node_modules/" + scene.engineScript +
                            " --js-test " + scenes + "sceneParts.js" +
                            " --js-test " + scenes + scene.sceneScript +
                            " --frames 30 --dump-frame 30:" + (home / "frame.png");
    int status = runProgram({"/bin/sh", "-c", run + " > '" + (home / "out.txt") + "' 2>&1"},
                            {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"});
    const std::string out = fileContents(home / "out.txt");
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("1 passed, 0 failed"), std::string::npos) << out;
    Picture frame;
    ASSERT_TRUE(loadPNG(home / "frame.png", frame)) << out;
    // Within PSNR 30 dB of the browser's frame, or at most 1 % of pixels beyond 16 in a channel:
    // the glyphs' rasterisation and the edges of the shapes differ by a pixel here and there.
    ::testing::AssertionResult matched = matchesBrowserFrame(frame, scene.golden, 30, 16, 0.01);
    printf("%s\n", matched.message());
    EXPECT_TRUE(matched);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, EnginePagesTest,
    ::testing::Values(EngineScene{"pixi", "pixi.js/dist/pixi.min.js", "pixiScene.js", "engine_pixi_scene.png"},
                      EngineScene{"phaser", "phaser/dist/phaser.min.js", "phaserScene.js", "engine_phaser_scene.png"}),
    [](const ::testing::TestParamInfo<EngineScene>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo::test
