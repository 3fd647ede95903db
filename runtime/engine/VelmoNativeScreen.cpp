// The screen group of the native API: window and canvas sizes, the canvas's style box and
// transform, the device pixel ratio (the screen metrics), and what the system information reports
// of the screen (the screen shape: its portrait size and cutout). The desktop and headless screens
// do not rotate under the game, so the interface orientation is portrait.

#include "runtime/core/ScreenMetrics.h"
#include "runtime/engine/VelmoNative.h"

namespace velmo {

int32_t VelmoNative::getWindowInnerWidth() { return ScreenMetrics::getWindowWidth(); }
int32_t VelmoNative::getWindowInnerHeight() { return ScreenMetrics::getWindowHeight(); }
void VelmoNative::setCanvasStyleLeft(int32_t value) { ScreenMetrics::setCanvasStyleLeft(value); }
void VelmoNative::setCanvasStyleTop(int32_t value) { ScreenMetrics::setCanvasStyleTop(value); }
void VelmoNative::setCanvasStyleWidth(int32_t value) { ScreenMetrics::setCanvasStyleWidth(value); }
void VelmoNative::setCanvasStyleHeight(int32_t value) { ScreenMetrics::setCanvasStyleHeight(value); }
int32_t VelmoNative::getCanvasStyleTop() { return ScreenMetrics::values().styleTop; }
int32_t VelmoNative::getCanvasStyleLeft() { return ScreenMetrics::values().styleLeft; }
int32_t VelmoNative::getCanvasStyleWidth() { return ScreenMetrics::values().styleWidth; }
int32_t VelmoNative::getCanvasStyleHeight() { return ScreenMetrics::values().styleHeight; }

void VelmoNative::setCanvasStyleTransform(float a, float b, float c, float d, float tx, float ty) {
    ScreenMetrics::setCanvasStyleTransform(a, b, c, d, tx, ty);
}

float VelmoNative::getDevicePixelRatio() { return ScreenMetrics::getDevicePixelRatio(); }

void VelmoNative::nrSetCanvasScaleFactor(float factor, float x, float y) {
    ScreenMetrics::setCanvasScaleFactor(factor, x, y);
}

int32_t VelmoNative::interfaceOrientationCode() { return 0; }

void VelmoNative::physicalScreenSize(float& width, float& height) {
    width = getScreenPortraitWidth();
    height = getScreenPortraitHeight();
}

bool VelmoNative::screenCutout(float& offset, float& size) {
    if (!getHasNotch())
        return false;
    offset = getNotchOffset();
    size = getNotchSize();
    return true;
}

}  // namespace velmo
