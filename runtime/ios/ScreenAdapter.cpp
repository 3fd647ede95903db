#include "runtime/ios/ScreenAdapter.h"

#include <algorithm>

namespace velmo {

namespace {

float gPortraitScreenWidth = 0;
float gPortraitScreenHeight = 0;
bool gHasNotch = false;
float gNotchSize = 0;

bool isPortrait(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait ||
           orientation == InterfaceOrientation::PortraitUpsideDown;
}

}  // namespace

bool ScreenAdapter::updateSafeRect(bool cutoutUsed, const MainScreenState& screen) {
    ScreenRect rect = screen.bounds;
    if (gPortraitScreenWidth == 0) {
        bool portrait = isPortrait(screen.orientation);
        gPortraitScreenWidth = portrait ? rect.width : rect.height;
        gPortraitScreenHeight = portrait ? rect.height : rect.width;
    }
    const EdgeInsets& insets = screen.safeAreaInsets;
    if (screen.hasSafeAreaInsets && insets.bottom > 0) {
        if (isPortrait(screen.orientation)) {
            if (cutoutUsed) {
                gHasNotch = true;
                gNotchSize = insets.top;
            } else {
                rect.y += insets.top;
                rect.height -= insets.top;
            }
        } else if (screen.orientation == InterfaceOrientation::LandscapeRight) {
            if (cutoutUsed) {
                gHasNotch = true;
                gNotchSize = insets.left;
            } else {
                rect.x += insets.left;
                rect.width -= insets.left;
            }
        } else if (screen.orientation == InterfaceOrientation::LandscapeLeft) {
            if (cutoutUsed) {
                gHasNotch = true;
                gNotchSize = insets.right;
            } else {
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
    gPortraitScreenWidth = gPortraitScreenHeight = 0;
    gHasNotch = false;
    gNotchSize = 0;
}

bool getHasNotch() {
    return gHasNotch;
}

float getNotchOffset() {
    return 0.0f;
}

float getNotchSize() {
    return gNotchSize;
}

float getScreenPortraitWidth() {
    return gPortraitScreenWidth;
}

float getScreenPortraitHeight() {
    return gPortraitScreenHeight;
}

}  // namespace velmo
