/*
 * Keeps one process-wide set of screen values in a static struct. Every setter stores its input,
 * marks the set dirty and calls recompute, which derives scale, offset and the box's bottom from
 * all the values at once. reset clears the values and binds the native context. A rotating style
 * transform asks that context, through a main-thread task, to refit its view. A separate
 * file-scope ScreenShape holds what the screen adapter reports and is cleared by the process
 * reset.
 */
#include "runtime/core/ScreenMetrics.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/foundation/ProcessReset.h"
#include "runtime/core/Logger.h"
#include "runtime/core/TaskPool.h"

namespace velmo {

ScreenMetricsValues ScreenMetrics::v;
ScreenMetricsOwner* ScreenMetrics::owner = nullptr;

int truncateToInt(float value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483520.0f)  // the largest float below 2^31
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}

void ScreenMetrics::reset(ScreenMetricsOwner* context) {
    v = ScreenMetricsValues();
    owner = context;
}

void ScreenMetrics::unbind(ScreenMetricsOwner* context) {
    if (owner == context)
        owner = nullptr;
}

void ScreenMetrics::recompute() {
    if (!v.dirty)
        return;
    float surfaceW = float(v.surfaceWidth), surfaceH = float(v.surfaceHeight);
    float windowW = float(v.windowWidth), windowH = float(v.windowHeight);
    v.scaleX = v.scaleY = 1.0f;
    // Example: surface 2000 by 1200, window 1000 by 600, canvas 800 by 600, and style 400 by 300
    // at left 50, top 50. Then scaleX = 2000 / 800 * 400 / 1000 = 1, scaleY = 1, offsetX = 50 /
    // 1000 * 2000 = 100, offsetY = 100, and boxBottom = 1200 - 100 - 600 = 500.
    if (v.canvasWidth != 0 && v.canvasHeight != 0) {
        if (v.windowWidth != 0)
            v.scaleX = surfaceW / float(v.canvasWidth) * float(v.styleWidth) / windowW;
        if (v.windowHeight != 0)
            v.scaleY = surfaceH / float(v.canvasHeight) * float(v.styleHeight) / windowH;
    }
    v.offsetX = v.windowWidth != 0 ? (v.tx + float(v.styleLeft)) / windowW * surfaceW : 0.0f;
    v.offsetY = v.windowHeight != 0 ? (v.ty + float(v.styleTop)) / windowH * surfaceH : 0.0f;
    // Without a canvas or window height the box cannot be placed, so boxBottom falls back to
    // offsetY.
    const bool placed = v.canvasHeight != 0 && v.windowHeight != 0;
    v.boxBottom = placed ? surfaceH - v.offsetY - std::round(v.scaleY * float(v.canvasHeight))
                         : v.offsetY;
}

void ScreenMetrics::setCanvasWidth(int width) {
    v.canvasWidth = width;
    // A stored transform always has b equal to 0, so the style width is the new canvas width
    // scaled by a, replacing any explicit style width.
    if (v.transformed)
        v.styleWidth = truncateToInt(v.a * float(width) + v.b * float(v.canvasHeight));
    else if (!v.styleWidthSet)
        v.styleWidth = width;
    v.dirty = true;
    recompute();
}

void ScreenMetrics::setCanvasHeight(int height) {
    v.canvasHeight = height;
    if (v.transformed)
        v.styleHeight = truncateToInt(v.c * float(v.canvasWidth) + v.d * float(height));
    else if (!v.styleHeightSet)
        v.styleHeight = height;
    v.dirty = true;
    recompute();
}

void ScreenMetrics::setCanvasStyleLeft(int x) {
    v.styleLeft = x;
    v.dirty = true;
    recompute();
}

void ScreenMetrics::setCanvasStyleTop(int y) {
    v.styleTop = y;
    v.dirty = true;
    recompute();
}

void ScreenMetrics::setCanvasStyleWidth(int width) {
    // std::abs(INT_MIN) overflows int, so that one value is mapped to INT_MAX.
    v.styleWidth = width == INT_MIN ? INT_MAX : std::abs(width);
    v.styleWidthSet = true;
    v.dirty = true;
    recompute();
}

void ScreenMetrics::setCanvasStyleHeight(int height) {
    v.styleHeight = height == INT_MIN ? INT_MAX : std::abs(height);
    v.styleHeightSet = true;
    v.dirty = true;
    recompute();
}

void ScreenMetrics::setCanvasStyleTransform(float a, float b, float c, float d, float tx,
                                            float ty) {
    if (b == 0 && c == 0) {
        v.a = a;
        v.b = b;
        v.c = c;
        v.d = d;
        v.tx = tx;
        v.ty = ty;
        v.styleWidth = truncateToInt(float(v.canvasWidth) * a + float(v.canvasHeight) * b);
        v.styleHeight = truncateToInt(float(v.canvasWidth) * c + float(v.canvasHeight) * d);
        v.transformed = true;
        v.dirty = true;
        recompute();
        return;
    }
    // A rotated stage: the view takes the rotated aspect instead, in a later frame.
    if (!owner)
        return;
    // The window size is captured now. owner is checked again when the task runs, because unbind
    // may have cleared it in between.
    int width = v.windowWidth, height = v.windowHeight;
    TaskPool::postToMainThread([width, height] {
        if (owner)
            owner->fitViewToScreen(width, height);
    });
}

void ScreenMetrics::setCanvasScaleFactor(float, float x, float y) {
    v.canvasScaleX = x;
    v.canvasScaleY = y;
    v.dirty = true;
    recompute();
}

bool ScreenMetrics::setViewSize(float scale, float width, float height) {
    // Written as !(scale > 0) so that NaN is refused along with zero, negatives and infinity.
    if (!(scale > 0.0f) || std::isinf(scale)) {
        VELMO_LOGW("ScreenMetrics::setViewSize: bad content scale %f", double(scale));
        return false;
    }
    v.surfaceWidth = truncateToInt(width * scale);
    v.surfaceHeight = truncateToInt(height * scale);
    // The window comes from the truncated surface, not from the points given: 375.5 points at
    // scale 2 gives a 751-pixel surface and a 375-point window.
    v.windowWidth = truncateToInt(float(v.surfaceWidth) / scale);
    v.windowHeight = truncateToInt(float(v.surfaceHeight) / scale);
    v.devicePixelRatio = scale;
    v.dirty = true;
    recompute();
    return true;
}

bool ScreenMetrics::viewFrameChanged(float scale, float oldWidth, float oldHeight, float newWidth,
                                     float newHeight) {
    // Only whole points count: a width going from 100.2 to 100.8 points reports no change.
    if (truncateToInt(oldWidth) == truncateToInt(newWidth) &&
        truncateToInt(oldHeight) == truncateToInt(newHeight))
        return false;
    return setViewSize(scale, newWidth, newHeight);
}

namespace {

ScreenShape gScreenShape;
const bool gScreenShapeReset = platform::ProcessReset::add(&resetScreenShape);

}  // namespace

const ScreenShape& screenShape() {
    return gScreenShape;
}

void recordScreenPortraitSize(float width, float height) {
    // A recorded width of 0 counts as nothing recorded, so a later call can still record.
    if (gScreenShape.portraitWidth != 0)
        return;
    gScreenShape.portraitWidth = width;
    gScreenShape.portraitHeight = height;
}

void recordScreenNotch(float size) {
    gScreenShape.hasNotch = true;
    gScreenShape.notchSize = size;
}

void resetScreenShape() {
    gScreenShape = ScreenShape();
}

}  // namespace velmo
