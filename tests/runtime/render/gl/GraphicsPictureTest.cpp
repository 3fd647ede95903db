// Pictures of graphics nodes: each fixture is painted by the renderer's text canvas into its
// texture and compared with what headless chromium's canvas draws from the same canvas calls.
// The calls are recorded here (a recording canvas standing in) and kept in graphics_calls.json,
// from which tests/tools/make_graphics_goldens.mjs makes the golden pictures; a change of the
// calls fails until the goldens are made again. VELMO_WRITE_CANVAS_CALLS=1 rewrites the file.

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "../FakeTextCanvas.h"
#include "GoldenImage.h"
#include "HeadlessGL.h"
#include "NodeTexturePixels.h"
#include "PictureCompare.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "ShadowAudit.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/webgl/WebGLTestHost.h"
#include "runtime/render/DisplayListTables.h"
#include "runtime/render/GraphicsNode.h"
#include "runtime/render/NativeRender.h"
#include "runtime/render/NodeRasteriser.h"
#include "runtime/render/gl/OpenGLRenderer.h"

namespace velmo::test {
namespace {

using S = GLStateShadow;
constexpr float kPi = 3.14159265f;
constexpr int kTolerance = 6;     // as the vector renderer's pictures
constexpr int kEdgeContrast = 24;

// Resolves a path under this test's source directory, taken from VELMO_SOURCE_DIR, or from the
// working directory when that is unset. Both the recorded calls file and the golden PNGs are found
// this way.
std::string sourcePath(const std::string& relative) {
    const char* source = getenv("VELMO_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/runtime/render/gl/" + relative;
}

// The gradient words: the box's matrix (a to d scaled as the script sends them), then stops.
std::vector<uint32_t> gradient(float x, float y, float w, float h,
                               std::initializer_list<std::pair<float, uint32_t>> stops) {
    // Maps the unit box onto the rectangle, with half the width and height as scale and the centre
    // as translation; for gradient(0, 0, 60, 30, ...) this is {30, 0, 0, 15, 30, 15}.
    const float matrix[6] = {w / 2, 0, 0, h / 2, x + w / 2, y + h / 2};
    std::vector<uint32_t> words(6);
    // The six floats are copied bit for bit into words, as is each stop offset below, so float
    // bits and packed colours share one uint32 list; with two stops the list holds 6 + 2 * 2 = 10
    // words.
    memcpy(words.data(), matrix, sizeof matrix);
    for (auto [offset, colour] : stops) {
        uint32_t word;
        memcpy(&word, &offset, 4);
        words.push_back(word);
        words.push_back(colour);
    }
    return words;
}

// One picture case. Its name keys the recorded calls, the golden PNG and the failure files, and
// draw runs on a fresh node twice per test, once to record the calls and once to paint.
struct Fixture {
    const char* name;
    std::function<void(GraphicsNode&)> draw;
    int maxDiffering;  // edge pixels beyond the tolerance
};

// Each entry becomes one parameterised test named after it, so every name must be unique and valid
// as a test name.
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
         // The 2 matches the two stops passed to gradient; the first argument is 0 here and 1 in
         // the radial fixture below.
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
         g.lineStyle(1, 0x000000, 1);
         g.drawRect(30, 20, 20, 20);
     }, 320},
};

// Each test gets a fresh display list and GL renderer over the WebGL test host, and every node it
// makes is tracked so TearDown can destroy it.
class GraphicsPictureTest : public WebGLTest, public ::testing::WithParamInterface<Fixture> {
protected:
    void SetUp() override {
        WebGLTest::SetUp();
        // The tables must reset before the display list is made; if they do not, the assert stops
        // SetUp and the test does not run.
        ASSERT_TRUE(resetDisplayListTables());
        NativeRender::createDisplayList();
        renderer = std::make_unique<OpenGLRenderer>();
        renderer->initGL();
    }
    void TearDown() override {
        // Nodes go first, then the renderer, then the display list, which reverses the order in
        // which SetUp built them.
        for (uint32_t id : nodes)
            NativeRender::destroyNode(int32_t(id));
        renderer.reset();
        NativeRender::destroyDisplayList();
        WebGLTest::TearDown();
    }
    // Creates a graphics node, records its id for TearDown and runs the current fixture's drawing
    // on it. Each call gives a new node, so the recording pass and the painting pass never share
    // one.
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

// The calls of every fixture, as recorded; rewritten on request.
rapidjson::Document& recordedCalls() {
    // Loaded once per process and shared by all fixtures. A missing or unparsable file gives an
    // empty object, so each fixture then fails its HasMember check below instead of crashing.
    static rapidjson::Document document = [] {
        rapidjson::Document d;
        std::ifstream file(sourcePath("graphics_calls.json"));
        std::stringstream text;
        text << file.rdbuf();
        d.Parse(text.str().c_str());
        if (!d.IsObject())
            d.SetObject();
        return d;
    }();
    return document;
}

void writeRecordedCalls() {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 1);
    // The whole document is written each time, so the file holds every fixture's calls, not only
    // the one just recorded.
    recordedCalls().Accept(writer);
    std::ofstream(sourcePath("graphics_calls.json")) << buffer.GetString() << "\n";
}

