// The vector context over a recording back end: states, transforms, paints, path commands and
// what reaches the back end.

#include "runtime/graphics/vector/VectorContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "RecordingBackend.h"
#include "runtime/graphics/vector/VectorGradient.h"

using namespace velmo;
using velmo::test::RecordingBackend;

namespace {

// Non-finite inputs the context must refuse.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each test gets a new context over a recording back end, with a frame already begun at 256 × 256,
// ratio 1; the shared log stays reachable after the back end moves into the context.
class VectorContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = std::make_shared<RecordingBackend::Log>();
        context = VectorContext::create(std::make_unique<RecordingBackend>(log), true);
        ASSERT_TRUE(context);
        context->beginFrame(256, 256, 1);
    }
    // Copies the pending command buffer: each command code followed by its coordinates, so a
    // MoveTo and a LineTo make 6 floats.
    std::vector<float> commands() const {
        return {context->commandData(), context->commandData() + context->commandCount()};
    }
    // Gradient data as the canvas sends it: the head, then (offset, 0xRRGGBBAA) stops.
    static std::vector<uint8_t> gradient(std::vector<float> head,
                                         std::vector<std::pair<float, uint32_t>> stops) {
        // Head floats take 4 bytes each, then each stop 8: the float offset, then the 32-bit
        // colour in host byte order. A linear head of 4 floats with two stops makes 16 + 16 = 32
        // bytes.
        std::vector<uint8_t> data(head.size() * 4 + stops.size() * 8);
        memcpy(data.data(), head.data(), head.size() * 4);
        for (size_t i = 0; i < stops.size(); ++i) {
            memcpy(&data[head.size() * 4 + i * 8], &stops[i].first, 4);
            memcpy(&data[head.size() * 4 + i * 8 + 4], &stops[i].second, 4);
        }
        return data;
    }

    std::shared_ptr<RecordingBackend::Log> log;
    std::unique_ptr<VectorContext> context;
};

// When the back end's create fails, create returns null and the back end is destroyed with the
// context.
TEST(VectorContextCreation, FailsWithItsBackEnd) {
    auto log = std::make_shared<RecordingBackend::Log>();
    EXPECT_FALSE(VectorContext::create(std::make_unique<RecordingBackend>(log, false), true));
    EXPECT_TRUE(log->destroyed) << "the back end goes with the failed context";
}

// beginFrame drops the saved state and the width set before it, leaving one default state, and
// passes its size to the viewport; endFrame flushes once and empties the command buffer.
TEST_F(VectorContextTest, FramesResetTheStateAndFlush) {
    context->setLineWidth(5);
    context->save();
    context->beginFrame(100, 50, 1);
    EXPECT_EQ(context->stateDepth(), 1);
    EXPECT_EQ(context->getLineWidth(), 1.0f);
    EXPECT_EQ(context->top().fill.innerColor.r, 1.0f) << "fill starts white";
    EXPECT_EQ(context->top().stroke.innerColor.r, 0.0f) << "stroke starts black";
    EXPECT_EQ(context->top().lineJoin, kLineMiter);
    EXPECT_EQ(context->top().miterLimit, 10.0f);
    EXPECT_EQ(log->viewport[0], 100.0f);
    context->moveTo(1, 1);
    context->endFrame(0);
    EXPECT_EQ(log->flushes, 1);
    EXPECT_EQ(context->commandCount(), 0u);
}

// Saves beyond kMaxStates are ignored, and restores never go below one state.
TEST_F(VectorContextTest, SaveStopsAt32States) {
    for (int i = 0; i < 40; ++i)
        context->save();
    EXPECT_EQ(context->stateDepth(), VectorContext::kMaxStates);
    for (int i = 0; i < 40; ++i)
        context->restore();
    EXPECT_EQ(context->stateDepth(), 1);
}

TEST_F(VectorContextTest, RestorePopsTheClipsOfItsState) {
    // With one state left, restore pops its clip and keeps the state.
    context->rect(0, 0, 10, 10);
    context->clip();
    context->restore();
    EXPECT_EQ(log->popClips(), 1);
    EXPECT_EQ(context->stateDepth(), 1);
    context->restore();
    EXPECT_EQ(log->popClips(), 1) << "that clip is gone";

    // A clip belongs to the state it was made in: a save and restore after it keep it.
    context->save();
    context->clip();
    context->save();
    context->restore();
    EXPECT_EQ(log->popClips(), 1);
    // Two clips in one state intersect, and both go with it.
    context->clip();
    // This state holds two clips, so this restore pops 2 and the total goes from 1 to 3.
    context->restore();
    EXPECT_EQ(log->popClips(), 3);
}

