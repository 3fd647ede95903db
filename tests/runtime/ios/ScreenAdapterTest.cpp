/*
 * Tests ScreenAdapter on its own, with no window. A table of bounds, orientations and insets
 * drives updateSafeRect, checking the safe rect, whether a change was reported and the
 * process-wide notch values. Further tests check that the portrait screen size is taken only from
 * the first layout, how clipToSafeRect treats rects that overlap, touch or miss the safe rect, and
 * the centred frame fitViewFrame returns. The notch values are global, so each case calls
 * resetNotchValues before it builds an adapter.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/ScreenMetrics.h"
#include "runtime/ios/ScreenAdapter.h"

using velmo::EdgeInsets;
using velmo::InterfaceOrientation;
using velmo::MainScreenState;
using velmo::ScreenAdapter;
using velmo::ScreenRect;

namespace {

// Each field is truncated to int before printing, so the comparisons ignore fractions: {0, 44.9,
// 375, 768} prints "0,44,375,768".
std::string text(const ScreenRect& r) {
    return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + "," +
           std::to_string(int(r.width)) + "," + std::to_string(int(r.height));
}

// Only the cutout's side is inset; with the cutout used the notch is recorded instead.
TEST(ScreenAdapter, SafeRectInsetsOnlyTheCutoutSide) {
    // Read as top, left, bottom, right, as the expected rects show. In portrait only the 44-point
    // top comes off, and the 34-point bottom is ignored.
    const EdgeInsets portraitInsets{44, 0, 34, 0};
    const EdgeInsets landscapeInsets{0, 44, 21, 44};
    struct Case {
        const char* name;
        ScreenRect bounds;
        InterfaceOrientation orientation;
        EdgeInsets insets;
        bool cutoutUsed;
        const char* safeRect;
        bool hasNotch;
        float notchSize;
    };
    // The inset dropped from each landscape case is the one on the cutout's side: the 44 on the
    // left for LandscapeRight, and the 40 on the right for LandscapeLeft (812 - 40 = 772). With
    // the cutout used, that same inset becomes the notch size. A zero bottom inset counts as no
    // cutout even with a top inset of 20, and an Unknown orientation keeps the full bounds.
    const Case cases[] = {
        {"portrait", {0, 0, 375, 812}, InterfaceOrientation::Portrait, portraitInsets, false,
         "0,44,375,768", false, 0},
        {"portrait, cutout used", {0, 0, 375, 812}, InterfaceOrientation::Portrait,
         portraitInsets, true, "0,0,375,812", true, 44},
        {"upside down", {0, 0, 375, 812}, InterfaceOrientation::PortraitUpsideDown,
         portraitInsets, false, "0,44,375,768", false, 0},
        {"home on the right", {0, 0, 812, 375}, InterfaceOrientation::LandscapeRight,
         landscapeInsets, false, "44,0,768,375", false, 0},
        {"home on the right, cutout used", {0, 0, 812, 375},
         InterfaceOrientation::LandscapeRight, landscapeInsets, true, "0,0,812,375", true, 44},
        {"home on the left", {0, 0, 812, 375}, InterfaceOrientation::LandscapeLeft,
         {0, 44, 21, 40}, false, "0,0,772,375", false, 0},
        {"home on the left, cutout used", {0, 0, 812, 375}, InterfaceOrientation::LandscapeLeft,
         {0, 44, 21, 40}, true, "0,0,812,375", true, 40},
        {"no cutout (no bottom inset)", {0, 0, 375, 667}, InterfaceOrientation::Portrait,
         {20, 0, 0, 0}, false, "0,0,375,667", false, 0},
        {"unknown orientation", {0, 0, 375, 812}, InterfaceOrientation::Unknown, portraitInsets,
         false, "0,0,375,812", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenAdapter::resetNotchValues();
        // The constructor's rect is the starting safe rect, which is why clipToSafeRect below
        // works on an adapter that was never updated.
        ScreenAdapter adapter(c.bounds);
        MainScreenState screen{c.bounds, c.orientation, true, c.insets};
        bool changed = adapter.updateSafeRect(c.cutoutUsed, screen);
        EXPECT_EQ(text(adapter.getSafeRect()), c.safeRect);
        // The adapter starts with the bounds as its safe rect, so a change is reported exactly
        // when the expected rect differs from the bounds.
        EXPECT_EQ(changed, text(c.bounds) != c.safeRect);
        EXPECT_EQ(velmo::getHasNotch(), c.hasNotch);
        EXPECT_EQ(velmo::getNotchSize(), c.notchSize);
        EXPECT_EQ(velmo::getNotchOffset(), 0.0f);
        // Feeding the same screen state again must leave the rect alone and return false.
        EXPECT_FALSE(adapter.updateSafeRect(c.cutoutUsed, screen)) << "unchanged the second time";
    }
}

TEST(ScreenAdapter, PortraitScreenSizeIsRecordedOnceFromTheFirstLayout) {
    ScreenAdapter::resetNotchValues();
    ScreenAdapter adapter({0, 0, 812, 375});
    // The first layout is landscape, 812 x 375, yet the portrait width is stored as the shorter
    // side and the height as the longer.
    adapter.updateSafeRect(false, {{0, 0, 812, 375}, InterfaceOrientation::LandscapeLeft, false, {}});
    EXPECT_EQ(velmo::getScreenPortraitWidth(), 375.0f);
    EXPECT_EQ(velmo::getScreenPortraitHeight(), 812.0f);
    // A later portrait layout of a different size does not overwrite the values recorded first.
    adapter.updateSafeRect(false, {{0, 0, 400, 900}, InterfaceOrientation::Portrait, false, {}});
    EXPECT_EQ(velmo::getScreenPortraitWidth(), 375.0f);
}

// Against a safe rect of y 44 to 812, an overlapping rect is cut down to the intersection. A rect
// fully inside comes back as it is, and so does one that only touches the edge at y = 44 or lies
// apart; neither is emptied.
TEST(ScreenAdapter, ClipToSafeRect) {
    ScreenAdapter adapter({0, 44, 375, 768});
    EXPECT_EQ(text(adapter.clipToSafeRect({0, 0, 375, 812})), "0,44,375,768");
    EXPECT_EQ(text(adapter.clipToSafeRect({10, 100, 50, 50})), "10,100,50,50");
    EXPECT_EQ(text(adapter.clipToSafeRect({0, 0, 375, 44})), "0,0,375,44") << "only touching";
    EXPECT_EQ(text(adapter.clipToSafeRect({500, 0, 10, 10})), "500,0,10,10") << "apart";
}

TEST(ScreenAdapter, FitViewFrameTakesTheRotatedAspectCentred) {
    // The height is 375 * 375 / 812 ≈ 173.2, centred at (812 - 173.2) / 2 ≈ 319.4, and both are
    // truncated on printing.
    EXPECT_EQ(text(ScreenAdapter::fitViewFrame(375, 812)), "0,319,375,173");  // 375²/812
    EXPECT_EQ(text(ScreenAdapter::fitViewFrame(812, 375)), "319,0,173,375");
    EXPECT_EQ(text(ScreenAdapter::fitViewFrame(500, 500)), "0,0,500,500");
    // A zero size gives an empty frame at the origin.
    EXPECT_EQ(text(ScreenAdapter::fitViewFrame(0, 0)), "0,0,0,0");
}

}  // namespace
