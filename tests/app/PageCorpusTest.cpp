// The page corpus: small pages as browser games write them (canvases sized in the markup, in
// their style and by script; pages that draw once, or in timers, and then idle; a resize after
// drawing; two canvases; a 2D canvas as a WebGL texture; scissored clears; images drawn once
// loaded; text baselines), each run by the program from a loopback server as a player would
// start it, and its frame compared with the picture headless Chromium drew of the same page
// (tests/tools/pageCorpusGoldens.mjs, committed under tests/golden/pages_<name>.png). The window
// is 320 x 240 points at scale 1, or the size the page's <meta name="window" content="WxH"> names.
//
// The runtime shows the main canvas over the whole screen, as a game's canvas is on a phone, where
// a browser shows it at its CSS size: the pages size or style their canvas to the window.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "FaultServer.h"
#include "GoldenImage.h"
#include "ProgramRun.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

// Each page's tolerance: a frame passes at `minPsnr` dB or better, or with at most `share` of
// its pixels beyond `tolerance` in some channel.
struct Page {
    const char* name;
    double minPsnr;
    int tolerance;
    double share;
};

// Flat colours in whole pixels: the two rasterisers agree but for rounding.
constexpr double kFlatPsnr = 40;
constexpr int kFlatTolerance = 4;
constexpr double kFlatShare = 0.001;

const Page kPages[] = {
    {"markup_size_2d", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"markup_size_webgl", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"markup_and_style", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"set_attribute_size", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"set_attribute_after_context", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"script_size", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"style_size", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"default_size_webgl", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"default_size_2d", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"draw_once_frame", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"draw_once_timer", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"draw_once_2d_timer", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"timers_in_turn", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"resize_after_draw", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"two_canvases", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"canvas_as_texture", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"scissored_clears", kFlatPsnr, kFlatTolerance, kFlatShare},
    {"save_restore_styles", kFlatPsnr, kFlatTolerance, kFlatShare},
    // Scaled pictures: the filters differ along the blocks' edges.
    {"image_onload_order", 30, 16, 0.05},
    {"image_source_rect", 30, 16, 0.05},
    // Slanted edges (a rotated square, a triangle, round caps) cover their pixels differently.
    {"transforms_2d", 30, 16, 0.01},
    {"webgl_triangle_once", 30, 16, 0.01},
    {"alpha_and_lines", 30, 16, 0.01},
    // Another font and another glyph rasteriser: only where the words sit is compared closely.
    {"text_baselines", 22, 16, 0.03},
};

class PageCorpusTest : public ::testing::TestWithParam<Page> {
protected:
    static void SetUpTestSuite() {
        server = new FaultServer(false, std::string(getenv("VELMO_SOURCE_DIR")) + "/tests/data/pages");
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    static FaultServer* server;
    TempDir home;
};

FaultServer* PageCorpusTest::server = nullptr;

// The page's window size as "WxH".
std::string windowOf(const std::string& pagePath) {
    std::smatch found;
    const std::string text = fileContents(pagePath);
    static const std::regex meta("<meta name=\"window\" content=\"(\\d+x\\d+)\">");
    return std::regex_search(text, found, meta) ? found[1].str() : "320x240";
}

TEST_P(PageCorpusTest, TheFrameMatchesTheBrowsersPicture) {
    const Page& page = GetParam();
    ASSERT_TRUE(server->ok()) << server->error();
    const std::string pages = std::string(getenv("VELMO_SOURCE_DIR")) + "/tests/data/pages/";
    const std::string frame = home / "frame.png";
    // Frames enough for the timers (game time) and the picture loads (real time).
    const int frames = 300;
    std::vector<std::string> args = {VELMO_PROGRAM, "--headless", "--frames", std::to_string(frames),
                                     "--size", windowOf(pages + page.name + ".html"), "--scale", "1",
                                     "--entry", server->url(std::string("/static/") + page.name + ".html"),
                                     "--option", "runtime.mode=0",
                                     "--dump-frame", std::to_string(frames) + ":" + frame};
    int status = runProgram(args, {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"},
                            {"VELMO_BUNDLE=", "DISPLAY="}, home / "stderr.txt");
    ASSERT_EQ(status, 0) << fileContents(home / "stderr.txt");
    Picture picture;
    ASSERT_TRUE(loadPNG(frame, picture));
    ::testing::AssertionResult matched = matchesBrowserFrame(picture, std::string("pages_") + page.name + ".png",
                                                             page.minPsnr, page.tolerance, page.share);
    printf("%s: %s\n", page.name, matched.message());
    EXPECT_TRUE(matched);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageCorpusTest, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Page>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo::test