// Each code picks one blend pair that is used for both RGB and alpha; codes outside 1 to 11, such
// as 0, 12 or -1, fall back to copy (one, zero).
TEST_F(VectorContextTest, CompositeOperations) {
    const struct {
        int code;
        int src, dst;
    } cases[] = {
        {1, kBlendOne, kBlendOneMinusSrcAlpha},           // source-over
        {2, kBlendDstAlpha, kBlendZero},                   // source-in
        {3, kBlendOneMinusDstAlpha, kBlendZero},           // source-out
        {4, kBlendDstAlpha, kBlendOneMinusSrcAlpha},       // source-atop
        {5, kBlendOneMinusDstAlpha, kBlendOne},            // destination-over
        {6, kBlendZero, kBlendSrcAlpha},                   // destination-in
        {7, kBlendZero, kBlendOneMinusSrcAlpha},           // destination-out
        {8, kBlendOneMinusDstAlpha, kBlendSrcAlpha},       // destination-atop
        {9, kBlendOne, kBlendOne},                         // lighter
        {10, kBlendOne, kBlendZero},                       // copy
        {11, kBlendOneMinusDstAlpha, kBlendOneMinusSrcAlpha},  // xor
        {0, kBlendOne, kBlendZero},                        // anything else: copy
        {12, kBlendOne, kBlendZero},
        {-1, kBlendOne, kBlendZero},
    };
    for (const auto& c : cases) {
        context->setCompositeOperation(c.code);
        const CompositeState& s = context->top().composite;
        EXPECT_EQ(s.srcRGB, c.src) << "code " << c.code;
        EXPECT_EQ(s.dstRGB, c.dst) << "code " << c.code;
        EXPECT_EQ(s.srcAlpha, c.src) << "code " << c.code;
        EXPECT_EQ(s.dstAlpha, c.dst) << "code " << c.code;
    }
}

TEST_F(VectorContextTest, TransformsApplyTheNewMatrixFirst) {
    context->translate(10, 0);
    context->scale(2, 3);
    context->moveTo(1, 1);  // scaled to (2, 3), then moved to (12, 3)
    context->rotate(std::numbers::pi_v<float> / 2);
    context->lineTo(1, 0);  // rotated to (0, 1), scaled to (0, 3), moved to (10, 3)
    std::vector<float> c = commands();
    // Two commands, each a code plus x and y.
    ASSERT_EQ(c.size(), 6u);
    EXPECT_FLOAT_EQ(c[1], 12);
    EXPECT_FLOAT_EQ(c[2], 3);
    EXPECT_NEAR(c[4], 10, 1e-5);
    EXPECT_NEAR(c[5], 3, 1e-5);

    // setTransform replaces the matrix rather than multiplying onto the translate, scale and
    // rotate before it.
    context->setTransform(1, 0, 0, 1, 5, 5);
    EXPECT_EQ(context->top().xform[4], 5.0f);
    EXPECT_EQ(context->top().xform[0], 1.0f);
}

// An arc of radius 10 about (50, 50) becomes one MoveTo and one BezierTo per segment of up to a
// quarter turn: a full turn or more takes 4 segments, three quarters takes 3, and a zero sweep
// still takes 1.
TEST_F(VectorContextTest, Arcs) {
    const struct {
        const char* name;
        float a0, a1;
        bool anticlockwise;
        int segments;
        float secondY;  // y of the first segment's end, radius 10 about (50, 50)
    } cases[] = {
        {"full circle clockwise", 0, 2 * std::numbers::pi_v<float>, false, 4, 60},
        {"full circle anticlockwise", 0, 2 * std::numbers::pi_v<float>, true, 4, 40},
        {"more than a turn back, clockwise", 0, -7, false, 4, 60},
        {"quarter clockwise", 0, std::numbers::pi_v<float> / 2, false, 1, 60},
        {"quarter the long way round", 0, std::numbers::pi_v<float> / 2, true, 3, 50 + 10 * std::sin(-std::numbers::pi_v<float> / 2)},
        {"no sweep", 1, 1, false, 1, 50 + 10 * std::sin(1.0f)},
    };
    for (const auto& c : cases) {
        context->beginPath();
        context->arc(50, 50, 10, c.a0, c.a1, c.anticlockwise);
        std::vector<float> cmd = commands();
        // 3 floats for the MoveTo and 7 per BezierTo: 4 segments give 31 floats.
        ASSERT_EQ(cmd.size(), 3u + 7u * size_t(c.segments)) << c.name;
        EXPECT_EQ(cmd[0], float(kCommandMoveTo)) << "the first command of the path: " << c.name;
        for (float v : cmd)
            EXPECT_TRUE(std::isfinite(v)) << c.name;
        // The first segment's end point.
        EXPECT_NEAR(cmd[9], c.secondY, 1e-4) << c.name;
        // Only full turns are checked to close: the last end point equals the MoveTo's x and y.
        if (c.segments == 4) {
            EXPECT_NEAR(cmd[cmd.size() - 2], cmd[1], 1e-4) << "ends where it began: " << c.name;
            EXPECT_NEAR(cmd[cmd.size() - 1], cmd[2], 1e-4) << c.name;
        }
    }
    // Later in a path the arc starts with a line from the current point.
    context->beginPath();
    context->moveTo(0, 0);
    context->arc(50, 50, 10, 0, std::numbers::pi_v<float>, false);
    // Index 3 is the arc's first command, right after the 3 floats of the moveTo.
    EXPECT_EQ(commands()[3], float(kCommandLineTo));
}

