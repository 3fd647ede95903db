/*
 * Derives the safe rect from a snapshot of the main screen and publishes the portrait screen size
 * to the screen metrics. When the game covers the cutout, it publishes the notch size instead of
 * insetting. The stored rect is replaced, and true returned, only when the recomputed rect
 * differs. Clipping and the rotated-stage frame are plain geometry on these rects.
 */
#include "runtime/ios/ScreenAdapter.h"

#include <algorithm>

#include "runtime/core/ScreenMetrics.h"

namespace velmo {

namespace {

bool isPortrait(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait ||
           orientation == InterfaceOrientation::PortraitUpsideDown;
}

}  // namespace

bool ScreenAdapter::updateSafeRect(bool cutoutUsed, const MainScreenState& screen) {
    ScreenRect rect = screen.bounds;
    bool portrait = isPortrait(screen.orientation);
    // Width and height swap in landscape so the recorded size is always portrait: landscape bounds
    // of 812x375 record 375x812.
    recordScreenPortraitSize(portrait ? rect.width : rect.height, portrait ? rect.height : rect.width);
    const EdgeInsets& insets = screen.safeAreaInsets;
    // A bottom inset marks a cutout device; without one the full bounds are the safe rect.
    if (screen.hasSafeAreaInsets && insets.bottom > 0) {
        if (isPortrait(screen.orientation)) {
            if (cutoutUsed) {
                recordScreenNotch(insets.top);
            } else {
                rect.y += insets.top;
                rect.height -= insets.top;
            }
        } else if (screen.orientation == InterfaceOrientation::LandscapeRight) {
            if (cutoutUsed) {
                recordScreenNotch(insets.left);
            } else {
                rect.x += insets.left;
                rect.width -= insets.left;
            }
        } else if (screen.orientation == InterfaceOrientation::LandscapeLeft) {
            if (cutoutUsed) {
                recordScreenNotch(insets.right);
            } else {
                // Landscape left has the cutout on the right, so only the width shrinks and x
                // stays.
                rect.width -= insets.right;
            }
        }
    }
    if (rect == safeRect)
        return false;
    safeRect = rect;
    return true;
}

ScreenRect ScreenAdapter::clipToSafeRect(const ScreenRect& rect) const {
    float left = std::max(rect.x, safeRect.x);
    float top = std::max(rect.y, safeRect.y);
    float right = std::min(rect.x + rect.width, safeRect.x + safeRect.width);
    float bottom = std::min(rect.y + rect.height, safeRect.y + safeRect.height);
    // Example: rect {0,0,375,812} against safe {0,44,375,768} gives {0,44,375,768}. Rects that are
    // disjoint or only touch at an edge come back unchanged.
    if (!(right > left && bottom > top))
        return rect;
    return ScreenRect{left, top, right - left, bottom - top};
}

ScreenRect ScreenAdapter::fitViewFrame(float w, float h) {
    if (!(w > 0 && h > 0))
        return ScreenRect{0, 0, w, h};  // an empty screen has nothing to refit
    if (w < h)
        return ScreenRect{0, (h - w * w / h) / 2, w, w * w / h};
    return ScreenRect{(w - h * h / w) / 2, 0, h * h / w, h};
}

void ScreenAdapter::resetNotchValues() {
    resetScreenShape();
}

}  // namespace velmo
