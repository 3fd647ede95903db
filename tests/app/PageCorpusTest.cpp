// The page corpus: small pages as browser games write them (canvases sized in the markup, in
// their style and by script; pages that draw once, or in timers, and then idle; a resize after
// drawing; two canvases; a 2D canvas as a WebGL texture; scissored clears; a WebGL context made
// in a timer on a canvas of the window's device pixels shown at the window's size; images drawn
// once loaded; text baselines; an async start that throws, heard as "unhandledrejection"; a score
// polled from a no-store URL, counted by the server), each run by the program from a loopback
// server as a player would start it, and its frame compared with the picture headless Chromium
// drew of the same page (tests/tools/pageCorpusGoldens.mjs, committed under
// tests/golden/pages_<name>.png at device scale 1 and pages_<name>_scale2.png at scale 2, as
// phones run). The window is 320 x 240 points, or the size the page's <meta name="window"
// content="WxH"> names, at both scales.
//
// The runtime shows the main canvas over the whole screen, as a game's canvas is on a phone, where
// a browser shows it at its CSS size: the pages size or style their canvas to the window. A canvas
// with no CSS size hangs from the window's top-left corner at its buffer size in CSS pixels, as in
// a browser (webgl_buffer_size_no_css, buffer_size_no_css_2d).

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "FaultServer.h"
#include "GoldenImage.h"
#include "ProgramRun.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

// A frame passes at `minPsnr` dB or better, or with at most `share` of its pixels beyond
// `tolerance` in some channel.
struct Tolerance {
    double minPsnr;
    int tolerance;
    double share;
};

// Flat colours in whole pixels: the two rasterisers agree but for rounding.
constexpr Tolerance kFlat = {40, 4, 0.001};
// A WebGL canvas at scale 2: the browser draws it at its own size and scales the picture up
// with filtering, the runtime draws it at the window's pixels, so every edge of a flat area
// differs over a device pixel (a box drawn at the wrong size or place stays below 20 dB).
constexpr Tolerance kFlatScaledWebGL = {32, 4, 0.001};
// Scaled pictures: the filters differ along the blocks' edges.
constexpr Tolerance kScaledPictures = {30, 16, 0.05};
// Slanted edges (a rotated square, a triangle, round caps) cover their pixels differently.
constexpr Tolerance kSlanted = {30, 16, 0.01};
// Another glyph rasteriser: only where the words sit is compared closely.
constexpr Tolerance kText = {22, 16, 0.03};

// Each page and its tolerance at scale 1 and at scale 2.
struct Page {
    const char* name;
    Tolerance atScale1;
    Tolerance atScale2;
};

const Page kPages[] = {
    {"markup_size_2d", kFlat, kFlat},
    {"markup_size_webgl", kFlat, kFlatScaledWebGL},
    {"markup_and_style", kFlat, kFlat},
    {"set_attribute_size", kFlat, kFlat},
    {"set_attribute_after_context", kFlat, kFlat},
    {"script_size", kFlat, kFlat},
    {"style_size", kFlat, kFlat},
    {"default_size_webgl", kFlat, kFlatScaledWebGL},
    {"default_size_2d", kFlat, kFlat},
    {"draw_once_frame", kFlat, kFlatScaledWebGL},
    {"draw_once_timer", kFlat, kFlatScaledWebGL},
    {"draw_once_2d_timer", kFlat, kFlat},
    {"timers_in_turn", kFlat, kFlat},
    {"resize_after_draw", kFlat, kFlat},
    {"two_canvases", kFlat, kFlat},
    {"canvas_as_texture", kFlat, kFlatScaledWebGL},
    {"scissored_clears", kFlat, kFlatScaledWebGL},
    {"save_restore_styles", kFlat, kFlat},
    {"idle_loop_webgl", kFlat, kFlatScaledWebGL},
    {"idle_loop_2d", kFlat, kFlat},
    {"webgl_default_viewport", kFlat, kFlatScaledWebGL},
    {"webgl_viewport_getter", kFlat, kFlatScaledWebGL},
    {"image_onload_order", kScaledPictures, kScaledPictures},
    {"image_source_rect", kScaledPictures, kScaledPictures},
    {"transforms_2d", kSlanted, kSlanted},
    {"webgl_triangle_once", kSlanted, kSlanted},
    {"alpha_and_lines", kSlanted, kSlanted},
    {"text_baselines", kText, kText},
    {"text_baselines_all", kText, kText},
    {"async_start_throws", kFlat, kFlat},
    {"polled_no_store", kFlat, kFlat},
    {"offscreen_clip", kSlanted, kSlanted},
    {"webgl_render_then_append", kFlat, kFlatScaledWebGL},
    {"webgl_script_draw_idle_loop", kFlat, kFlatScaledWebGL},
    {"webgl_buffer_size_no_css", kFlat, kFlatScaledWebGL},
    {"buffer_size_no_css_2d", kFlat, kFlat},
    {"webgl_late_context", kFlat, kFlatScaledWebGL},
};