// beginPath empties the commands but keeps the last point (30, 0), so the quadratic becomes a
// cubic whose controls lie two thirds toward (30, 30): (30, 0) + 2/3 · (0, 30) = (30, 20) and (60,
// 0) + 2/3 · (−30, 30) = (40, 20).
TEST_F(VectorContextTest, QuadraticCurvesStartFromTheLastPointGiven) {
    context->moveTo(0, 0);
    context->lineTo(30, 0);
    context->beginPath();  // the last point given survives
    context->quadraticCurveTo(30, 30, 60, 0);
    std::vector<float> c = commands();
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[0], float(kCommandBezierTo));
    EXPECT_FLOAT_EQ(c[1], 30);
    EXPECT_FLOAT_EQ(c[2], 20);
    EXPECT_FLOAT_EQ(c[3], 40);
    EXPECT_FLOAT_EQ(c[4], 20);

    // After a rectangle the current point is its start.
    context->beginPath();
    context->rect(10, 20, 30, 40);
    // The cubic starts where the rect began, (10, 20); its control point computed from there and
    // (10, 20) is the last 6 floats' first pair.
    context->quadraticCurveTo(10, 20, 10, 20);
    c = commands();
    EXPECT_FLOAT_EQ(c[c.size() - 6], 10);
    EXPECT_FLOAT_EQ(c[c.size() - 5], 20);
}

// The width sent is lineWidth times the scale, clamped to 200. Below 1 it is sent as 1 and the
// alpha is scaled by the square of the width: 0.25 × 2 = 0.5 gives alpha 0.25, and width 0 gives
// alpha 0.
TEST_F(VectorContextTest, StrokeWidthUnderTheTransform) {
    const struct {
        float lineWidth, scale;
        float width, alpha;
    } cases[] = {
        {3, 2, 6, 1},          // scaled
        {0.5f, 1, 1, 0.25f},   // thinner than the fringe: one fringe wide, alpha by ratio²
        {0.25f, 2, 1, 0.25f},
        {1, 300, 200, 1},      // clamped
        {0, 1, 1, 0},
    };
    for (const auto& c : cases) {
        // A new frame for each case resets the transform and line width left by the case before.
        context->beginFrame(256, 256, 1);
        context->setLineWidth(c.lineWidth);
        context->scale(c.scale, c.scale);
        context->moveTo(0, 0);
        context->lineTo(10, 0);
        context->stroke();
        const auto* d = log->last("stroke");
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->strokeWidth, c.width) << "line width " << c.lineWidth;
        EXPECT_FLOAT_EQ(d->paint.innerColor.a, c.alpha) << "line width " << c.lineWidth;
    }
    context->setLineWidth(1);
    // Global alpha multiplies the stroke colour's alpha: 1 × 0.5.
    context->setGlobalAlpha(0.5f);
    context->stroke();
    EXPECT_FLOAT_EQ(log->last("stroke")->paint.innerColor.a, 0.5f);
}

