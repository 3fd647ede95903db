// Painting text and graphics nodes on a recording canvas: texture sizes at canvas scales and at
// the texture limit, path replay (fills, gradients in their box, strokes, bad codes and kinds),
// text records with stroke under fill and default colours, and repainting only dirty nodes.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "DisplayListTestSupport.h"
#include "FakeTextCanvas.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/displaylist/ContainerNode.h"
#include "runtime/displaylist/GraphicsNode.h"
#include "runtime/displaylist/NodeRasteriser.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo::test {
namespace {

// Fixture whose FakeCanvasRenderer records each canvas call as a text line, so every test checks
// painting by comparing those strings in order.
class NodeRasteriserTest : public DisplayListTest {
protected:
    void SetUp() override {
        DisplayListTest::SetUp();
        // The canvas scale is reset here and again in TearDown, so a scale set through scale() in
        // one test never carries into the next.
        ScreenMetrics::reset(nullptr);
        // Frames rendered by the renderer paint through this rasteriser; TearDown detaches it
        // before the members are destroyed, since rasteriser, declared later, is destroyed before
        // renderer.
        renderer.setPainter(&rasteriser);
    }
    void TearDown() override {
        renderer.setPainter(nullptr);
        ScreenMetrics::reset(nullptr);
        DisplayListTest::TearDown();
    }
    // Sets both axes to the given scales but checks only the X scale read back; the ASSERT leaves
    // only this helper on failure, so callers keep running.
    void scale(float sx, float sy) {
        ScreenMetrics::setCanvasScaleFactor(1, sx, sy);
        ASSERT_EQ(ScreenMetrics::getCanvasScaleX(), sx);
    }
    // Builds a graphics node holding one red filled rectangle; callers that need exact sizes
    // overwrite its bounds afterwards.
    GraphicsNode* rect(float x, float y, float w, float h) {
        auto* g = make<GraphicsNode>(ScriptTypeGraphics);
        g->beginFill(0xFF0000, 1);
        g->drawRect(x, y, w, h);
        g->endFill();
        return g;
    }
    // Font size 10 goes in as the float's bit pattern in one word. The text is packed four bytes
    // per word into size/4+1 zeroed words, so a zero byte always follows it: "abc" gives one word,
    // "abcd" two, and "" one zero word.
    TextNode* text(const std::string& value) {
        auto* node = make<TextNode>(ScriptTypeText);
        float size = 10;
        uint32_t word = std::bit_cast<uint32_t>(size);
        node->setProperty(TextFontSize, &word, 1);
        std::vector<uint32_t> words(value.size() / 4 + 1, 0);
        memcpy(words.data(), value.data(), value.size());
        node->setProperty(TextText, words.data(), uint32_t(words.size()));
        return node;
    }

