#pragma once
// The display-list renderer as the native context runs it: the nr* functions of velmo_native
// (the context's ContextDisplayList), the one display list root and the OpenGL renderer made by
// nrInit, the pictures of image sources from the image registry, and the four script handle
// classes (the NativeRender binding group). The one start-up place calls useDisplayList.
// Main thread only.

#include <memory>

#include "runtime/context/NativeContextFactories.h"
#include "runtime/displaylist/gl/OpenGLRenderer.h"

namespace velmo {

class NativeContext;

// Pictures of image sources: the decoded image the registry holds under the id.
class RegisteredImageSource final : public ImageTextureSource {
public:
    bool uploadImage(WebGLContext& gl, int32_t imageId) override;
};

class DisplayListSystem final : public ContextDisplayList {
public:
    // `context` is told when the renderer starts; null for tests without one.
    explicit DisplayListSystem(NativeContext* context);
    ~DisplayListSystem() override;

    // Drains the pending releases, frees the root and the renderer, empties the custom fonts.
    void destroy() override;

    // A second call is refused with a WARNING: the first root's handles and releases stay valid.
    void nrInit() override;
    void nrSetRenderMode(int32_t) override {}
    void nrResize(float width, float height) override;
    void nrUpdate(const void* words, size_t byteLength) override;
    void nrUpdateCallbackList(float elapsed) override;
    void nrRender() override;
    void nrRenderDisplayObject(int32_t id, float scale, bool useOffset, float offsetX, float offsetY,
                               float, float) override;
    void nrRenderDisplayObject2(int32_t id, float x, float y, bool) override;
    void nrSendTextFieldData(int32_t id, const std::string& text) override;
    std::string nrLocalToGlobal(int32_t id, float x, float y) override;
    std::string nrGlobalToLocal(int32_t id, float x, float y) override;
    void nrGetPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* target,
                     size_t byteLength, uint32_t elementSize) override;
    void nrActiveBuffer(int32_t id, int32_t width, int32_t height) override;
    void nrSetCustomFont(const std::string& name, const std::string& path) override;
    float nrGetTextFieldWidth(int32_t id) override;
    float nrGetTextFieldHeight(int32_t id) override;
    float nrGetTextWidth(int32_t id) override;
    float nrGetTextHeight(int32_t id) override;

    OpenGLRenderer* renderer() const { return glRenderer.get(); }

private:
    void renderNode(int32_t id, const Matrix2D& matrix);

    NativeContext* context;
    RegisteredImageSource images;
    std::unique_ptr<OpenGLRenderer> glRenderer;
};

void useDisplayList(NativeContextFactories& factories);

}  // namespace velmo
