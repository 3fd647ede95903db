/*
 * Backs the iOS window's framebuffer with a color renderbuffer whose storage comes from the layer
 * and a packed depth-stencil renderbuffer. prepareBuffers can allocate both ahead of time on a
 * worker's context and park them in gPrepared. The constructor adopts them when its EAGL context
 * wraps the same EGL context, and otherwise makes new ones. attachLayerSurface sizes and attaches
 * storage to match the layer; present discards depth and shows the color buffer.
 */
#include "runtime/ios/IOSWindowGLContext.h"

#include <GLES2/gl2ext.h>

#include "platform/eagl/EAGLContext.h"
#include "runtime/core/Logger.h"
#include "runtime/graphics/GLStateShadow.h"

namespace velmo {

namespace {

// The renderbuffers prepareBuffers made, until a window context on their EGL context takes them.
// Written by the driver's worker before it ends, read on the main thread after it was joined.
struct PreparedBuffers {
    void* eglContext = nullptr;
    GLuint color = 0;
    GLuint depth = 0;
};
PreparedBuffers gPrepared;

}  // namespace

void IOSWindowGLContext::prepareBuffers(void* eglContextHandle, int width, int height) {
    // A missing context or an empty size parks nothing and leaves any earlier parked pair as it
    // was.
    if (!eglContextHandle || width <= 0 || height <= 0)
        return;
    GLuint names[2] = {};
    glGenRenderbuffers(2, names);
    glBindRenderbuffer(GL_RENDERBUFFER, names[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    // The bound renderbuffer's format and size are read back; both buffers must pass for the pair
    // to be parked.
    bool made = platform::glBoundRenderbufferHas(GL_RGBA8_OES, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, names[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    made = made && platform::glBoundRenderbufferHas(GL_DEPTH24_STENCIL8_OES, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!made) {
        glDeleteRenderbuffers(2, names);
        return;
    }
    // Parked together with its EGL context, so only a window context on that same context adopts
    // these names.
    gPrepared = PreparedBuffers{eglContextHandle, names[0], names[1]};
}

// Unlike the device's framework, the window's binds go through the state shadow like every other
// GL state change: GL receives the same calls and the window context's record stays true.
IOSWindowGLContext::IOSWindowGLContext() : GLContext(nullptr, kWindowAttributes) {
    const std::shared_ptr<platform::EAGLContext>& eagl = getEAGLContext();
    // Renderbuffer names belong to one context, so the pair is taken only when the handles match,
    // and it is cleared so it is adopted only once.
    if (gPrepared.eglContext && eagl && eagl->eglContextHandle() == gPrepared.eglContext) {
        colorRenderbuffer = gPrepared.color;
        depthRenderbuffer = gPrepared.depth;
        gPrepared = PreparedBuffers();
    } else {
        colorRenderbuffer = GLStateShadow::genRenderbuffer();
        depthRenderbuffer = GLStateShadow::genRenderbuffer();
    }
    if (colorRenderbuffer == 0)
        VELMO_LOGE("create color buffer failed");
    if (depthRenderbuffer == 0)
        VELMO_LOGE("create depth buffer failed");
    // One packed depth-stencil renderbuffer serves as both.
    stencilRenderbuffer = depthRenderbuffer;
    ownsDepth = true;
    // Only the color attachment is made here; depth and stencil are attached in attachLayerSurface
    // once the layer's size is known.
    GLStateShadow::bindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer);
    GLStateShadow::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                           colorRenderbuffer);
    // The discard entry point is looked up only when the driver lists the extension; present skips
    // the discard while it is null.
    if (platform::glExtensionListHas(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                                     "GL_EXT_discard_framebuffer"))
        discardFramebuffer = reinterpret_cast<DiscardFramebufferFn>(
            platform::EAGLGetProcAddress("glDiscardFramebufferEXT"));
}

IOSWindowGLContext::~IOSWindowGLContext() {
    // Made current first, so the delete acts on this context's names.
    makeCurrent();
    GLStateShadow::deleteRenderbuffer(colorRenderbuffer);
}

void IOSWindowGLContext::attachLayerSurface(platform::CAEAGLLayer* layer) {
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, getFramebuffer());
    GLStateShadow::bindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer);
    const std::shared_ptr<platform::EAGLContext>& eagl = getEAGLContext();
    // The color storage comes from the layer, so its size is read back from GL rather than passed
    // in.
    if (!eagl || !eagl->renderbufferStorageFromDrawable(GL_RENDERBUFFER, layer))
        VELMO_LOGE("set render buffer failed");
    GLint width = 0, height = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    surfaceWidth = width;
    surfaceHeight = height;
    GLStateShadow::bindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer);
    // Depth-stencil storage is reallocated only when it differs from the color size, e.g. after
    // the layer turns from 750x1334 to 1334x750.
    if (!platform::glBoundRenderbufferHas(GL_DEPTH24_STENCIL8_OES, width, height))
        GLStateShadow::renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    GLStateShadow::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                           depthRenderbuffer);
    GLStateShadow::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                           depthRenderbuffer);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        VELMO_LOGE("Failed to make complete framebuffer object 0x%X", status);
}

void IOSWindowGLContext::present() {
    if (discardFramebuffer) {
        const GLenum attachments[] = {GL_DEPTH_ATTACHMENT};
        discardFramebuffer(GL_FRAMEBUFFER, 1, attachments);
    }
    // presentRenderbuffer shows whichever renderbuffer is bound, so the color buffer is bound
    // first.
    GLStateShadow::bindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer);
    const std::shared_ptr<platform::EAGLContext>& eagl = getEAGLContext();
    if (!eagl || !eagl->presentRenderbuffer(GL_RENDERBUFFER))
        VELMO_LOGD("GLContext: swap buffer failed");
}

}  // namespace velmo