    FakeCanvasRenderer renderer;
    FakeTextCanvas& canvas = renderer.canvas;
    // Built from renderer.canvas, which is ready here only because renderer is declared above
    // rasteriser and members are initialised in declaration order.
    NodeRasteriser rasteriser{renderer.canvas};
    // Gathers log lines so tests can count or search the rasteriser's messages.
    LogCapture log;
};

TEST_F(NodeRasteriserTest, GraphicsTexturesFillWholePixelsAtTheCanvasScale) {
    struct Case {
        float sx, x, w;
        const char* resize;
        const char* transform;
    } cases[] = {
        {2, 0, 10.5f, "resize 21 20", "setTransform 2 0 0 2 0 0"},
        {2.5f, 0, 10.5f, "resize 27 25", "setTransform 2.57143 0 0 2.5 0 0"},
        // Smaller than a pixel at the scale: painted at scale 1.
        {2, 0, 0.4f, "resize 1 10", "setTransform 2.5 0 0 1 0 0"},
        // Wider than the largest texture: scaled down to it, not cut.
        {1, 0, 5000, "resize 4096 10", "setTransform 0.8192 0 0 1 0 0"},
    };
    // Worked cases: 2.5 × 10.5 = 26.25 rounds up to 27 pixels, so X scale is 27 / 10.5 = 2.57143
    // while 2.5 × 10 = 25 is exact; 0.4 at scale 2 is under one pixel, so one pixel is used and X
    // scale is 1 / 0.4 = 2.5; 5000 wide is held to 4096, scale 4096 / 5000 = 0.8192.
    for (const Case& c : cases) {
        scale(c.sx, c.sx);
        GraphicsNode* g = rect(c.x, 0, c.w, 10);
        g->bounds = {c.x, 0, c.w, 10};  // without the fill's margins
        // Cleared so the first two recorded calls belong to this node's rasterisation.
        canvas.calls.clear();
        ASSERT_TRUE(rasteriser.rasteriseGraphics(*g)) << c.w;
        ASSERT_GE(canvas.calls.size(), 2u);
        EXPECT_EQ(canvas.calls[0], c.resize) << c.sx << " " << c.w;
        EXPECT_EQ(canvas.calls[1], c.transform) << c.sx << " " << c.w;
        // A successful paint clears the dirty count and leaves a texture on the node.
        EXPECT_EQ(g->graphicsDirty, 0u);
        EXPECT_TRUE(g->texture);
    }
}

TEST_F(NodeRasteriserTest, PathsReplayInOrderAndBadCodesEndThePath) {
    auto* g = make<GraphicsNode>(ScriptTypeGraphics);
    g->bounds = {10, 20, 30, 40};
    auto fill = std::make_unique<FillPath>(0x112233FF);
    // Decoded as 1 moveTo(2 args), 2 lineTo(2), 3 quadratic(4), 4 bezier(6); the unknown code 9
    // logs an error and ends the path, so 7 7 2 8 8 after it are never replayed.
    fill->commands = {1, 0, 0, 2, 5, 5, 3, 1, 2, 3, 4, 4, 1, 2, 3, 4, 5, 6, 9, 7, 7, 2, 8, 8};
    g->paths.push_back(std::move(fill));
    g->paths.push_back(std::make_unique<StrokePath>(3, 0x445566FF));
    g->paths.back()->commands = {1, 0, 0, 2, 1, 1};
    // Path kind 7 has no painter: it is logged and skipped, and so is the stroke after it with
    // negative thickness, neither adding a canvas call.
    g->paths.push_back(std::make_unique<GraphicsPath>(7));
    g->paths.push_back(std::make_unique<StrokePath>(-2, 0x445566FF));
    ASSERT_TRUE(rasteriser.rasteriseGraphics(*g));
    // The bounds origin (10, 20) is moved to the texture origin before painting and moved back
    // before the flush.
    std::vector<std::string> expected = {
        "resize 30 40", "setTransform 1 0 0 1 0 0", "translate -10 -20",
        "beginPath", "moveTo 0 0", "lineTo 5 5", "quadraticCurveTo 1 2 3 4",
        "bezierCurveTo 1 2 3 4 5 6", "setFillStyle 112233ff", "fill",
        "beginPath", "moveTo 0 0", "lineTo 1 1", "setStrokeStyle 445566ff", "setLineWidth 3", "stroke",
        "translate 10 20", "flushToTexture"};
    EXPECT_EQ(canvas.calls, expected);
    EXPECT_EQ(log.count("updatePath graphic PathCommand error"), 1u);
    EXPECT_EQ(log.count("No graphic Path type=7"), 1u);
    EXPECT_EQ(log.count("thickness -2"), 1u);
}

TEST_F(NodeRasteriserTest, GradientsAreLaidOutInTheirBox) {
    auto* g = make<GraphicsNode>(ScriptTypeGraphics);
    const uint32_t colours[] = {0xFF0000FF, 0x0000FFFF};
    const float ratios[] = {0, 1};
    const float matrix[6] = {819.2f, 0, 0, 819.2f, 100, 0};
    // Six matrix floats, then one (ratio, colour) pair per stop, each float stored by its bit
    // pattern.
    uint32_t words[6 + 4];
    memcpy(words, matrix, sizeof matrix);
    for (int i = 0; i < 2; ++i) {
        float ratio = ratios[i];
        memcpy(&words[6 + 2 * i], &ratio, 4);
        words[7 + 2 * i] = colours[i];
    }
    for (uint32_t type : {0u, 1u}) {
        // Cleared each round so the gradient path is the only one and sits at the front.
        g->clear();
        g->beginGradientFill(type, 2, words);
        // The rectangle spans -800 to 1000, wider than the gradient's span.
        g->drawRect(-800, 0, 1800, 10);
        g->endFill();
        auto& path = static_cast<GradientFillPath&>(*g->paths.front());
        // Copied before drawing to check afterwards that drawPaths leaves the stored data
        // unchanged.
        const std::vector<uint32_t> stored = path.data;
        canvas.calls.clear();
        rasteriser.drawPaths(*g);
        ASSERT_GE(canvas.calls.size(), 4u);
        // The gradient is drawn between save and restore, so its matrix does not reach later
        // paths.
        auto at = std::find(canvas.calls.begin(), canvas.calls.end(), "save");
        ASSERT_NE(at, canvas.calls.end());
        // x = 819.2 × (-1 .. 1) + 100: from -719.2 to 919.2 in node space.
        EXPECT_EQ(at[1], "transform 819.2 0 0 819.2 100 0");
        if (type == 0)
            EXPECT_EQ(at[2], "setFillGradient 0 -1 0 1 0 bytes " + std::to_string(path.dataSize - 8));
        else
            EXPECT_EQ(at[2], "setFillGradient 1 0 0 0 0 0 1 bytes " + std::to_string(path.dataSize));
        EXPECT_EQ(at[3], "gradientStops 0 ff0000ff 1 0000ffff");
        EXPECT_EQ(at[4], "fill");
        EXPECT_EQ(at[5], "restore");
        EXPECT_EQ(path.data, stored) << "the stored gradient is left as sent";
    }
}

TEST_F(NodeRasteriserTest, TextRecordsStrokeUnderFillWithTheNodesDefaults) {
    TextNode* node = text("");
    node->runs.clear();
    auto format = std::make_unique<TextFormat>();
    // Both zero colours fall back to the node's colours set below, written by the canvas as RRGGBB
    // with alpha ff appended.
    format->textColor = 0;       // takes the node's
    format->strokeColor = 0;
    format->stroke = 2;
    format->size = -1;
    format->bold = -1;
    node->runs.push_back({"ab", std::move(format)});
    node->layoutDirty = 1;
    uint32_t green = 0x00FF00, red = 0xFF0000;
    node->setProperty(TextColor, &green, 1);
    node->setProperty(TextStrokeColor, &red, 1);
    node->prepareDraw();
    ASSERT_TRUE(rasteriser.rasteriseText(*node));
    // Returns the index of the first recorded call starting with prefix (rfind at position 0 is a
    // prefix test), or -1.
    auto find = [&](const std::string& prefix) {
        for (size_t i = 0; i < canvas.calls.size(); ++i)
            if (canvas.calls[i].rfind(prefix, 0) == 0)
                return int(i);
        return -1;
    };
    int stroke = find("strokeText ab"), fill = find("fillText ab");
    ASSERT_GE(stroke, 0);
    ASSERT_GT(fill, stroke) << "the outline lies under the fill";
    EXPECT_EQ(canvas.calls[size_t(stroke) - 2], "setStrokeStyle ff0000ff");
    // A run stroke of 2 is drawn with line width 4.
    EXPECT_EQ(canvas.calls[size_t(stroke) - 1], "setLineWidth 4");
    EXPECT_EQ(canvas.calls[size_t(fill) - 1], "setFillStyle 00ff00ff");
    EXPECT_EQ(node->textureDirty, 0);
    // Painting ends by restoring the identity transform.
    EXPECT_EQ(canvas.calls.back(), "setTransform 1 0 0 1 0 0");
}

TEST_F(NodeRasteriserTest, WideTextIsPaintedScaledDownToTheTextureLimit) {
    scale(2, 2);
    TextNode* node = text("abc");
    node->prepareDraw();
    node->textRect[0] = 0;
    node->textRect[2] = 5000;
    canvas.calls.clear();
    ASSERT_TRUE(rasteriser.rasteriseText(*node));
    // 4096 / 5000 = 0.8192 on X while Y keeps the canvas scale 2; for text the transform is set
    // before the resize.
    EXPECT_EQ(canvas.calls[0], "setTransform 0.8192 0 0 2 -0 4");
    EXPECT_EQ(canvas.calls[1], "resize 4096 32");
}

TEST_F(NodeRasteriserTest, NothingToPaintLeavesTheNodeAsItWas) {
    TextNode* node = text("");
    node->prepareDraw();
    // Empty text has nothing to paint and returns false.
    EXPECT_FALSE(rasteriser.rasteriseText(*node));
    auto* g = make<GraphicsNode>(ScriptTypeGraphics);
    // A NaN width makes the node unpaintable: false is returned, the dirty count stays 1 and the
    // canvas records nothing.
    g->bounds = {0, 0, std::nanf(""), 10};
    g->paths.push_back(std::make_unique<FillPath>(0xFF));
    g->graphicsDirty = 1;
    EXPECT_FALSE(rasteriser.rasteriseGraphics(*g));
    EXPECT_EQ(g->graphicsDirty, 1u);
    EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(NodeRasteriserTest, NotANumberSizesAndNegativeStrokesPaintNothingWithALogLine) {
    TextNode* node = text("abc");
    float nan = std::nanf("");
    uint32_t word = std::bit_cast<uint32_t>(nan);
    node->setProperty(TextFieldHeight, &word, 1);
    node->prepareDraw();
    EXPECT_FALSE(rasteriser.rasteriseText(*node));
    EXPECT_TRUE(log.contains("not painted"));
    float height = -1, stroke = -1;
    word = std::bit_cast<uint32_t>(height);
    node->setProperty(TextFieldHeight, &word, 1);
    word = std::bit_cast<uint32_t>(stroke);
    node->setProperty(TextStroke, &word, 1);
    node->prepareDraw();
    canvas.calls.clear();
    // With height -1 the text still paints, but the stroke of -1 is only logged and no strokeText
    // is issued.
    ASSERT_TRUE(rasteriser.rasteriseText(*node));
    EXPECT_TRUE(log.contains("text stroke -1 not drawn"));
    for (const std::string& call : canvas.calls)
        EXPECT_EQ(call.rfind("strokeText", 0), std::string::npos);
}

TEST_F(NodeRasteriserTest, OnlyChangedNodesArePaintedAgain) {
    auto* stage = make<ContainerNode>(ScriptTypeStage);
    TextNode* label = text("abc");
    GraphicsNode* box = rect(0, 0, 10, 10);
    stage->addChildAt(label, 0);
    stage->addChildAt(box, 1);
    renderer.initGL();
    // Each frame renders the stage and returns how many nodes were painted in it, read through
    // takePaintings.
    auto frame = [&] {
        renderer.beginFrame();
        renderer.render(stage, Matrix2D());
        return rasteriser.takePaintings();
    };
    EXPECT_EQ(frame(), 2u);
    EXPECT_EQ(label->textReady, 1);
    EXPECT_EQ(box->graphicsReady, 1);
    EXPECT_EQ(frame(), 0u);
    NodeTexture* kept = label->texture.get();
    // Changing the width dirties only the label, which is repainted into its existing texture.
    label->setWidth(200);
    EXPECT_EQ(frame(), 1u);
    EXPECT_EQ(label->texture.get(), kept) << "repainted in place";
    EXPECT_TRUE(canvas.called("flushToTexture again"));
}

}  // namespace
}  // namespace velmo::test
