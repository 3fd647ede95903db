// [DisplayList] Graphics nodes: path records, their order, arcs as cubic segments, and the box of
// everything drawn.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "DisplayListTestSupport.h"
#include "runtime/displaylist/GraphicsContainerNode.h"
#include "runtime/displaylist/GraphicsNode.h"

namespace velmo::test {
namespace {

using GraphicsNodeTest = DisplayListTest;
constexpr float kPi = std::numbers::pi_v<float>;

// The command codes of a path, in order.
std::vector<int> commandCodes(const GraphicsPath& path) {
    // Steps through the flat command list, where each code is followed by kArguments[code] floats.
    // So {code 1, x, y, code 3, a, b, c, d} yields two codes. Codes are taken to lie within the
    // table's 0 to 4.
    std::vector<int> codes;
    static const size_t kArguments[] = {0, 2, 2, 4, 6};
    for (size_t at = 0; at < path.commands.size();) {
        int code = int(path.commands[at]);
        codes.push_back(code);
        at += 1 + kArguments[code];
    }
    return codes;
}

TEST_F(GraphicsNodeTest, CircleIsOneMoveAndFourCubicsInsideItsPaddedBox) {
    auto* graphics = make<GraphicsNode>(ScriptTypeGraphics);
    graphics->beginFill(0xFF0000, 1);
    graphics->drawCircle(0, 0, 10);
    // The box runs from -11 to 12 on each axis: one unit beyond the circle's -10 on the low side
    // and two beyond its 10 on the high side.
    EXPECT_TRUE(sameRect(graphics->getBounds(true), {-11, -11, 23, 23}));
    ASSERT_EQ(graphics->paths.size(), 1u);
    EXPECT_EQ(commandCodes(*graphics->paths[0]),
              (std::vector<int>{PATH_MOVE_TO, PATH_CUBIC_CURVE_TO, PATH_CUBIC_CURVE_TO, PATH_CUBIC_CURVE_TO,
                                PATH_CUBIC_CURVE_TO}));
    const std::vector<float>& c = graphics->paths[0]->commands;
    // c[0] is the move code, so c[1] is the start x: radius 10 at angle 0.
    EXPECT_FLOAT_EQ(c[1], 10);  // starts at angle 0
    EXPECT_NEAR(c[c.size() - 2], 10, 1e-4);  // and ends there
    EXPECT_NEAR(c[c.size() - 1], 0, 1e-4);
    // RGB is shifted up a byte, with alpha × 255 in the low byte: 0xFF0000 at alpha 1 gives
    // 0xFF0000FF.
    EXPECT_EQ(static_cast<FillPath&>(*graphics->paths[0]).colour, 0xFF0000FFu);
    EXPECT_TRUE(graphics->graphicsDirty);
}

TEST_F(GraphicsNodeTest, LineStyleMarginsWidenTheBox) {
    struct Case {
        int32_t thickness;
        Rect bounds;
    } cases[] = {
        {1, {0, 0, 11, 1}},   // margins 0 and 1
        {3, {-1, -1, 13, 3}},  // 1 and 2
        {4, {-2, -2, 14, 4}},  // half the thickness on both sides
        {0, {0, 0, 10, 0}},   // no stroke
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "thickness " << c.thickness);
        auto* graphics = make<GraphicsNode>(ScriptTypeGraphics);
        graphics->lineStyle(c.thickness, 0, 1);
        graphics->moveTo(0, 0);
        graphics->lineTo(10, 0);
        EXPECT_TRUE(sameRect(graphics->getBounds(true), c.bounds));
        // A stroke path exists only from thickness 1 up. At 0 the line adds no margin, and the box
        // is the bare 10 × 0 segment.
        EXPECT_EQ(graphics->currentStroke != nullptr, c.thickness >= 1);
    }
}

TEST_F(GraphicsNodeTest, FillsGoUnderTheCurrentStrokeAndGradientsAfterIt) {
    auto* graphics = make<GraphicsNode>(ScriptTypeGraphics);
    graphics->lineStyle(2, 0x00FF00, 0.5f);
    graphics->beginFill(0x0000FF, 1);
    ASSERT_EQ(graphics->paths.size(), 2u);
    // beginFill after lineStyle inserts the fill before the current stroke, while the gradient
    // fill below is appended after it.
    EXPECT_EQ(graphics->paths[0]->kind, GraphicsPathFill) << "the stroke is drawn over the fill";
    EXPECT_EQ(graphics->paths[1]->kind, GraphicsPathStroke);
    // 0.5 × 255 = 127.5 becomes the alpha byte 0x7F; the fraction is dropped.
    EXPECT_EQ(static_cast<StrokePath&>(*graphics->paths[1]).colour, 0x00FF007Fu);
    uint32_t gradient[6 + 4] = {};
    graphics->beginGradientFill(1, 2, gradient);
    ASSERT_EQ(graphics->paths.size(), 3u);
    EXPECT_EQ(graphics->paths[2]->kind, GraphicsPathGradientFill);
    // Six geometry words (24 bytes) plus two stops of 8 bytes each make 40 bytes.
    EXPECT_EQ(static_cast<GradientFillPath&>(*graphics->paths[2]).dataSize, 8u * 2 + 24);
    // Both current paths receive the drawing; the new fill starts at the pen.
    graphics->moveTo(3, 4);
    graphics->lineTo(5, 6);
    EXPECT_EQ(commandCodes(*graphics->paths[2]), (std::vector<int>{PATH_MOVE_TO, PATH_MOVE_TO, PATH_LINE_TO}));
    EXPECT_EQ(commandCodes(*graphics->paths[1]), (std::vector<int>{PATH_MOVE_TO, PATH_MOVE_TO, PATH_LINE_TO}));
    EXPECT_EQ(commandCodes(*graphics->paths[0]), (std::vector<int>{PATH_MOVE_TO}));
}

TEST_F(GraphicsNodeTest, ArcsAreCutIntoAtMostFourQuarterSegments) {
    struct Case {
        float start, end;
        int segments;
    } cases[] = {
        {0, kPi / 4, 1},
        {0, 3 * kPi / 2, 3},
        {kPi / 4, 9 * kPi / 4, 4},  // cut after the fourth
        {0, 2 * kPi, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "arc " << c.start << " to " << c.end);
        GraphicsPath path(GraphicsPathFill);
        path.arc(0, 0, 10, 10, c.start, c.end, false);
        std::vector<int> codes = commandCodes(path);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes[0], PATH_MOVE_TO);
        // Each piece of the sweep, a quarter turn or less, is one command after the leading move.
        EXPECT_EQ(int(codes.size()) - 1, c.segments);
    }
    // An arc starting at the path pen needs no move.
    GraphicsPath path(GraphicsPathFill);
    // With penX at 10, the pen matches the arc's start (10, 0) at angle 0, so no move is emitted.
    path.penX = 10;
    path.arc(0, 0, 10, 10, 0, kPi / 2, false);
    EXPECT_EQ(commandCodes(path), (std::vector<int>{PATH_CUBIC_CURVE_TO}));
}