// Pages also run with the batch writer (nativeGLBatch), whose commands reach the same contexts
// later and in bulk: neither where a canvas lands nor what a script drew while it loaded (before
// the frames' held-back clears and presents) may depend on the drawing path.
const Page kBatchPages[] = {
    {"webgl_buffer_size_no_css", kFlat, kFlatScaledWebGL},
    {"webgl_script_draw_idle_loop", kFlat, kFlatScaledWebGL},
    {"webgl_default_viewport", kFlat, kFlatScaledWebGL},
    {"canvas_as_texture", kFlat, kFlatScaledWebGL},
    {"webgl_render_then_append", kFlat, kFlatScaledWebGL},
};

// A page, the screen scale, and whether WebGL calls go through the batch writer.
class PageCorpusTest : public ::testing::TestWithParam<std::tuple<Page, int, bool>> {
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
    const Page& page = std::get<0>(GetParam());
    const int scale = std::get<1>(GetParam());
    const bool batch = std::get<2>(GetParam());
    ASSERT_TRUE(server->ok()) << server->error();
    const std::string pages = std::string(getenv("VELMO_SOURCE_DIR")) + "/tests/data/pages/";
    const std::string frame = home / "frame.png";
    // Frames enough for the timers (game time). The pictures and requests a page asks for come in
    // real time: each frame waits for them, or a loaded machine could run every frame first.
    const int frames = 300;
    std::vector<std::string> args = {VELMO_PROGRAM, "--headless", "--frames", std::to_string(frames),
                                     "--size", windowOf(pages + page.name + ".html"), "--scale", std::to_string(scale),
                                     "--entry", server->url(std::string("/static/") + page.name + ".html"),
                                     "--option", "runtime.mode=0", "--await-transfers",
                                     "--dump-frame", std::to_string(frames) + ":" + frame};
    if (batch)
        args.insert(args.end(), {"--option", "nativeGLBatch=true"});
    int status = runProgram(args, {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"},
                            {"VELMO_BUNDLE=", "DISPLAY="}, home / "stderr.txt");
    ASSERT_EQ(status, 0) << fileContents(home / "stderr.txt");
    Picture picture;
    ASSERT_TRUE(loadPNG(frame, picture));
    const std::string golden = std::string("pages_") + page.name + (scale == 1 ? "" : "_scale2") + ".png";
    const Tolerance& t = scale == 1 ? page.atScale1 : page.atScale2;
    ::testing::AssertionResult matched = matchesBrowserFrame(picture, golden, t.minPsnr, t.tolerance, t.share);
    printf("%s at scale %d%s: %s\n", page.name, scale, batch ? " (batch)" : "", matched.message());
    EXPECT_TRUE(matched);
}

std::string pageRunName(const ::testing::TestParamInfo<std::tuple<Page, int, bool>>& info) {
    const auto& [page, scale, batch] = info.param;
    return std::string(page.name) + "_scale" + std::to_string(scale) + (batch ? "_batch" : "");
}

INSTANTIATE_TEST_SUITE_P(Pages, PageCorpusTest,
                         ::testing::Combine(::testing::ValuesIn(kPages), ::testing::Values(1, 2),
                                            ::testing::Values(false)),
                         pageRunName);
INSTANTIATE_TEST_SUITE_P(BatchPages, PageCorpusTest,
                         ::testing::Combine(::testing::ValuesIn(kBatchPages), ::testing::Values(1, 2),
                                            ::testing::Values(true)),
                         pageRunName);

}  // namespace
}  // namespace velmo::test
