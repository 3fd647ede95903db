// The screen-metrics group of the native API: window and canvas sizes, the canvas's style box
// and transform, the device pixel ratio, and what the system information reports of the screen.
// Not wired yet: until the screen metrics join, the getters answer 0 (the empty number), the
// setters do nothing, the orientation is portrait and the screen reports no cutout.

#include "runtime/script/VelmoNative.h"

namespace velmo {

int32_t VelmoNative::getWindowInnerWidth() { return 0; }
int32_t VelmoNative::getWindowInnerHeight() { return 0; }
void VelmoNative::setCanvasStyleLeft(int32_t) {}
void VelmoNative::setCanvasStyleTop(int32_t) {}
void VelmoNative::setCanvasStyleWidth(int32_t) {}
void VelmoNative::setCanvasStyleHeight(int32_t) {}
int32_t VelmoNative::getCanvasStyleTop() { return 0; }
int32_t VelmoNative::getCanvasStyleLeft() { return 0; }
int32_t VelmoNative::getCanvasStyleWidth() { return 0; }
int32_t VelmoNative::getCanvasStyleHeight() { return 0; }
void VelmoNative::setCanvasStyleTransform(float, float, float, float, float, float) {}
float VelmoNative::getDevicePixelRatio() { return 0; }
void VelmoNative::nrSetCanvasScaleFactor(float, float, float) {}

int32_t VelmoNative::interfaceOrientationCode() { return 0; }

void VelmoNative::physicalScreenSize(float& width, float& height) {
    width = 0;
    height = 0;
}

bool VelmoNative::screenCutout(float&, float&) { return false; }

}  // namespace velmo
