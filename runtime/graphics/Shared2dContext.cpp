/*
 * Owns the GL context that 2D canvases draw in and gives each canvas a render target inside it.
 * GraphicsHost makes the Shared2dContext on first demand from the window's context. It keeps it in
 * a shared_ptr, which each CanvasSurface also holds, so the context lives until the host releases
 * it and the last surface is gone. A surface starts dirty, and resize clamps the size and marks it
 * dirty. bind then either makes the storage through prepareStorage or reattaches the existing
 * texture and stencil. Every GL call goes through GLStateShadow.
 */
#include "runtime/graphics/Shared2dContext.h"

#include <algorithm>

#include "runtime/core/Logger.h"
#include "runtime/graphics/AllocationBudget.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/GraphicsHost.h"

namespace velmo {

using S = GLStateShadow;

namespace {

// Side of the placeholder texture and of the stencil the shared context starts with.
constexpr int kPlaceholderSide = 4;

// Acts on whatever texture is bound to GL_TEXTURE_2D on the active unit, so callers bind the
// texture first.
void setLinearClamp() {
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// ---- The shared context ------------------------------------------------------------------------

Shared2dContext::Shared2dContext(std::unique_ptr<GLContext> context) : glContext(std::move(context)) {
    // Without a GL context the object holds nothing; the destructor checks the same pointer.
    if (!glContext)
        return;
    // GL names belong to the current context, so it is made current before any name is generated.
    glContext->makeCurrent();
    placeholderTexture = S::genTexture();
    S::activeTexture(GL_TEXTURE0);
    S::bindTexture(GL_TEXTURE_2D, placeholderTexture);
    setLinearClamp();
    // A null data pointer allocates 4 × 4 RGBA storage without filling it.
    S::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPlaceholderSide, kPlaceholderSide, 0, GL_RGBA,
                  GL_UNSIGNED_BYTE, nullptr);
    S::bindTexture(GL_TEXTURE_2D, 0);
    // No framebuffer is bound here, so the attachment goes to the framebuffer that is bound once
    // makeCurrent has run.
    S::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                            placeholderTexture, 0);
    // Buffer size and stencil are set to the placeholder's side, so the colour and stencil
    // attachments agree in size.
    glContext->setBufferSize(kPlaceholderSide, kPlaceholderSide);
    glContext->resizeStencilBuffer(kPlaceholderSide, kPlaceholderSide);
}

Shared2dContext::~Shared2dContext() {
    if (!glContext)
        return;
    glContext->makeCurrent();
    // The placeholder is deleted while the context is still current; the GL context itself is
    // destroyed only afterwards by reset.
    if (placeholderTexture)
        S::deleteTexture(placeholderTexture);
    glContext.reset();
}

std::shared_ptr<Shared2dContext> GraphicsHost::getOffscreenTarget() {
    // Made lazily. When the window has no GL context nothing is cached and nullptr is returned, so
    // a later call tries again.
    if (!offscreenTarget) {
        GLContext* window = windowGLContext();
        if (!window)
            return nullptr;
        offscreenTarget = std::make_shared<Shared2dContext>(
            std::make_unique<GLContext>(window, GLContext::kShared2dAttributes));
    }
    return offscreenTarget;
}

void GraphicsHost::releaseOffscreenTarget() {
    // Drops only the host's reference; surfaces still holding the shared_ptr keep the context
    // alive until they are destroyed.
    offscreenTarget.reset();
}

// ---- Surfaces ----------------------------------------------------------------------------------

CanvasSurface::CanvasSurface(GraphicsHost* host) {
    if (host)
        shared = host->getOffscreenTarget();
    // A null host, or a host without a window GL context, leaves shared empty and glContext null.
    if (!shared)
        return;
    glContext = shared->getGLContext();
    // The surface starts with the shared framebuffer and stencil; the destructor compares against
    // these names to tell shared names from its own.
    framebuffer = glContext->getFramebuffer();
    stencilRenderbuffer = glContext->getStencilBuffer();
}

CanvasSurface::~CanvasSurface() {
    if (!glContext)
        return;
    glContext->makeCurrent();
    if (framebuffer != 0) {
        // If this surface is the bound target, framebuffer 0 is bound before any deletion.
        if (shared->getBoundTarget() == this)
            S::bindFramebuffer(GL_FRAMEBUFFER, 0);
        // Only names the surface made itself are deleted; the shared framebuffer and stencil stay.
        if (framebuffer != glContext->getFramebuffer())
            S::deleteFramebuffer(framebuffer);
        if (colorTexture != 0)
            S::deleteTexture(colorTexture);
        if (stencilRenderbuffer != glContext->getStencilBuffer())
            S::deleteRenderbuffer(stencilRenderbuffer);
    }
    // Clears the shared record so it never points at a destroyed surface.
    if (shared->getBoundTarget() == this)
        shared->setBoundTarget(nullptr);
}

int32_t CanvasSurface::getMaxTextureSize() const {
    // A positive override wins even over a larger device limit; override 1024 on a device allowing
    // 4096 gives 1024.
    if (maxTextureOverride > 0)
        return maxTextureOverride;
    return glContext ? glContext->getMaxTextureSize() : 0;
}

void CanvasSurface::resize(int32_t newWidth, int32_t newHeight) {
    if (newWidth < 0 || newHeight < 0)
        return;
    int32_t limit = getMaxTextureSize();
    // A limit of 0 (no GL context) clamps nothing.
    if (limit > 0 && (newWidth > limit || newHeight > limit)) {
        VELMO_LOGW("CanvasResize(%d, %d) exceeds the limitted size(%d) of this device.", newWidth,
                   newHeight, limit);
        // Each side is clamped on its own: with limit 4096, resize(5000, 100) gives 4096 × 100 and
        // a warning.
        newWidth = std::min(newWidth, limit);
        newHeight = std::min(newHeight, limit);
    }
    uint32_t w = newWidth == 0 ? 1 : uint32_t(newWidth);
    uint32_t h = newHeight == 0 ? 1 : uint32_t(newHeight);
    // An unchanged size keeps storage and picture; only a real change marks the surface dirty,
    // which clears it at the next bind.
    if (w == width && h == height)
        return;
    width = w;
    height = h;
    dirty = true;
    // Judged on the surface size, not the one-pixel storage; while over budget, storageWidth and
    // storageHeight report 1.
    overBudget = !withinAllocationBudget(pictureBytes(w, h, kPictureBytesPerPixel));
    if (overBudget)
        VELMO_LOGW("Canvas: a picture of %ux%u is more than one call may allocate (%llu MiB); the canvas has none",
                   w, h, static_cast<unsigned long long>(graphicsAllocationBudget() >> 20));
}

bool CanvasSurface::prepareStorage() {
    // False means nothing was made, which tells bind to do the attaching itself.
    if (!dirty || !glContext)
        return false;
    if (framebuffer == 0)
        framebuffer = S::genFramebuffer();
    S::activeTexture(GL_TEXTURE0);
    // The texture and its filtering are set up once; later calls reuse the name and only respecify
    // its storage.
    if (colorTexture == 0) {
        colorTexture = S::genTexture();
        S::bindTexture(GL_TEXTURE_2D, colorTexture);
        setLinearClamp();
    } else {
        S::bindTexture(GL_TEXTURE_2D, colorTexture);
    }
    S::bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const GLsizei w = GLsizei(storageWidth()), h = GLsizei(storageHeight());
    // Respecifies storage at the storage size (300 × 150 by default, 1 × 1 over budget),
    // discarding the old picture.
    S::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    S::bindTexture(GL_TEXTURE_2D, 0);
    if (stencilRenderbuffer == 0)
        stencilRenderbuffer = S::genRenderbuffer();
    S::bindRenderbuffer(GL_RENDERBUFFER, stencilRenderbuffer);
    // Whichever renderbuffer the surface uses, shared or its own, is given storage matching the
    // texture's size.
    S::renderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, w, h);
    S::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
    S::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                               stencilRenderbuffer);
    S::viewport(0, 0, w, h);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete framebuffer is only logged; the surface is still marked clean.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        VELMO_LOGE("Failed to make complete framebuffer object 0x%X", status);
    S::clearColor(0, 0, 0, 0);
    // A mask left off by another user of the shared context would keep the old picture.
    S::colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    S::stencilMask(0xFF);
    S::clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    dirty = false;
    return true;
}

void CanvasSurface::bind() {
    // When prepareStorage has just made the storage it has already attached, sized and cleared
    // everything, so bind returns.
    if (!glContext || prepareStorage())
        return;
    S::bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    S::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
    const uint32_t w = storageWidth(), h = storageHeight();
    // The shared stencil is resized through the GL context; a renderbuffer of the surface's own
    // already has its size and only needs attaching.
    if (stencilRenderbuffer == glContext->getStencilBuffer()) {
        glContext->setBufferSize(w, h);
        glContext->resizeStencilBuffer(int(w), int(h));
    } else {
        S::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   stencilRenderbuffer);
    }
    S::viewport(0, 0, GLsizei(w), GLsizei(h));
    S::stencilMask(0xFF);
    // Only the stencil is cleared: the picture stays in the colour texture, while stencil content
    // left by another surface is dropped.
    S::clear(GL_STENCIL_BUFFER_BIT);
}

}  // namespace velmo
