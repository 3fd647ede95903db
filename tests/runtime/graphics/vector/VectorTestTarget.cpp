/*
 * Builds an offscreen 256 x 256 GL target in the caller's context, or in a root context it owns,
 * from an RGBA texture and an 8-bit stencil renderbuffer on one framebuffer. It leaves that target
 * bound and cleared, with the blend state the canvas leaves at frame end. Reads return canvas rows
 * by flipping GL's row order. The destructor makes the context current before it deletes the
 * objects.
 */
#include "VectorTestTarget.h"

#include <cstring>

#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLStateShadow.h"

namespace velmo::test {

using S = GLStateShadow;

VectorTestTarget::VectorTestTarget(GLContext* drawIn) : context(drawIn) {
    keepMesaDriverLoaded();
    if (!context) {
        root = std::make_unique<GLContext>(nullptr, GLContext::kWindowAttributes);
        context = root.get();
    }
    fbo = S::genFramebuffer();
    colour = S::genTexture();
    stencilBuffer = S::genRenderbuffer();
    S::bindTexture(GL_TEXTURE_2D, colour);
    S::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Nearest filtering without mipmaps keeps the texture complete: the default minifying filter
    // would need mipmaps.
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    S::bindTexture(GL_TEXTURE_2D, 0);
    S::bindRenderbuffer(GL_RENDERBUFFER, stencilBuffer);
    S::renderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, kSize, kSize);
    S::bindRenderbuffer(GL_RENDERBUFFER, 0);
    S::bindFramebuffer(GL_FRAMEBUFFER, fbo);
    S::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    S::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                               stencilBuffer);
    bindAndClear();
}

VectorTestTarget::~VectorTestTarget() {
    context->makeCurrent();
    S::bindFramebuffer(GL_FRAMEBUFFER, 0);
    S::deleteFramebuffer(fbo);
    S::deleteTexture(colour);
    S::deleteRenderbuffer(stencilBuffer);
    // The root goes last, because the deletes above need its context current.
    root.reset();
}

void VectorTestTarget::bindAndClear() {
    S::bindFramebuffer(GL_FRAMEBUFFER, fbo);
    S::viewport(0, 0, kSize, kSize);
    S::clearColor(0, 0, 0, 0);
    // glClear obeys the colour and stencil write masks, so both are opened fully first.
    S::colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    S::stencilMask(0xff);
    S::clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // What the canvas sets before it ends a renderer frame.
    S::enable(GL_BLEND);
    S::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    S::disable(GL_STENCIL_TEST);
}

Picture VectorTestTarget::readCanvas() {
    S::bindFramebuffer(GL_FRAMEBUFFER, fbo);
    Picture glRows = readFramebuffer(0, 0, kSize, kSize);
    // readFramebuffer puts GL's top row first; the canvas's row 0 is GL's bottom row.
    Picture canvas = glRows;
    // With 256 pixels of 4 bytes, a row is 1024 bytes; canvas row 0 copies GL row 255.
    size_t row = size_t(kSize) * 4;
    for (int y = 0; y < kSize; ++y)
        memcpy(&canvas.rgba[size_t(y) * row], &glRows.rgba[size_t(kSize - 1 - y) * row], row);
    return canvas;
}

uint32_t VectorTestTarget::pixel(int x, int y) {
    // Each call reads back the whole framebuffer.
    return readCanvas().at(x, y);
}

}  // namespace velmo::test