TEST_F(GraphicsNodeTest, ArcBoxesReachEveryQuarterTheyPass) {
    struct Case {
        const char* name;
        float start, end;
        bool anticlockwise;
        Rect bounds;
    } cases[] = {
        // The top half, through negative angles: its top (-r) counts.
        {"top semicircle", -kPi, 0, false, {-10, -10, 20, 10}},
        {"bottom semicircle", 0, kPi, false, {-10, 0, 20, 10}},
        {"right quarter, anticlockwise", kPi / 2, 0, true, {0, 0, 10, 10}},
        {"full turn", 0, 0, false, {-10, -10, 20, 20}},
    };
    // The full-turn case shows that a start equal to its end, 0 to 0, draws the whole circle
    // rather than nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* graphics = make<GraphicsNode>(ScriptTypeGraphics);
        graphics->beginFill(0, 1);
        graphics->drawArc(0, 0, 10, c.start, c.end, c.anticlockwise);
        EXPECT_TRUE(sameRect(graphics->bounds, c.bounds, 1.0f));
    }
}

TEST_F(GraphicsNodeTest, RoundRectWithFullRadiiIsAnEllipse) {
    auto* graphics = make<GraphicsNode>(ScriptTypeGraphics);
    graphics->beginFill(0, 1);
    // Radii equal to the 40 × 20 box merge the corners into one ellipse, drawn as four cubics like
    // a circle.
    graphics->drawRoundRect(0, 0, 40, 20, 40, 20);
    EXPECT_EQ(commandCodes(*graphics->paths[0]),
              (std::vector<int>{PATH_MOVE_TO, PATH_CUBIC_CURVE_TO, PATH_CUBIC_CURVE_TO, PATH_CUBIC_CURVE_TO,
                                PATH_CUBIC_CURVE_TO}));
    graphics->clear();
    graphics->beginFill(0, 1);
    // With a negative ellipse height the corners still come out as four PATH_CURVE_TO segments,
    // one per corner.
    graphics->drawRoundRect(0, 0, 40, 20, 10, -1);
    std::vector<int> codes = commandCodes(*graphics->paths[0]);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), PATH_CURVE_TO), 4) << "four rounded corners";
}

