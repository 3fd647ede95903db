#pragma once
// The window GL context: the root of the runtime's GL contexts. Its default framebuffer holds
// the window's colour renderbuffer, whose storage comes from the GL view's layer, and one packed
// depth-stencil renderbuffer of the same size; present shows the colour renderbuffer on the
// layer's screen. The GL view's layout gives the renderbuffers their storage again whenever the
// view has a non-empty frame, so a new size in either dimension reaches the surface there.

#include "runtime/graphics/GLContext.h"

namespace velmo::platform {
class CAEAGLLayer;
}

namespace velmo {

class IOSWindowGLContext : public GLContext {
public:
    IOSWindowGLContext();
    ~IOSWindowGLContext() override;

    // Makes the window's two renderbuffers with storage of `width` x `height` pixels in the
    // current context, `eglContextHandle`, which is not yet handed out (the driver's worker, see
    // EAGLContext::prepareInBackground): the driver zeroes their 8 bytes a pixel there instead of
    // on the main thread after the hand-over. The first window context made on that context takes
    // them; a layer of another size gives them new storage as always.
    static void prepareBuffers(void* eglContextHandle, int width, int height);

    // Discards the depth-stencil contents of the bound framebuffer and shows the colour
    // renderbuffer on the layer's screen.
    void present() override;
    // Storage for the colour renderbuffer from `layer` and a depth-stencil renderbuffer of the
    // same size, both attached to the default framebuffer. Run with this context current.
    // Failures are logged; the framebuffer is then incomplete.
    void attachLayerSurface(platform::CAEAGLLayer* layer);

    GLuint getColorRenderbuffer() const { return colorRenderbuffer; }
    GLuint getDepthRenderbuffer() const { return depthRenderbuffer; }
    // The colour renderbuffer's size as of the last attachLayerSurface.
    int getSurfaceWidth() const { return surfaceWidth; }
    int getSurfaceHeight() const { return surfaceHeight; }

private:
    using DiscardFramebufferFn = void (*)(GLenum target, GLsizei count, const GLenum* attachments);

    GLuint colorRenderbuffer = 0;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    DiscardFramebufferFn discardFramebuffer = nullptr;
};

}  // namespace velmo
