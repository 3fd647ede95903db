/*
 * Checks the static screen metrics: view size and pixel ratio, canvas size, canvas style box and
 * transform, and the scale and offset derived from them. The fixture starts the task pool and
 * binds the metrics to a fake context. View refits are posted as main-thread tasks and show up in
 * that context only when it drains them. TearDown unbinds the metrics before stopping the pool.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "MainThreadDrain.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/core/TaskPool.h"

using velmo::ScreenMetrics;

namespace {

// The native context as the metrics see it.
struct FakeContext : velmo::ScreenMetricsOwner {
    // Each refit's width and height, in the order the tasks ran.
    std::vector<std::pair<int, int>> refits;
    void fitViewToScreen(int width, int height) override { refits.emplace_back(width, height); }
    // A later frame's completions.
    void runTasks() { velmo::test::drainMainThread(); }
};

class ScreenMetricsTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmo::TaskPool::init();
        // Binds the metrics to the fake context and restores their initial values.
        ScreenMetrics::reset(&context);
    }
    void TearDown() override {
        // Clears the binding before the fixture's context is destroyed.
        ScreenMetrics::reset(nullptr);
        velmo::TaskPool::shutdown();
    }
    FakeContext context;
};

TEST_F(ScreenMetricsTest, ResetValues) {
    const velmo::ScreenMetricsValues& v = ScreenMetrics::values();
    // The canvas starts at 1 by 1 rather than 0 by 0, the window at 0, and the pixel ratio and
    // scale at 1.
    EXPECT_EQ(v.canvasWidth, 1);
    EXPECT_EQ(v.canvasHeight, 1);
    EXPECT_EQ(v.windowWidth, 0);
    EXPECT_EQ(v.devicePixelRatio, 1.0f);
    EXPECT_EQ(v.scaleX, 1.0f);
    EXPECT_FALSE(v.dirty);
    EXPECT_FALSE(v.transformed);
}

// Scale and offset for a table of canvas and style settings on a 320 x 568 point view at 2x.
TEST_F(ScreenMetricsTest, ScaleAndOffsetTable) {
    struct Case {
        const char* name;
        std::function<void()> set;
        float scaleX, scaleY, offsetX, offsetY;
    };
    const Case cases[] = {
        {"style box unset takes the canvas size",
         [] {
             ScreenMetrics::setCanvasWidth(640);
             ScreenMetrics::setCanvasHeight(1136);
         },
         2.0f, 2.0f, 0, 0},
        {"style box of the view's size",
         [] {
             ScreenMetrics::setCanvasStyleWidth(320);
             ScreenMetrics::setCanvasStyleHeight(568);
             ScreenMetrics::setCanvasWidth(640);
             ScreenMetrics::setCanvasHeight(1136);
         },
         1.0f, 1.0f, 0, 0},
        {"style box placed at (10, 20) points",
         [] {
             ScreenMetrics::setCanvasWidth(640);
             ScreenMetrics::setCanvasHeight(1136);
             ScreenMetrics::setCanvasStyleLeft(10);
             ScreenMetrics::setCanvasStyleTop(20);
         },
         2.0f, 2.0f, 20, 40},
        {"canvas of zero width",
         [] {
             ScreenMetrics::setCanvasWidth(0);
             ScreenMetrics::setCanvasHeight(1136);
         },
         1.0f, 1.0f, 0, 0},
        {"scale-and-translate transform sizes the style box",
         [] {
             ScreenMetrics::setCanvasWidth(320);
             ScreenMetrics::setCanvasHeight(568);
             ScreenMetrics::setCanvasStyleTransform(0.5f, 0, 0, 0.5f, 4, 8);
         },
         1.0f, 1.0f, 8, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from reset values, so settings from the previous case cannot leak into
        // it.
        ScreenMetrics::reset(&context);
        ScreenMetrics::setViewSize(2, 320, 568);
        c.set();
        EXPECT_FLOAT_EQ(ScreenMetrics::getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(ScreenMetrics::getScaleY(), c.scaleY);
        EXPECT_FLOAT_EQ(ScreenMetrics::getOffsetX(), c.offsetX);
        EXPECT_FLOAT_EQ(ScreenMetrics::getOffsetY(), c.offsetY);
    }
}

TEST_F(ScreenMetricsTest, SettersKeepTheirRules) {
    ScreenMetrics::setCanvasHeight(300);
    // Setting a height before any width leaves the width at its initial value of 1.
    EXPECT_EQ(ScreenMetrics::values().canvasWidth, 1) << "a height before any width";
    ScreenMetrics::setCanvasStyleWidth(-300);
    // A negative style width is stored as its absolute value.
    EXPECT_EQ(ScreenMetrics::getCanvasStyleWidth(), 300.0f);
    ScreenMetrics::setCanvasWidth(640);
    EXPECT_EQ(ScreenMetrics::getCanvasStyleWidth(), 300.0f) << "a style width that was set stays";
    ScreenMetrics::setCanvasScaleFactor(9, 0.5f, 0.25f);
    EXPECT_EQ(ScreenMetrics::getCanvasScaleX(), 0.5f);
    EXPECT_EQ(ScreenMetrics::getCanvasScaleY(), 0.25f);

    // With a transform set, a new canvas size sets the style box to the canvas size times the
    // transform's scale: 100 × 2 = 200 and 10 × 3 = 30.
    ScreenMetrics::setCanvasStyleTransform(2, 0, 0, 3, 0, 0);
    ScreenMetrics::setCanvasWidth(100);  // transformed: the style box follows the canvas
    EXPECT_EQ(ScreenMetrics::getCanvasStyleWidth(), 200.0f);
    ScreenMetrics::setCanvasHeight(10);
    EXPECT_EQ(ScreenMetrics::getCanvasStyleHeight(), 30.0f);
}

TEST_F(ScreenMetricsTest, RotatingTransformStoresNothingAndRefitsTheViewLater) {
    ScreenMetrics::setViewSize(2, 320, 568);
    ScreenMetrics::setCanvasWidth(640);
    velmo::ScreenMetricsValues before = ScreenMetrics::values();
    // A rotation is not stored as a transform; it only posts a task that refits the view.
    ScreenMetrics::setCanvasStyleTransform(0, 1, -1, 0, 0, 0);  // a quarter turn
    const velmo::ScreenMetricsValues& after = ScreenMetrics::values();
    EXPECT_EQ(after.a, before.a);
    EXPECT_EQ(after.b, before.b);
    EXPECT_EQ(after.styleWidth, before.styleWidth);
    EXPECT_FALSE(after.transformed);
    EXPECT_TRUE(context.refits.empty()) << "not before the next frame's completions";
    ScreenMetrics::setViewSize(2, 100, 100);
    context.runTasks();
    ASSERT_EQ(context.refits.size(), 1u);
    // The task carries the view size from when it was posted, not the 100 by 100 size set
    // afterwards.
    EXPECT_EQ(context.refits[0], std::make_pair(320, 568)) << "the size at posting time";

    ScreenMetrics::setCanvasStyleTransform(0, 1, -1, 0, 0, 0);
    // After unbind, the refit already posted must not reach the context.
    ScreenMetrics::unbind(&context);  // the context went away before the task ran
    context.runTasks();
    EXPECT_EQ(context.refits.size(), 1u);
}

// A view of size 0 (nothing laid out yet) must not divide by zero.
TEST_F(ScreenMetricsTest, ZeroWindowSizeGivesFiniteScaleAndOffset) {
    ScreenMetrics::setCanvasWidth(640);
    ScreenMetrics::setCanvasHeight(1136);
    ScreenMetrics::setCanvasStyleLeft(10);
    ScreenMetrics::setCanvasStyleTransform(1, 0, 0, 1, 5, 5);
    // No view size has been set yet, so the window is 0 by 0 and both offsets stay 0.
    EXPECT_EQ(ScreenMetrics::getScaleX(), 1.0f);
    EXPECT_EQ(ScreenMetrics::getScaleY(), 1.0f);
    EXPECT_EQ(ScreenMetrics::getOffsetX(), 0.0f);
    EXPECT_EQ(ScreenMetrics::getOffsetY(), 0.0f);

    // Truncation gives a width of 0 and a height of 100. The x offset is held at 0, while the y
    // offset is still 5 × 2 = 10.
    ScreenMetrics::setViewSize(2, 0.2f, 100);  // rounds to a zero-width window
    EXPECT_EQ(ScreenMetrics::getWindowWidth(), 0);
    EXPECT_TRUE(std::isfinite(ScreenMetrics::getScaleX()));
    EXPECT_TRUE(std::isfinite(ScreenMetrics::getOffsetX()));
    EXPECT_EQ(ScreenMetrics::getOffsetX(), 0.0f);
    EXPECT_FLOAT_EQ(ScreenMetrics::getOffsetY(), 5.0f * 2);

    // A scale that cannot be divided by is refused.
    for (float bad : {0.0f, -2.0f, NAN, INFINITY}) {
        EXPECT_FALSE(ScreenMetrics::setViewSize(bad, 320, 568));
        // 200 is the previous call's int(100 × 2), so each refused call leaves the view size
        // unchanged.
        EXPECT_EQ(ScreenMetrics::getSurfaceHeight(), 200);
    }
}

TEST_F(ScreenMetricsTest, ViewSizeTruncatesLikeTheDevice) {
    // Surface sizes truncate after multiplying by the ratio, and window sizes truncate the point
    // sizes directly.
    ScreenMetrics::setViewSize(3, 320.7f, 568.2f);
    EXPECT_EQ(ScreenMetrics::getSurfaceWidth(), 962);   // (int)(320.7 * 3)
    EXPECT_EQ(ScreenMetrics::getSurfaceHeight(), 1704); // (int)(568.2 * 3)
    EXPECT_EQ(ScreenMetrics::getWindowWidth(), 320);
    EXPECT_EQ(ScreenMetrics::getWindowHeight(), 568);
    EXPECT_EQ(ScreenMetrics::getDevicePixelRatio(), 3.0f);
    // 1e20 is beyond the int range, so the surface sizes clamp to INT32_MAX and INT32_MIN.
    ScreenMetrics::setViewSize(1, 1e20f, -1e20f);  // absurd sizes clamp instead of overflowing
    EXPECT_EQ(ScreenMetrics::getSurfaceWidth(), INT32_MAX);
    EXPECT_EQ(ScreenMetrics::getSurfaceHeight(), INT32_MIN);
}

// A frame change in either dimension is a resize; the same whole-point size is not.
TEST_F(ScreenMetricsTest, ViewFrameChangeInEitherDimensionIsApplied) {
    struct Case {
        float oldW, oldH, newW, newH;
        bool resized;
    };
    const Case cases[] = {
        {320, 568, 568, 320, true},    // rotation
        {320, 568, 320, 600, true},    // height only
        {320, 568, 400, 568, true},    // width only
        {320, 568, 320.6f, 568.9f, false},  // same whole points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.newW) + "x" + std::to_string(c.newH));
        ScreenMetrics::reset(&context);
        ScreenMetrics::setViewSize(2, c.oldW, c.oldH);
        // Only whole points are compared: 320.6 and 568.9 truncate to 320 and 568, the same size
        // as before, so nothing is applied.
        EXPECT_EQ(ScreenMetrics::viewFrameChanged(2, c.oldW, c.oldH, c.newW, c.newH), c.resized);
        int expectedWidth = int(c.resized ? c.newW : c.oldW);
        EXPECT_EQ(ScreenMetrics::getWindowWidth(), expectedWidth);
        // The surface height is the applied height times the ratio of 2.
        EXPECT_EQ(ScreenMetrics::getSurfaceHeight(), int((c.resized ? c.newH : c.oldH) * 2));
    }
}

}  // namespace