TEST_P(GraphicsPictureTest, MatchesChromiumDrawingTheSameCalls) {
    const Fixture& fixture = GetParam();
    FakeTextCanvas recorder;
    NodeRasteriser recording(recorder);
    // First pass: the node is rasterised into the recording canvas only to capture its canvas
    // calls, which are compared with the kept list below.
    ASSERT_TRUE(recording.rasteriseGraphics(*made()));
    rapidjson::Document& all = recordedCalls();
    // With the variable set, this fixture's entry is replaced and the file rewritten before the
    // check, so the comparison below passes; the golden pictures are not remade by this.
    if (getenv("VELMO_WRITE_CANVAS_CALLS")) {
        rapidjson::Value calls(rapidjson::kArrayType);
        for (const std::string& call : recorder.calls)
            calls.PushBack(rapidjson::Value(call.c_str(), all.GetAllocator()), all.GetAllocator());
        // Removing first keeps one entry per fixture, since rapidjson's AddMember does not replace
        // an existing key.
        all.RemoveMember(fixture.name);
        all.AddMember(rapidjson::Value(fixture.name, all.GetAllocator()), calls, all.GetAllocator());
        writeRecordedCalls();
    }
    ASSERT_TRUE(all.HasMember(fixture.name)) << "no recorded calls: run with VELMO_WRITE_CANVAS_CALLS=1";
    std::vector<std::string> kept;
    for (const auto& call : all[fixture.name].GetArray())
        kept.emplace_back(call.GetString());
    ASSERT_EQ(recorder.calls, kept)
        << "the calls changed: record them again and run tests/tools/make_graphics_goldens.mjs";

    // Second pass, on a new node: the OpenGL renderer's own rasteriser paints the node's texture,
    // which is then read back as RGBA.
    GraphicsNode* painted = made();
    ASSERT_TRUE(renderer->rasteriser()->rasteriseGraphics(*painted));
    Picture ours = pixels(painted->texture);
    // The audit of the GL state shadow must report nothing after painting.
    EXPECT_EQ(auditShadow(*renderer->context()->getGLContext()->getStateShadow()), "");
    Picture reference;
    ASSERT_TRUE(loadPNG(sourcePath(std::string("golden/") + fixture.name + ".png"), reference));
    // A size mismatch stops the test here, so the pixel comparison below only runs on pictures of
    // equal size.
    ASSERT_EQ(ours.width, reference.width);
    ASSERT_EQ(ours.height, reference.height);
    Picture diff;
    // Pixels differing by more than kTolerance are split. Those near an edge, found with
    // kEdgeContrast, count as differing and are bounded per fixture. Those away from any edge
    // count as offEdge, which must be zero.
    PictureComparison c = comparePictures(ours, reference, diff, kTolerance, kEdgeContrast);
    // The actual and diff pictures are written on failure, or always when VELMO_GRAPHICS_PICTURES
    // is set, into golden-failures under the working directory, not the source tree.
    if (c.offEdge != 0 || c.differing > fixture.maxDiffering || getenv("VELMO_GRAPHICS_PICTURES")) {
        std::filesystem::path dir = std::filesystem::current_path() / "golden-failures";
        std::filesystem::create_directories(dir);
        platform::writeRGBAPNG((dir / (std::string(fixture.name) + ".actual.png")).string(),
                               ours.width, ours.height, ours.rgba.data());
        platform::writeRGBAPNG((dir / (std::string(fixture.name) + ".diff.png")).string(),
                               diff.width, diff.height, diff.rgba.data());
    }
    EXPECT_EQ(c.offEdge, 0) << fixture.name << ": pixels beyond " << kTolerance
                            << " away from any edge, first at " << c.firstOffEdgeX << ","
                            << c.firstOffEdgeY << " (diff in golden-failures/)";
    EXPECT_LE(c.differing, fixture.maxDiffering) << fixture.name << ": largest " << c.worst;
    // Printed on success too, so each fixture's margin against its maxDiffering shows in the
    // output.
    printf("%s: %d x %d, %d pixels beyond %d on edges, largest difference %d\n", fixture.name,
           ours.width, ours.height, c.differing, kTolerance, c.worst);
}

// Names each test after its fixture, giving for example
// Fixtures/GraphicsPictureTest.MatchesChromiumDrawingTheSameCalls/rect.
INSTANTIATE_TEST_SUITE_P(Fixtures, GraphicsPictureTest, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo::test