// Both rectangles go in one fill call, one entry per path. The alpha is 128/255 × 0.5, the paint
// carries the translate, and the bounds are in transformed space, x from 0 + 5 to 20 + 10 + 5 =
// 35. The clip then hands on the same paths as 4 vertices each.
TEST_F(VectorContextTest, FillAndClipHandTheirPathsOn) {
    context->setFillColor(0xFF000080);
    context->setGlobalAlpha(0.5f);
    context->translate(5, 0);
    context->rect(0, 0, 10, 10);
    context->rect(20, 0, 10, 10);
    context->fill();
    const auto* f = log->last("fill");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pathPoints.size(), 2u);
    EXPECT_NEAR(f->paint.innerColor.a, 128.0f / 255.0f * 0.5f, 1e-6);
    EXPECT_EQ(f->paint.xform[4], 5.0f) << "the paint follows the transform";
    EXPECT_EQ(f->bounds[0], 5.0f);
    EXPECT_EQ(f->bounds[2], 35.0f);
    context->clip();
    EXPECT_EQ(log->last("clip")->pathPoints, (std::vector<int>{4, 4}));
}

// fillRect and clearRect draw their own rectangle without touching the path, so the later lineTo
// extends (0,0), (50,0) to three points. clearRect draws transparent paint with copy blending.
TEST_F(VectorContextTest, RectanglesLeaveThePathAlone) {
    context->moveTo(0, 0);
    context->lineTo(50, 0);
    context->fillRect(100, 100, 10, 10);
    context->clearRect(0, 0, 256, 256);
    context->lineTo(50, 50);
    context->fill();
    ASSERT_EQ(log->draws.size(), 3u);
    EXPECT_EQ(log->draws[0].pathPoints, std::vector<int>{4});
    EXPECT_EQ(log->draws[0].bounds[0], 100.0f);
    const auto& clear = log->draws[1];
    EXPECT_EQ(clear.composite.srcRGB, kBlendOne);
    EXPECT_EQ(clear.composite.dstRGB, kBlendZero);
    EXPECT_EQ(clear.paint.innerColor.a, 0.0f);
    EXPECT_EQ(log->draws[2].pathPoints, std::vector<int>{3}) << "the path goes on where it was";
}

// Any NaN or infinite argument drops its whole command, so nothing reaches the buffer.
TEST_F(VectorContextTest, ValuesThatAreNotFiniteDropTheirCommand) {
    context->moveTo(kNaN, 0);
    context->lineTo(0, kInf);
    context->bezierCurveTo(0, 0, kNaN, 0, 1, 1);
    context->quadraticCurveTo(0, 0, 1, kNaN);
    context->arc(0, 0, kNaN, 0, 1, false);
    context->arc(0, 0, 10, 0, kInf, false);
    context->rect(0, 0, kInf, 1);
    EXPECT_EQ(context->commandCount(), 0u);

    // Finite values that overflow under the transform.
    context->scale(1e30f, 1e30f);
    context->moveTo(1e30f, 0);
    EXPECT_EQ(context->commandCount(), 0u);

    // Non-finite transform arguments are ignored, leaving the identity just set.
    context->setTransform(1, 0, 0, 1, 0, 0);
    context->translate(kNaN, 0);
    context->rotate(kInf);
    context->setTransform(kNaN, 0, 0, 1, 0, 0);
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    EXPECT_EQ(memcmp(context->top().xform, identity, sizeof(identity)), 0);

    // Invalid width and alpha keep their defaults, and rectangles with a non-finite argument draw
    // nothing.
    context->setLineWidth(kNaN);
    context->setGlobalAlpha(kInf);
    EXPECT_EQ(context->getLineWidth(), 1.0f);
    EXPECT_EQ(context->top().alpha, 1.0f);
    context->fillRect(kNaN, 0, 1, 1);
    context->clearRect(0, 0, kInf, 1);
    EXPECT_TRUE(log->draws.empty());
}

