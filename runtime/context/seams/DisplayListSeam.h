#pragma once
// What the native API and the native context need of the display-list renderer (the nr*
// functions of velmo_native, in script argument order) and its teardown at stop. Without it every
// entry does nothing, the coordinate conversions answer "0,0" (the renderer's answer for an
// unknown node) and the text measures 0. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmo {

class ContextDisplayList {
public:
    virtual ~ContextDisplayList() = default;
    // The context stops while the renderer is in use.
    virtual void destroy() {}

    virtual void nrInit() {}
    virtual void nrSetRenderMode(int32_t mode) {}
    virtual void nrResize(float width, float height) {}
    virtual void nrUpdate(const void* words, size_t byteLength) {}
    virtual void nrUpdateCallbackList(float elapsed) {}
    virtual void nrRender() {}
    virtual void nrRenderDisplayObject(int32_t id, float value, bool flag, float a, float b,
                                       float c, float d) {}
    virtual void nrRenderDisplayObject2(int32_t id, float x, float y, bool flag) {}
    virtual void nrSendTextFieldData(int32_t id, const std::string& text) {}
    virtual std::string nrLocalToGlobal(int32_t id, float x, float y) { return "0,0"; }
    virtual std::string nrGlobalToLocal(int32_t id, float x, float y) { return "0,0"; }
    // `elementSize`: the destination array's element size.
    virtual void nrGetPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* target,
                             size_t byteLength, uint32_t elementSize) {}
    virtual void nrActiveBuffer(int32_t id, int32_t width, int32_t height) {}
    virtual void nrSetCustomFont(const std::string& name, const std::string& path) {}
    virtual float nrGetTextFieldWidth(int32_t id) { return 0; }
    virtual float nrGetTextFieldHeight(int32_t id) { return 0; }
    virtual float nrGetTextWidth(int32_t id) { return 0; }
    virtual float nrGetTextHeight(int32_t id) { return 0; }
};

}  // namespace velmo
