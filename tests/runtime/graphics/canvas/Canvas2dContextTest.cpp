// The 2D context's state, paths and frames: text codes, the pending move, culling, styles that
// outlive a frame, gradient heads, transforms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "Canvas2dTestHost.h"
#include "runtime/graphics/vector/VectorContext.h"
#include "runtime/graphics/vector/VectorRenderBackend.h"
#include "runtime/graphics/vector/VectorRenderer.h"
#include "runtime/graphics/vector/VectorTypes.h"

namespace velmo::test {
namespace {

using Canvas2dContextTest = Canvas2dTest;

TEST_F(Canvas2dContextTest, TextCodesCompareNamesExactly) {
    auto ctx = make2d(32, 32);
    struct Case {
        const char* name;
        uint32_t baseline;
        uint32_t align;
    } cases[] = {
        {"alphabetic", 0, 0}, {"top", 1, 0},   {"hanging", 2, 0}, {"middle", 3, 0},
        {"ideographic", 4, 0}, {"bottom", 5, 0}, {"Top", 3, 0},    {"center", 3, 1},
        {"right", 3, 2},       {"end", 3, 0},    {"Right", 3, 0},
    };
    for (const Case& c : cases) {
        ctx->setTextBaseline(c.name);
        ctx->setTextAlign(c.name);
        EXPECT_EQ(ctx->getTextBaseline(), c.baseline) << c.name;
        EXPECT_EQ(ctx->getTextAlign(), c.align) << c.name;
    }
}

TEST_F(Canvas2dContextTest, PendingMoveReachesTheRendererJustBeforeTheNextSegment) {
    auto ctx = make2d(32, 32);
    ctx->moveTo(10, 10);
    ctx->rect(1, 2, 3, 4);
    ctx->lineTo(20, 20);
    VectorContext* v = ctx->getRenderer().getContext();
    ASSERT_NE(v, nullptr);
    size_t n = v->commandCount();
    ASSERT_GE(n, 6u);
    const float* tail = v->commandData() + n - 6;
    EXPECT_EQ(tail[0], float(kCommandMoveTo));
    EXPECT_EQ(tail[1], 10);
    EXPECT_EQ(tail[2], 10);
    EXPECT_EQ(tail[3], float(kCommandLineTo));
    EXPECT_EQ(tail[4], 20);
    EXPECT_EQ(tail[5], 20);
    // The rectangle came first, starting at its own corner.
    EXPECT_EQ(v->commandData()[0], float(kCommandMoveTo));
    EXPECT_EQ(v->commandData()[1], 1);
}

TEST_F(Canvas2dContextTest, OperationsThatDrawNothingOpenNoFrame) {
    auto ctx = make2d(32, 32);
    ctx->fillRect(-50, 0, 50, 10);  // ends at the left edge
    ctx->fillRect(0, 40, 10, 10);   // below
    ctx->clearRect(0, 0, 0, 100);
    ctx->setFontInfo(0, false, false);
    ctx->fillText("a", 0, 0);
    EXPECT_EQ(ctx->getTextWidth("a"), 0);
    EXPECT_EQ(ctx->cutTextWithWidth("a", 10), 0xFFFFFFFFu);
    ctx->setFontInfo(12, false, false);
    ctx->fillText("", 0, 0);
    ctx->strokeText("", 0, 0);
    EXPECT_FALSE(ctx->isFrameOpen());
    // Moved by a transform into view, it draws.
    ctx->translate(60, 0);
    ctx->fillRect(-50, 0, 50, 10);
    EXPECT_TRUE(ctx->isFrameOpen());
}

// A canvas drawn on and never read does not queue without end: a long frame is drawn at the next
// operation where nothing later drawing needs is lost, and the picture is the same. A path being
// built, a saved state or a clip keeps the frame open.
TEST_F(Canvas2dContextTest, ALongFrameIsDrawnWhereNothingIsLost) {
    constexpr int kLong = VectorRenderer::kLongFrameCalls;
    auto pending = [](Canvas2dContext& ctx) {
        return static_cast<VectorRenderBackend&>(ctx.getRenderer().getContext()->backend())
            .pendingCalls();
    };
    // Alternating colours: every square is a call of its own.
    auto squares = [](Canvas2dContext& ctx, int count) {
        for (int i = 0; i < count; ++i) {
            ctx.setFillStyle(i % 2 ? 0xFF0000FF : 0x0000FFFF);
            ctx.fillRect(float(i % 30), float(i % 20), 2, 2);
        }
    };
    const struct {
        const char* name;
        std::function<void(Canvas2dContext&)> before, after;
        bool bounded;
        bool line;  // `after` strokes a green line from (40, 10) to (60, 10)
    } cases[] = {
        {"plain drawing", [](Canvas2dContext&) {}, [](Canvas2dContext&) {}, true, false},
        {"a path being built",
         [](Canvas2dContext& c) {
             c.beginPath();
             c.moveTo(40, 10);
             c.lineTo(60, 10);
         },
         [](Canvas2dContext& c) {
             c.setStrokeStyle(0x00FF00FF);
             c.setLineWidth(4);
             c.stroke();
         },
         false, true},
        {"a pending move",
         [](Canvas2dContext& c) {
             c.beginPath();
             c.moveTo(40, 10);
         },
         [](Canvas2dContext& c) {
             c.lineTo(60, 10);
             c.setStrokeStyle(0x00FF00FF);
             c.setLineWidth(4);
             c.stroke();
         },
         false, true},
        {"a saved state",
         [](Canvas2dContext& c) {
             c.fillRect(0, 0, 1, 1);  // the frame is open: the renderer saves too
             c.save();
         },
         [](Canvas2dContext& c) { c.restore(); }, false, false},
        {"a clip",
         [](Canvas2dContext& c) {
             c.beginPath();
             c.rect(0, 0, 64, 64);
             c.clip();
             c.beginPath();
         },
         [](Canvas2dContext&) {}, false, false},
    };
    for (const auto& c : cases) {
        auto ctx = make2d(64, 64);
        c.before(*ctx);
        squares(*ctx, kLong + 1000);
        EXPECT_EQ(pending(*ctx) < kLong, c.bounded) << c.name << ": " << pending(*ctx);
        c.after(*ctx);
        ctx->flushFrame();
        EXPECT_EQ(pixel(*ctx, 29, 19), 0xFF0000FFu) << c.name;  // the last square on top
        if (c.line) {
            EXPECT_EQ(pixel(*ctx, 50, 10), 0x00FF00FFu) << c.name;
        }
    }
}

TEST_F(Canvas2dContextTest, StylesOutliveFrames) {
    auto ctx = make2d(32, 32);
    // A fresh context fills black, as HTML does.
    ctx->fillRect(0, 0, 4, 4);
    ctx->flushFrame();
    EXPECT_EQ(pixel(*ctx, 1, 1), 0x000000FFu);
    ctx->setFillStyle(0xFF0000FF);
    ctx->setGlobalAlpha(1);
    ctx->fillRect(8, 0, 4, 4);
    ctx->flushFrame();
    ctx->fillRect(16, 0, 4, 4);
    ctx->flushFrame();
    ctx->fillRect(24, 0, 4, 4);  // frame 3
    ctx->flushFrame();
    EXPECT_EQ(pixel(*ctx, 25, 1), 0xFF0000FFu);
    // Line width and stroke colour too.
    ctx->setStrokeStyle(0x0000FFFF);
    ctx->setLineWidth(6);
    ctx->flushFrame();
    ctx->beginPath();
    ctx->moveTo(0, 20);
    ctx->lineTo(32, 20);
    ctx->stroke();
    ctx->flushFrame();
    EXPECT_EQ(pixel(*ctx, 10, 18), 0x0000FFFFu);
    EXPECT_EQ(pixel(*ctx, 10, 22), 0x0000FFFFu);
}

TEST_F(Canvas2dContextTest, RestoreBringsStylesBackForTheFramesAfter) {
    // Where the save and the restore fall: both in one frame, the save in an earlier frame, and
    // nothing drawn between them (no frame open at all).
    enum Gap { kSameFrame, kSaveInEarlierFrame, kNoFrame };
    for (Gap gap : {kSameFrame, kSaveInEarlierFrame, kNoFrame}) {
        auto ctx = make2d(32, 32);
        ctx->setFillStyle(0x0000FFFF);
        ctx->setStrokeStyle(0x00FF00FF);
        ctx->setLineWidth(2);
        if (gap != kNoFrame)
            ctx->fillRect(0, 0, 1, 1);
        ctx->save();
        if (gap == kSaveInEarlierFrame)
            ctx->flushFrame();
        ctx->setFillStyle(0xFF0000FF);
        ctx->setStrokeStyle(0xFF00FFFF);
        ctx->setLineWidth(12);
        ctx->setLineCap(1);
        ctx->setGlobalAlpha(0.25f);
        if (gap != kNoFrame)
            ctx->fillRect(0, 0, 1, 1);
        ctx->restore();
        ctx->flushFrame();
        // The next frames draw with the saved styles.
        ctx->fillRect(0, 8, 8, 8);
        ctx->flushFrame();
        ctx->beginPath();
        ctx->moveTo(16, 20);
        ctx->lineTo(28, 20);
        ctx->stroke();
        ctx->flushFrame();
        EXPECT_EQ(pixel(*ctx, 4, 12), 0x0000FFFFu) << gap;
        EXPECT_EQ(pixel(*ctx, 20, 20), 0x00FF00FFu) << gap;
        EXPECT_EQ(pixel(*ctx, 20, 23), 0u) << "two wide, not twelve: " << gap;
        EXPECT_EQ(pixel(*ctx, 29, 20), 0u) << "butt caps: " << gap;
    }
}

TEST_F(Canvas2dContextTest, GradientBufferShorterThanItsHeadSetsNothing) {
    auto ctx = make2d(32, 32);
    float head[6] = {0, 0, 32, 0, 0, 0};
    ctx->setFillStyle(0xFF0000FF);
    ctx->setFillGradient(1, head, 16);  // radial needs 24 bytes
    ctx->fillRect(0, 0, 8, 8);
    ctx->flushFrame();
    EXPECT_EQ(pixel(*ctx, 2, 2), 0xFF0000FFu);
    // A linear head of 16 bytes is a gradient without stops: no longer red.
    ctx->setFillGradient(0, head, 16);
    ctx->fillRect(16, 0, 8, 8);
    ctx->flushFrame();
    EXPECT_NE(pixel(*ctx, 18, 2), 0xFF0000FFu);
    // A gradient with stops carries over into the next frame too.
    struct {
        float coords[4] = {0, 0, 32, 0};
        float offset0 = 0;
        uint32_t colour0 = 0x00FF00FF;
        float offset1 = 1;
        uint32_t colour1 = 0x00FF00FF;
    } green;
    ctx->setFillGradient(0, &green, sizeof green);
    ctx->flushFrame();
    ctx->fillRect(0, 16, 8, 8);
    ctx->flushFrame();
    EXPECT_EQ(pixel(*ctx, 2, 18), 0x00FF00FFu);
}

TEST_F(Canvas2dContextTest, TransformsComposeAsMatrices) {
    auto ctx = make2d(32, 32);
    auto near = [](const float* m, const float* e) {
        for (int i = 0; i < 6; ++i)
            if (std::fabs(m[i] - e[i]) > 1e-4f)
                return false;
        return true;
    };
    float angle = 0.7f, c = std::cos(angle), s = std::sin(angle);
    auto other = make2d(32, 32);
    for (auto* x : {ctx.get(), other.get()})
        x->setTransform(2, 0.5f, -1, 3, 7, 9);
    ctx->rotate(angle);
    other->transform(c, s, -s, c, 0, 0);
    EXPECT_TRUE(near(ctx->getTransform(), other->getTransform()));
    ctx->translate(3, 4);
    other->transform(1, 0, 0, 1, 3, 4);
    EXPECT_TRUE(near(ctx->getTransform(), other->getTransform()));
    ctx->scale(2, 5);
    other->transform(2, 0, 0, 5, 0, 0);
    EXPECT_TRUE(near(ctx->getTransform(), other->getTransform()));
    // save/restore, and restore with an empty stack changes nothing.
    float before[6];
    memcpy(before, ctx->getTransform(), sizeof before);
    ctx->save();
    ctx->translate(100, 100);
    ctx->restore();
    ctx->restore();
    EXPECT_TRUE(near(ctx->getTransform(), before));
}

TEST_F(Canvas2dContextTest, AlphaAndCompositeSetBetweenFramesApplyInTheNext) {
    auto ctx = make2d(32, 32);
    ctx->setFillStyle(0xFFFFFFFF);
    ctx->fillRect(0, 0, 32, 32);
    ctx->flushFrame();
    ctx->setComposite(7);  // destination-out
    ctx->fillRect(0, 0, 8, 8);
    ctx->flushFrame();
    EXPECT_EQ(pixel(*ctx, 2, 2) & 0xFF, 0u);
    ctx->setComposite(1);
    ctx->setGlobalAlpha(0.5f);
    ctx->setFillStyle(0x000000FF);
    ctx->flushFrame();
    ctx->fillRect(16, 16, 8, 8);
    ctx->flushFrame();
    uint32_t p = pixel(*ctx, 18, 18);
    EXPECT_NEAR(int(p >> 24), 128, 2);
    EXPECT_EQ(p & 0xFF, 0xFFu);
}

}  // namespace
}  // namespace velmo::test