// The linear paint matrix maps (1, 0) to the line's direction and (0, 0) to its start: (10, 20) to
// (110, 20) gives dx 100, dy 0, so {100, 0, 0, 100, 10, 20}.
TEST_F(VectorContextTest, GradientPaints) {
    // Linear: gradient space runs along the line.
    auto linear = gradient({10, 20, 110, 20}, {{0, 0xFF0000FF}, {1, 0x0000FFFF}});
    context->setFillGradient(0, linear.data(), linear.size());
    const VectorPaint& l = context->top().fill;
    EXPECT_NE(l.image, 0);
    EXPECT_EQ(l.rampKind, 0);
    const float along[6] = {100, 0, 0, 100, 10, 20};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(l.xform[i], along[i]) << i;

    // Vertical: still along the line.
    auto vertical = gradient({0, 0, 0, 50}, {{0, 0xFF0000FF}});
    // From (0, 0) to (0, 50) the direction's y, 50, lands in xform[1].
    context->setFillGradient(0, vertical.data(), vertical.size());
    EXPECT_EQ(context->top().fill.xform[1], 50.0f);

    // Radial: distinct centres use (x0, y0) and r1; concentric ones honour r0.
    const struct {
        std::vector<float> head;
        float scale, extent;
    } radial[] = {
        {{50, 50, 0, 60, 60, 40}, 40, 0.5f},
        {{50, 50, 10, 50, 50, 40}, 30, 10.0f / 30.0f + 0.5f},
        {{50, 50, 40, 50, 50, 10}, 10, 0.5f},  // r0 above r1: r1 alone
    };
    // Distinct centres give scale r1 and extent 0.5. Concentric circles with r0 below r1 give
    // scale r1 − r0 = 30 and extent 10/30 + 0.5. With r0 above r1 only r1 counts. The translate is
    // always the first centre, 50.
    for (const auto& r : radial) {
        auto data = gradient(r.head, {{0, 0xFFFFFFFF}});
        context->setStrokeGradient(1, data.data(), data.size());
        const VectorPaint& p = context->top().stroke;
        EXPECT_EQ(p.rampKind, 1);
        EXPECT_FLOAT_EQ(p.xform[0], r.scale);
        EXPECT_FLOAT_EQ(p.extent[0], r.extent);
        EXPECT_FLOAT_EQ(p.radius, r.extent);
        EXPECT_EQ(p.xform[4], 50.0f);
    }

    // Data shorter than its head sets nothing; a bare head is a gradient without stops.
    context->setFillColor(0x00FF00FF);
    // A linear head needs 16 bytes and a radial one 24, so 15 bytes, or 16 for a radial, are
    // refused and the green fill stays.
    context->setFillGradient(0, linear.data(), 15);
    context->setFillGradient(1, linear.data(), 16);
    EXPECT_EQ(context->top().fill.image, 0);
    EXPECT_EQ(context->top().fill.innerColor.g, 1.0f);
    // Exactly a linear head with no stops still makes a ramp: kGradientRampTexels wide,
    // nearest-filtered, all zero.
    context->setFillGradient(0, linear.data(), 16);
    ASSERT_NE(context->top().fill.image, 0);
    const auto& bare = log->textures.at(context->top().fill.image);
    EXPECT_EQ(bare.width, kGradientRampTexels);
    EXPECT_EQ(bare.flags, kTextureNearest);
    for (uint8_t byte : bare.pixels)
        ASSERT_EQ(byte, 0) << "no stops: transparent black";

    // A line of no length or a radius of none paints nothing; numbers that are not finite set
    // nothing.
    auto point = gradient({5, 5, 5, 5}, {{0, 0xFF0000FF}});
    // Start equal to end: the paint goes transparent and gets no ramp.
    context->setFillGradient(0, point.data(), point.size());
    EXPECT_EQ(context->top().fill.image, 0);
    EXPECT_EQ(context->top().fill.innerColor.a, 0.0f);
    auto nan = gradient({0, 0, kNaN, 0}, {});
    context->setFillColor(0x00FF00FF);
    // A NaN in the head leaves the green fill from just before untouched.
    context->setFillGradient(0, nan.data(), nan.size());
    EXPECT_EQ(context->top().fill.innerColor.g, 1.0f);
}

