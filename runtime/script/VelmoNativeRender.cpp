// The display-list group of the native API: the entry points of the native display-list
// renderer (NativeRender). Not wired yet: until the renderer joins, every entry does nothing, the
// coordinate conversions answer "0,0" (the renderer's answer for an unknown node) and the text
// measures 0.

#include "runtime/script/VelmoNative.h"

namespace velmo {

void VelmoNative::nrInit() {}
void VelmoNative::nrSetRenderMode(int32_t) {}
void VelmoNative::nrResize(float, float) {}
void VelmoNative::nrUpdate(const void*, size_t) {}
void VelmoNative::nrUpdateCallbackList(float) {}
void VelmoNative::nrRender() {}
void VelmoNative::nrRenderDisplayObject(int32_t, float, bool, float, float, float, float) {}
void VelmoNative::nrRenderDisplayObject2(int32_t, float, float, bool) {}
void VelmoNative::nrSendTextFieldData(int32_t, const std::string&) {}
std::string VelmoNative::nrLocalToGlobal(int32_t, float, float) { return "0,0"; }
std::string VelmoNative::nrGlobalToLocal(int32_t, float, float) { return "0,0"; }
void VelmoNative::nrGetPixels(int32_t, int32_t, int32_t, int32_t, void*, size_t) {}
void VelmoNative::nrActiveBuffer(int32_t, int32_t, int32_t) {}
void VelmoNative::nrSetCustomFont(const std::string&, const std::string&) {}
float VelmoNative::nrGetTextFieldWidth(int32_t) { return 0; }
float VelmoNative::nrGetTextFieldHeight(int32_t) { return 0; }
float VelmoNative::nrGetTextWidth(int32_t) { return 0; }
float VelmoNative::nrGetTextHeight(int32_t) { return 0; }

}  // namespace velmo