TEST_F(GraphicsNodeTest, ClearStartsTheBoxAfresh) {
    auto* graphics = make<GraphicsNode>(ScriptTypeGraphics);
    graphics->lineStyle(4, 0, 1);
    graphics->beginFill(0, 1);
    graphics->drawRect(100, 100, 10, 10);
    // Stroke thickness 4 adds 2 on each side: 98 to 112, width 14.
    ASSERT_TRUE(sameRect(graphics->bounds, {98, 98, 14, 14}));
    graphics->clear();
    EXPECT_TRUE(graphics->paths.empty());
    EXPECT_EQ(graphics->currentFill, nullptr);
    EXPECT_EQ(graphics->currentStroke, nullptr);
    EXPECT_TRUE(sameRect(graphics->bounds, {0, 0, 0, 0}));
    // Nothing to extend: a line after clear adds no path command; the box restarts at it.
    graphics->lineTo(5, 5);
    EXPECT_TRUE(graphics->paths.empty());
    EXPECT_TRUE(sameRect(graphics->bounds, {5, 5, 0, 0})) << "the old drawing and margins are gone";
}

TEST_F(GraphicsNodeTest, GraphicsContainerContentIsItsOwnGraphics) {
    auto* container = make<GraphicsContainerNode>(ScriptTypeGraphicsContainer);
    ASSERT_NE(container->graphics, nullptr);
    // Both ownerId fields give the container's id: the graphics is owned by its container.
    EXPECT_EQ(container->graphics->ownerId, container->id);
    EXPECT_EQ(container->ownerId, container->id);
    container->graphics->beginFill(0, 1);
    container->graphics->drawRect(0, 0, 30, 20);
    EXPECT_TRUE(sameRect(container->getBounds(true), {0, 0, 30, 20}));
    // Its graphics cannot be released on its own.
    EXPECT_FALSE(NativeRender::destroyNode(idOf(container->graphics)));
    EXPECT_TRUE(logs.contains("belongs to node"));
}

TEST_F(GraphicsNodeTest, OutlandishArcsAndAlphasStayDefined) {
    auto* graphics = make<GraphicsNode>(ScriptTypeGraphics);
    graphics->beginFill(0xFFFFFF, 1e30f);
    EXPECT_EQ(static_cast<FillPath&>(*graphics->paths[0]).colour & 0xFF, 0u) << "low 8 bits of a huge product";
    graphics->beginFill(0xFFFFFF, std::nanf(""));
    graphics->lineStyle(0x7FFFFFFF, 0, -1);
    // NaN, huge and infinite sweeps in both directions, and a negative line alpha, carry no
    // expectations; these calls pass as long as they return.
    for (float angle : {std::nanf(""), 1e30f, -1e30f, INFINITY})
        graphics->drawArc(0, 0, 10, angle, -angle, false);
    graphics->drawArc(0, 0, 10, -1e30f, 1e30f, true);
    EXPECT_EQ(packGraphicsColour(0x123456, 2), 0x123456FEu) << "510 keeps its low 8 bits";
    EXPECT_EQ(packGraphicsColour(0x1123456, -1), 0xFF345600u);
}

}  // namespace
}  // namespace velmo::test
