#pragma once
// A GL target for vector renderer tests: a root GLContext of its own (its state record current),
// or the caller's current one, and a 256 x 256 framebuffer with an RGBA texture and an 8-bit
// stencil, bound with its viewport, as the canvas binds its surface before a flush. Reads give
// canvas rows: y = 0 first.

#include <GLES2/gl2.h>

#include <memory>

#include "HeadlessGL.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/vector/VectorRenderer.h"

namespace velmo::test {

class VectorTestTarget {
public:
    static constexpr int kSize = 256;

    // In `drawIn` (current, and staying the caller's) when given, else in a root context of its own.
    explicit VectorTestTarget(GLContext* drawIn = nullptr);
    ~VectorTestTarget();

    // Binds the framebuffer and the viewport, and clears colour and stencil to 0.
    void bindAndClear();
    // The picture in canvas orientation (row 0 is canvas y 0, drawn with flipY 0).
    Picture readCanvas();
    // 0xRRGGBBAA at canvas (x, y).
    uint32_t pixel(int x, int y);

    GLContext& glContext() { return *context; }
    GLuint framebuffer() const { return fbo; }
    GLuint stencil() const { return stencilBuffer; }
    GLuint colorTexture() const { return colour; }

private:
    std::unique_ptr<GLContext> root;
    GLContext* context = nullptr;
    GLuint fbo = 0, colour = 0, stencilBuffer = 0;
};

}  // namespace velmo::test
