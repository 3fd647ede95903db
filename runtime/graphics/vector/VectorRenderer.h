#pragma once
// VectorRenderer: the 2D canvas's handle on the vector path renderer. It makes the GL back end
// (antialiased, stencil strokes, GL error checks) and a VectorContext over it, and forwards
// every operation to that context; without a context (its program failed) it does nothing.
// Frames run at pixel ratio 1. Main thread, with the canvas's GL context current.

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/graphics/vector/DrawCommands.h"

namespace velmo {

class VectorContext;

class VectorRenderer {
public:
    // Flags of the back end the canvas uses: antialiasing, stencil strokes, GL error checks.
    static constexpr int kCanvasFlags = 7;

    VectorRenderer(int yDown, GLuint framebuffer, GLuint stencilRenderbuffer);
    // The programs of a renderer of the canvas's flags, y up (as canvases draw), made and drawn
    // ahead in the current context, `eglContextHandle`, on any thread, in two steps: the objects'
    // names, then their compiles and draws (PreparedVectorPrograms.h). The first renderer made in
    // that context takes them.
    static void reservePrograms(void* eglContextHandle);
    static void preparePrograms(void* eglContextHandle);
    ~VectorRenderer();
    VectorRenderer(const VectorRenderer&) = delete;
    VectorRenderer& operator=(const VectorRenderer&) = delete;

    bool valid() const { return context != nullptr; }
    // The frame holds so much drawing that it should end (be drawn) before more is queued, and
    // ending it here loses nothing later drawing needs: no path being built, no saved state, no
    // clip. Without this a canvas drawn every frame but never read would queue without end, and
    // hold every picture drawn into it (a dropped image lives while a command names it).
    bool frameWantsEnding() const;
    static constexpr int kLongFrameCalls = 1 << 16;
    static constexpr int kLongFrameVertices = 1 << 22;
    // Of the memory image commands hold (ImageDrawCommand::heldBytes): a few pictures' worth,
    // so that a canvas only drawn to stays close to a flat size.
    static constexpr size_t kLongFrameImageBytes = size_t(16) << 20;
    VectorContext* getContext() const { return context.get(); }

    void beginFrame(float width, float height);
    void endFrame(bool flipY);
    void save();
    void restore();
    void setTransform(float a, float b, float c, float d, float e, float f);
    void transform(float a, float b, float c, float d, float e, float f);
    void translate(float x, float y);
    void rotate(float angle);
    void scale(float x, float y);
    void setGlobalAlpha(float alpha);
    void setCompositeOperation(int code);
    void setFillColor(uint32_t rgba);
    void setStrokeColor(uint32_t rgba);
    void setFillGradient(int kind, const void* data, size_t byteLength);
    void setStrokeGradient(int kind, const void* data, size_t byteLength);
    void setLineWidth(float width);
    float getLineWidth() const;
    void setLineCap(int cap);
    void beginPath();
    void closePath();
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void quadraticCurveTo(float cx, float cy, float x, float y);
    void bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void arc(float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise);
    void rect(float x, float y, float w, float h);
    void fill();
    void stroke();
    void clip();
    void fillRect(float x, float y, float w, float h);
    void clearRect(float x, float y, float w, float h);
    void drawText(std::unique_ptr<TextDrawCommand> command);
    void drawImage(std::unique_ptr<ImageDrawCommand> command);

private:
    std::unique_ptr<VectorContext> context;
};

}  // namespace velmo
