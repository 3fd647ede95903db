// Pictures of graphics nodes: each fixture is painted by the renderer's text canvas into its
// texture and compared with what headless chromium's canvas draws from the same canvas calls,
// recorded here (a recording canvas standing in) into graphics_calls.json.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "../FakeTextCanvas.h"
#include "CanvasCallGoldens.h"
#include "HeadlessGL.h"
#include "NodeTexturePixels.h"
#include "ShadowAudit.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/webgl/WebGLTestHost.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/GraphicsNode.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/NodeRasteriser.h"
#include "runtime/displaylist/gl/OpenGLRenderer.h"

namespace velmo::test {
namespace {

using S = GLStateShadow;
// Each fixture draws into a graphics node twice. The first pass goes through a NodeRasteriser over
// a recording FakeTextCanvas, whose calls must equal the fixture's array in graphics_calls.json.
// The second goes through the renderer's own rasteriser into a node texture, which is read back
// and held to chromium's golden picture of those same calls. Each test gets a fresh display list
// and renderer, and TearDown destroys every node made() created before dropping the renderer.
constexpr float kPi = 3.14159265f;
constexpr int kTolerance = 6;     // as the vector renderer's pictures
constexpr int kEdgeContrast = 24;

// The gradient words: the box's matrix (a to d scaled as the script sends them), then stops.
std::vector<uint32_t> gradient(float x, float y, float w, float h,
                               std::initializer_list<std::pair<float, uint32_t>> stops) {
    // Maps the unit square from -1 to 1 onto the box: gradient(0, 0, 60, 30, …) gives {30, 0, 0,
    // 15, 30, 15}, half sizes 30 and 15 about the centre (30, 15).
    const float matrix[6] = {w / 2, 0, 0, h / 2, x + w / 2, y + h / 2};
    std::vector<uint32_t> words(6);
    memcpy(words.data(), matrix, sizeof matrix);
    // Each stop appends two words, the offset's float bits and then its colour, so two stops make
    // 6 + 4 = 10 words.
    for (auto [offset, colour] : stops) {
        uint32_t word;
        memcpy(&word, &offset, 4);
        words.push_back(word);
        words.push_back(colour);
    }
    return words;
}

struct Fixture {
    const char* name;
    std::function<void(GraphicsNode&)> draw;
    // Passed to expectMatchesChromium as its maxDiffering, so it is the allowance per fixture,
    // larger for curved and stroked shapes.
    int maxDiffering;  // edge pixels beyond the tolerance
};

const Fixture kFixtures[] = {
    {"rect", [](GraphicsNode& g) { g.beginFill(0x3366CC, 1); g.drawRect(4, 4, 40, 24); g.endFill(); }, 40},
    {"round_rect", [](GraphicsNode& g) {
         g.beginFill(0xCC6633, 1);
         g.drawRoundRect(2, 2, 52, 32, 20, 20);
         g.endFill();
     }, 120},
    {"circle", [](GraphicsNode& g) { g.beginFill(0x22AA55, 0.8f); g.drawCircle(26, 26, 24); g.endFill(); }, 160},
    {"ellipse", [](GraphicsNode& g) { g.beginFill(0x8844CC, 1); g.drawEllipse(2, 2, 60, 30); g.endFill(); }, 160},
    {"arcs", [](GraphicsNode& g) {
         g.lineStyle(3, 0xCC3300, 1);
         g.drawArc(32, 28, 24, -kPi, 0, false);  // the top semicircle
         g.lineStyle(0, 0, 1);
         g.beginFill(0x3366CC, 1);
         g.drawArc(32, 36, 12, 0, kPi, false);
         g.endFill();
     }, 260},
    {"linear_gradient", [](GraphicsNode& g) {
         auto words = gradient(0, 0, 60, 30, {{0, 0xFF0000FF}, {1, 0x0000FFFF}});
         // The 2 is the number of stops handed to gradient above, as the 3 is for the radial
         // fixture.
         g.beginGradientFill(0, 2, words.data());
         g.drawRect(0, 0, 60, 30);
         g.endFill();
     }, 60},
    {"radial_gradient", [](GraphicsNode& g) {
         auto words = gradient(0, 0, 50, 50, {{0, 0xFFFF00FF}, {0.5f, 0x00AA00FF}, {1, 0x0000AA80}});
         g.beginGradientFill(1, 3, words.data());
         g.drawCircle(25, 25, 25);
         g.endFill();
     }, 200},
    {"strokes", [](GraphicsNode& g) {
         g.lineStyle(4, 0x00AA55, 1);
         g.moveTo(4, 4);
         g.lineTo(50, 10);
         g.lineTo(20, 40);
         // No fill is begun, so this rectangle is only stroked, one pixel wide in black.
         g.lineStyle(1, 0x000000, 1);
         g.drawRect(30, 20, 20, 20);
     }, 320},
};

class GraphicsPictureTest : public WebGLTest, public ::testing::WithParamInterface<Fixture> {
protected:
    void SetUp() override {
        WebGLTest::SetUp();
        ASSERT_TRUE(resetDisplayListTables());
        NativeRender::createDisplayList();
        renderer = std::make_unique<OpenGLRenderer>();
        renderer->initGL();
    }
    void TearDown() override {
        for (uint32_t id : nodes)
            NativeRender::destroyNode(int32_t(id));
        renderer.reset();
        NativeRender::destroyDisplayList();
        WebGLTest::TearDown();
    }
    // Makes a new node each call and keeps its id for TearDown, so the recording pass and the
    // painting pass each run the fixture's drawing on a node of their own.
    GraphicsNode* made() {
        auto* g = static_cast<GraphicsNode*>(NativeRender::createNode(ScriptTypeGraphics));
        nodes.push_back(g->id);
        GetParam().draw(*g);
        return g;
    }
    Picture pixels(const CountedRef<NodeTexture>& texture) { return nodeTexturePixels(*renderer, texture); }

    std::unique_ptr<OpenGLRenderer> renderer;
    std::vector<uint32_t> nodes;
};

TEST_P(GraphicsPictureTest, MatchesChromiumDrawingTheSameCalls) {
    const Fixture& fixture = GetParam();
    FakeTextCanvas recorder;
    NodeRasteriser recording(recorder);
    ASSERT_TRUE(recording.rasteriseGraphics(*made()));
    // Static, so the JSON file is parsed once for all fixtures; rewrites then go into that one
    // document, keeping the other fixtures' arrays in the file.
    static RecordedCanvasCalls recorded("graphics_calls.json");
    ASSERT_TRUE(recorded.matches(fixture.name, recorder.calls));

    GraphicsNode* painted = made();
    ASSERT_TRUE(renderer->rasteriser()->rasteriseGraphics(*painted));
    Picture ours = pixels(painted->texture);
    // An empty answer means the GL state record still equals GL after the painting.
    EXPECT_EQ(auditShadow(*renderer->context()->getGLContext()->getStateShadow()), "");
    expectMatchesChromium(fixture.name, ours, kTolerance, kEdgeContrast, fixture.maxDiffering);
}

// Names each instance after its fixture, so names must stay unique and made of letters, digits and
// underscores as gtest requires.
INSTANTIATE_TEST_SUITE_P(Fixtures, GraphicsPictureTest, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo::test