// Stops are 8-byte offset and colour pairs. The texel helper reads each texel's four bytes back as
// 0xRRGGBBAA.
TEST(VectorGradientRamp, FollowsTheStopsInTheOrderGiven) {
    auto ramp = [](std::vector<std::pair<float, uint32_t>> stops) {
        std::vector<uint8_t> data(stops.size() * 8);
        for (size_t i = 0; i < stops.size(); ++i) {
            memcpy(&data[i * 8], &stops[i].first, 4);
            memcpy(&data[i * 8 + 4], &stops[i].second, 4);
        }
        std::vector<uint8_t> texels(kGradientRampTexels * 4);
        buildGradientRamp(data.data(), stops.size(), texels.data());
        return texels;
    };
    auto texel = [](const std::vector<uint8_t>& r, int i) {
        return uint32_t(r[i * 4]) << 24 | uint32_t(r[i * 4 + 1]) << 16 | uint32_t(r[i * 4 + 2]) << 8 |
               r[i * 4 + 3];
    };
    auto ordered = ramp({{0.25f, 0xFF0000FF}, {0.75f, 0x0000FFFF}});
    EXPECT_EQ(texel(ordered, 0), 0xFF0000FFu) << "the first colour up to the first stop";
    EXPECT_EQ(texel(ordered, 255), 0xFF0000FFu);
    // Texel 512 lies halfway between the stops at 0.25 and 0.75, so each full channel becomes 255
    // / 2, truncated to 0x7F.
    EXPECT_EQ(texel(ordered, 512), 0x7F007FFFu) << "halfway, each channel truncated";
    EXPECT_EQ(texel(ordered, 1023), 0x0000FFFFu);

    // Out of order: each pair paints only when it runs forward, later pairs over earlier ones.
    auto backwards = ramp({{0.8f, 0xFF0000FF}, {0.2f, 0x0000FFFF}});
    EXPECT_EQ(texel(backwards, 100), 0xFF0000FFu);
    EXPECT_EQ(texel(backwards, 500), 0x0000FFFFu);
    EXPECT_EQ(texel(backwards, 1000), 0x0000FFFFu);

    // Without stops the ramp stays all zero.
    auto none = ramp({});
    EXPECT_EQ(texel(none, 0), 0u);
    EXPECT_EQ(texel(none, 1023), 0u);
}

// Every ramp a draw of the frame names lives until the flush; a ramp set again is the same
// texture; after a flush only the most recently used ones stay.
TEST_F(VectorContextTest, GradientRampsLiveUntilTheFlush) {
    auto red = gradient({0, 0, 100, 0}, {{0, 0xFF0000FF}, {1, 0xFFFFFFFF}});
    auto blue = gradient({0, 0, 100, 0}, {{0, 0x0000FFFF}, {1, 0xFFFFFFFF}});
    context->setFillGradient(0, red.data(), red.size());
    int first = context->top().fill.image;
    context->fillRect(0, 0, 10, 10);
    context->setFillGradient(0, blue.data(), blue.size());
    int second = context->top().fill.image;
    context->fillRect(20, 0, 10, 10);
    EXPECT_NE(first, second);
    EXPECT_TRUE(log->deletedTextures.empty()) << "the first draw still needs its ramp";
    EXPECT_EQ(log->draws[0].paint.image, first);
    // The same stop data finds the cached ramp, so no third texture is made.
    context->setFillGradient(0, red.data(), red.size());
    EXPECT_EQ(context->top().fill.image, first) << "the same stops, the same ramp";
    EXPECT_EQ(log->textures.size(), 2u);
    context->endFrame(0);

    // 40 frames, each with a new one-stop colour, push older ramps out until only kKeptRamps
    // remain, in the cache and in the back end alike.
    for (int frame = 0; frame < 40; ++frame) {
        context->beginFrame(256, 256, 1);
        auto g = gradient({0, 0, 100, 0}, {{0, 0x000000FF + (uint32_t(frame) << 8)}});
        context->setFillGradient(0, g.data(), g.size());
        context->endFrame(0);
    }
    EXPECT_EQ(context->gradientRamps().size(), GradientRampCache::kKeptRamps);
    EXPECT_EQ(log->textures.size(), GradientRampCache::kKeptRamps);
    EXPECT_EQ(log->textures.count(first), 0u) << "the oldest went first";
    context.reset();
    EXPECT_TRUE(log->textures.empty()) << "the context deletes its ramps";
}

// Text and image draws take the fill alpha times global alpha, 128/255 × 0.5, and the current
// composite (lighter, so dst one), but an identity paint matrix despite the scale.
TEST_F(VectorContextTest, TextAndImagesTakeTheFillAlphaUntransformed) {
    // A text command that draws nothing, only so drawText has something to hand on.
    struct Text : TextDrawCommand {
        void draw(int, int, bool) override {}
    };
    context->setFillColor(0x00000080);
    context->setGlobalAlpha(0.5f);
    context->scale(2, 2);
    context->setCompositeOperation(9);
    context->drawText(std::make_unique<Text>());
    context->drawImage(std::make_unique<ImageDrawCommand>());
    ASSERT_EQ(log->draws.size(), 2u);
    for (const auto& d : log->draws) {
        EXPECT_NEAR(d.paint.innerColor.a, 128.0f / 255.0f * 0.5f, 1e-6) << d.kind;
        EXPECT_EQ(d.paint.xform[0], 1.0f) << d.kind;
        EXPECT_EQ(d.composite.dstRGB, kBlendOne) << d.kind;
    }
}

}  // namespace
