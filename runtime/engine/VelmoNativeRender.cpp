// The display-list group of the native API: the entry points of the display-list renderer,
// forwarded to it (without one every entry does nothing, the coordinate conversions answer "0,0"
// and the text measures 0).

#include "runtime/context/Seams.h"
#include "runtime/engine/VelmoNative.h"

namespace velmo {

// Every entry looks the display list up through its seam on each call rather than keeping it, so a
// call reaches whatever renderer the live context has at that moment.
void VelmoNative::nrInit() { seams::displayList().nrInit(); }
void VelmoNative::nrSetRenderMode(int32_t mode) { seams::displayList().nrSetRenderMode(mode); }
void VelmoNative::nrResize(float width, float height) {
    seams::displayList().nrResize(width, height);
}
// The buffer and its length in bytes pass through unchanged; this layer makes no copy and checks
// nothing, so the renderer sees the caller's memory as given.
void VelmoNative::nrUpdate(const void* words, size_t byteLength) {
    seams::displayList().nrUpdate(words, byteLength);
}
void VelmoNative::nrUpdateCallbackList(float elapsed) {
    seams::displayList().nrUpdateCallbackList(elapsed);
}
void VelmoNative::nrRender() { seams::displayList().nrRender(); }
// All seven arguments are forwarded by position; the four trailing floats share one type, so a
// swap here would still compile and silently misplace values.
void VelmoNative::nrRenderDisplayObject(int32_t id, float value, bool flag, float a, float b,
                                        float c, float d) {
    seams::displayList().nrRenderDisplayObject(id, value, flag, a, b, c, d);
}
void VelmoNative::nrRenderDisplayObject2(int32_t id, float x, float y, bool flag) {
    seams::displayList().nrRenderDisplayObject2(id, x, y, flag);
}
void VelmoNative::nrSendTextFieldData(int32_t id, const std::string& text) {
    seams::displayList().nrSendTextFieldData(id, text);
}
// The converted point comes back from the renderer as text, not as two numbers, and the id is not
// checked here.
std::string VelmoNative::nrLocalToGlobal(int32_t id, float x, float y) {
    return seams::displayList().nrLocalToGlobal(id, x, y);
}
std::string VelmoNative::nrGlobalToLocal(int32_t id, float x, float y) {
    return seams::displayList().nrGlobalToLocal(id, x, y);
}
// No size check is made here: width, height, byteLength and elementSize reach the renderer
// unchanged.
void VelmoNative::nrGetPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* target,
                              size_t byteLength, uint32_t elementSize) {
    seams::displayList().nrGetPixels(x, y, width, height, target, byteLength, elementSize);
}
void VelmoNative::nrActiveBuffer(int32_t id, int32_t width, int32_t height) {
    seams::displayList().nrActiveBuffer(id, width, height);
}
void VelmoNative::nrSetCustomFont(const std::string& name, const std::string& path) {
    seams::displayList().nrSetCustomFont(name, path);
}
// Each measure is returned as the renderer gives it; an unknown id is passed on unchecked.
float VelmoNative::nrGetTextFieldWidth(int32_t id) {
    return seams::displayList().nrGetTextFieldWidth(id);
}
float VelmoNative::nrGetTextFieldHeight(int32_t id) {
    return seams::displayList().nrGetTextFieldHeight(id);
}
float VelmoNative::nrGetTextWidth(int32_t id) { return seams::displayList().nrGetTextWidth(id); }
float VelmoNative::nrGetTextHeight(int32_t id) { return seams::displayList().nrGetTextHeight(id); }

}  // namespace velmo
