/*
 * Wraps the VectorContext made by VectorRenderBackend::createContext and forwards the canvas's
 * drawing calls to it. Every call does nothing when creation gave no context. A frame runs from
 * beginFrame, at pixel ratio 1, to endFrame with its flip flag. frameWantsEnding reports when the
 * frame can be ended without losing state and the back end's queue has grown past one of the
 * header's limits. The two static program helpers only pass the current EGL context on to
 * PreparedVectorPrograms.
 */
#include "runtime/graphics/vector/VectorRenderer.h"

#include "runtime/graphics/vector/PreparedVectorPrograms.h"
#include "runtime/graphics/vector/VectorContext.h"
#include "runtime/graphics/vector/VectorRenderBackend.h"

namespace velmo {

// The context may be null, so every method below checks it before use and valid() reports it.
VectorRenderer::VectorRenderer(int yDown, GLuint framebuffer, GLuint stencilRenderbuffer)
    : context(VectorRenderBackend::createContext(kCanvasFlags, yDown, framebuffer,
                                                 stencilRenderbuffer)) {}

VectorRenderer::~VectorRenderer() = default;

void VectorRenderer::reservePrograms(void* eglContextHandle) {
    reserveVectorPrograms(eglContextHandle);
}

void VectorRenderer::preparePrograms(void* eglContextHandle) {
    // Passes the antialias bit of kCanvasFlags and false for y down, so the prepared programs are
    // the y-up ones canvases draw with.
    prepareVectorPrograms(eglContextHandle, (kCanvasFlags & VectorRenderBackend::kAntialias) != 0, false);
}

void VectorRenderer::beginFrame(float width, float height) {
    // The pixel ratio is fixed at 1.0, so width and height are both view units and pixels.
    if (context)
        context->beginFrame(width, height, 1.0f);
}

void VectorRenderer::endFrame(bool flipY) {
    // The context takes the flip as an int, so true becomes 1 and false becomes 0.
    if (context)
        context->endFrame(flipY ? 1 : 0);
}

bool VectorRenderer::frameWantsEnding() const {
    // Ending is allowed only at a clean boundary: no commands pending, only the base state on the
    // stack (depth exactly 1, so no save() is outstanding) and no clip in the top state. Otherwise
    // ending would drop a path, a saved state or a clip that later drawing relies on.
    if (!context || context->commandCount() != 0 || context->stateDepth() != 1 ||
        context->top().clipCount != 0)
        return false;
    // The cast relies on the constructor having made the context through
    // VectorRenderBackend::createContext.
    const auto& backend = static_cast<const VectorRenderBackend&>(context->backend());
    // Any one limit is enough; for example, 65536 queued calls end the frame even when few
    // vertices and no images are pending.
    return backend.pendingCalls() >= kLongFrameCalls ||
           backend.pendingVertices() >= kLongFrameVertices ||
           backend.pendingImageBytes() >= kLongFrameImageBytes;
}

float VectorRenderer::getLineWidth() const {
    // Gives 0 when there is no context.
    return context ? context->getLineWidth() : 0.0f;
}

// Each operation forwards to the context, when there is one.
#define VELMO_VECTOR_FORWARD(name, params, args) \
    void VectorRenderer::name params {           \
        if (context)                             \
            context->name args;                  \
    }

// Each line expands to one method whose body is the null check and the call with the listed
// arguments; for example, translate(x, y) becomes if (context) context->translate(x, y). For
// drawText and drawImage the command is moved into the context, and without a context it is
// destroyed when the method returns.
VELMO_VECTOR_FORWARD(save, (), ())
VELMO_VECTOR_FORWARD(restore, (), ())
VELMO_VECTOR_FORWARD(setTransform, (float a, float b, float c, float d, float e, float f),
                     (a, b, c, d, e, f))
VELMO_VECTOR_FORWARD(transform, (float a, float b, float c, float d, float e, float f),
                     (a, b, c, d, e, f))
VELMO_VECTOR_FORWARD(translate, (float x, float y), (x, y))
VELMO_VECTOR_FORWARD(rotate, (float angle), (angle))
VELMO_VECTOR_FORWARD(scale, (float x, float y), (x, y))
VELMO_VECTOR_FORWARD(setGlobalAlpha, (float alpha), (alpha))
VELMO_VECTOR_FORWARD(setCompositeOperation, (int code), (code))
VELMO_VECTOR_FORWARD(setFillColor, (uint32_t rgba), (rgba))
VELMO_VECTOR_FORWARD(setStrokeColor, (uint32_t rgba), (rgba))
VELMO_VECTOR_FORWARD(setFillGradient, (int kind, const void* data, size_t byteLength),
                     (kind, data, byteLength))
VELMO_VECTOR_FORWARD(setStrokeGradient, (int kind, const void* data, size_t byteLength),
                     (kind, data, byteLength))
VELMO_VECTOR_FORWARD(setLineWidth, (float width), (width))
VELMO_VECTOR_FORWARD(setLineCap, (int cap), (cap))
VELMO_VECTOR_FORWARD(beginPath, (), ())
VELMO_VECTOR_FORWARD(closePath, (), ())
VELMO_VECTOR_FORWARD(moveTo, (float x, float y), (x, y))
VELMO_VECTOR_FORWARD(lineTo, (float x, float y), (x, y))
VELMO_VECTOR_FORWARD(quadraticCurveTo, (float cx, float cy, float x, float y), (cx, cy, x, y))
VELMO_VECTOR_FORWARD(bezierCurveTo,
                     (float c1x, float c1y, float c2x, float c2y, float x, float y),
                     (c1x, c1y, c2x, c2y, x, y))
VELMO_VECTOR_FORWARD(arc,
                     (float x, float y, float radius, float startAngle, float endAngle,
                      bool anticlockwise),
                     (x, y, radius, startAngle, endAngle, anticlockwise))
VELMO_VECTOR_FORWARD(rect, (float x, float y, float w, float h), (x, y, w, h))
VELMO_VECTOR_FORWARD(fill, (), ())
VELMO_VECTOR_FORWARD(stroke, (), ())
VELMO_VECTOR_FORWARD(clip, (), ())
VELMO_VECTOR_FORWARD(fillRect, (float x, float y, float w, float h), (x, y, w, h))
VELMO_VECTOR_FORWARD(clearRect, (float x, float y, float w, float h), (x, y, w, h))
VELMO_VECTOR_FORWARD(drawText, (std::unique_ptr<TextDrawCommand> command), (std::move(command)))
VELMO_VECTOR_FORWARD(drawImage, (std::unique_ptr<ImageDrawCommand> command),
                     (std::move(command)))

}  // namespace velmo
