#pragma once
// GLContext: every piece of the runtime's GL work (the 2D canvas, WebGL, the display-list
// renderer, the splash, the final present) goes through one. A GLContext is an OpenGL ES 2.0
// EAGL context with its own default framebuffer and a GLStateShadow recording the state set
// through it. All contexts are in one share group: the window context (IOSWindowGLContext) is
// the root and every other one its child, so a texture made in one is visible in all. One
// GLContext is current at a time; switching makes its EAGL context current and its record the
// recorded state, re-issuing state by difference when two contexts share one EAGL context, and
// handing a child's GL work over first so that another context of the group sees its results.
//
// The render context attached to a context (the main canvas's 2D context handed over each frame,
// or a WebGL context drawing straight into the window) gives the viewport and scissor box that
// applyViewport maps onto the screen when the window's own framebuffer is bound. Main thread
// only; `current` and the records are process-wide and unguarded, only the id counter is atomic.

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>

#include "runtime/graphics/DrawingBuffer.h"

namespace velmo::platform {
class EAGLContext;
}

namespace velmo {

class GLStateShadow;

struct GLBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// The render context drawing into, or presented through, a GLContext: what the GLContext needs
// of it. Its boxes are in canvas pixels.
class GLContextAttachment {
public:
    virtual GLBox viewportBox() const = 0;
    virtual GLBox scissorBox() const = 0;

protected:
    ~GLContextAttachment() = default;
};

// The context attribute bits, as getContext passes them from scripts (the WebGL context
// attributes alpha, antialias, depth and stencil).
enum ContextAttribute : uint32_t {
    kContextAlpha = 1,
    kContextAntialias = 2,
    kContextDepth = 4,
    kContextStencil = 8,
};

class GLContext {
public:
    // The word the window context and the shared 2D target are made with; WebGL children carry
    // their WebGL context's own.
    static constexpr uint32_t kWindowAttributes = kContextAlpha | kContextDepth | kContextStencil;
    static constexpr uint32_t kShared2dAttributes = kContextAlpha | kContextStencil;

    // A new EAGL context (in the parent's share group when there is a parent), its record, its
    // default framebuffer; the new context is current afterwards. A child also gets a stencil
    // renderbuffer without storage, unit 0 active, no scissor test and premultiplied blending.
    GLContext(GLContext* parent, uint32_t attributes);
    virtual ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Shows the frame (the window context's present); nothing here.
    virtual void present() {}

    static GLContext* current() { return currentContext; }
    // Nothing when already current. Leaving a child context hands its GL work over
    // (EAGLContext::handOverWork): what the next context of the group draws or reads with the
    // child's pictures waits for that work in the driver, or the main thread waits for it where
    // the driver has no fences.
    void makeCurrent();

    GLuint getFramebuffer() const { return framebuffer; }
    // A root context without a stencil renderbuffer makes one of the surface size. The window
    // context's is its packed depth-stencil renderbuffer.
    GLuint getStencilBuffer();
    // Remembers a new drawing size; the next resizeStencilBuffer then resets the viewport to it.
    void setBufferSize(uint32_t width, uint32_t height);
    // Gives the stencil renderbuffer storage of the size and attaches it to the bound framebuffer.
    void resizeStencilBuffer(int width, int height);
    // Sets the attached render context's viewport and scissor: mapped onto the screen when this
    // is the root context with its own framebuffer bound, as given otherwise. Without `force`,
    // only when the mapping changed since the last call. Nothing without an attachment.
    void applyViewport(bool force);
    // What a render context that sets its own viewport or scissor box tells the context: whether
    // the box it sent GL was mapped onto the screen, so applyViewport knows when to redo it.
    void noteViewportMapped(bool mapped) { viewportMapped = mapped; }
    void noteScissorMapped(bool mapped) { scissorMapped = mapped; }
    // The texture to present this frame through the drawing buffer (made on the first call, with
    // that call's flip); marks the context as having content. Its size, when given, lets the
    // present sample it texel for texel where it lands pixel for pixel.
    void setPresentTexture(GLuint texture, bool flip, int width = 0, int height = 0,
                           PresentPlacement placement = PresentPlacement::BetweenMargins);
    // With an attachment and content: presents the drawing buffer's texture (when there is one)
    // and rolls the draw-call counts.
    void endFrame();
    // The root context's present program, made on first use.
    DrawingBufferProgram* getPresentProgram();
    // The root context's program that copies a premultiplied picture as straight alpha, made on
    // first use.
    DrawingBufferProgram* getStraightAlphaProgram();

    // The window's picture stays on screen until something new is drawn into it, as a browser
    // keeps showing a canvas until it is drawn again: after a present the player only asks for
    // the clear, and whatever draws into the window first in a later frame makes it then
    // (applyPendingClear: the whole colour buffer to transparent black, the bound framebuffer and
    // the GL state as they were). A frame that draws nothing presents the last picture.
    void requestClear() { clearPending = true; }
    void applyPendingClear();
    // Something cleared the whole picture itself (the drawing buffer, the splash, a video).
    void noteCleared() { clearPending = false; }
    bool isClearPending() const { return clearPending; }

    GLContextAttachment* getAttached() const { return attached; }
    void setAttached(GLContextAttachment* owner) { attached = owner; }
    bool getHasContent() const { return hasContent; }
    void setHasContent(bool value) {
        hasContent = value;
        drewPicture = drewPicture || value;
    }
    // Whether the game's content ever reached this context: since the window keeps its last
    // picture, a page that drew before it was loaded is showing that picture now.
    bool hasDrawnPicture() const { return drewPicture; }
    int32_t getMaxTextureSize() const { return maxTextureSize; }
    bool hasPackedDepthStencil() const { return packedDepthStencil; }
    uint32_t getAttributes() const { return attributes; }
    uint32_t getId() const { return id; }
    uint32_t getWidth() const { return width; }
    uint32_t getHeight() const { return height; }
    bool isViewportDirty() const { return viewportDirty; }
    GLContext* getParent() const { return parent; }
    GLStateShadow* getStateShadow() const { return stateShadow.get(); }
    DrawingBuffer* getDrawingBuffer() const { return drawingBuffer.get(); }
    // This context's own EAGL context, or null when it uses an ancestor's.
    const std::shared_ptr<platform::EAGLContext>& getEAGLContext() const { return eaglContext; }
    // The EAGL context this context draws with: its own or the nearest ancestor's.
    const std::shared_ptr<platform::EAGLContext>& drawingEAGLContext() const;

protected:
    GLuint stencilRenderbuffer = 0;
    GLuint depthRenderbuffer = 0;
    bool ownsStencil = false;
    bool ownsDepth = false;

private:
    void createDefaultFramebuffer();

    static GLContext* currentContext;

    GLContextAttachment* attached = nullptr;
    bool hasContent = false;
    bool drewPicture = false;
    bool clearPending = false;
    int32_t maxTextureSize = 0;
    bool packedDepthStencil = false;
    GLuint framebuffer = 0;
    std::shared_ptr<platform::EAGLContext> eaglContext;
    uint32_t attributes;
    GLContext* parent;
    std::unique_ptr<GLStateShadow> stateShadow;
    std::unique_ptr<DrawingBufferProgram> presentProgram;
    std::unique_ptr<DrawingBufferProgram> straightAlphaProgram;
    bool viewportMapped = false;
    bool scissorMapped = false;
    uint32_t id;
    uint32_t width = 0;
    uint32_t height = 0;
    bool viewportDirty = false;
    std::unique_ptr<DrawingBuffer> drawingBuffer;
};

}  // namespace velmo
