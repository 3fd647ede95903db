#pragma once
// Shared2dContext: the one GL context every 2D canvas of the process draws in, a child of the
// window GL context made on first demand (GraphicsHost::getOffscreenTarget) and kept until the
// native context stops. All canvas surfaces share its framebuffer and its stencil renderbuffer;
// each surface brings its own colour texture, attached whenever that surface is drawn into. The
// context remembers which surface is attached (the bound target). Until a surface is bound, a
// 4 × 4 placeholder texture keeps the framebuffer complete.
//
// CanvasSurface: one 2D context's render target inside the shared context: its size (300 × 150 at
// first, never 0, at most the maximum texture size on each side), its colour texture made lazily,
// and the dirty mark that says the storage must be (re)made, clearing the picture, at the next
// bind. The picture lives only in the colour texture: the shared stencil never survives a switch
// to another surface. A size whose picture is more than one call may allocate (AllocationBudget.h)
// leaves the surface without a picture, as a browser's canvas past its limits is: its storage is
// one pixel, which its context never shows or reads back (it draws nothing, reads back transparent
// black and encodes as "data:,").
//
// Surfaces hold the shared context counted (std::shared_ptr), as the host does. All GL state goes
// through the state shadow so that WebGL and the display-list renderer see a true record. Main
// thread only.

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>

namespace velmo {

class CanvasSurface;
class GLContext;
class GraphicsHost;

class Shared2dContext {
public:
    // Takes `glContext` (a child of the window's, made with kShared2dAttributes): makes it current
    // and gives its default framebuffer the placeholder texture and a 4 × 4 stencil.
    explicit Shared2dContext(std::unique_ptr<GLContext> glContext);
    // Makes the GL context current, deletes the placeholder, destroys the GL context.
    virtual ~Shared2dContext();
    Shared2dContext(const Shared2dContext&) = delete;
    Shared2dContext& operator=(const Shared2dContext&) = delete;

    GLContext* getGLContext() const { return glContext.get(); }
    CanvasSurface* getBoundTarget() const { return boundTarget; }
    // Only remembers the surface; no GL work.
    void setBoundTarget(CanvasSurface* surface) { boundTarget = surface; }
    GLuint getPlaceholderTexture() const { return placeholderTexture; }

private:
    std::unique_ptr<GLContext> glContext;
    CanvasSurface* boundTarget = nullptr;
    GLuint placeholderTexture = 0;
};

class CanvasSurface {
public:
    static constexpr uint32_t kDefaultWidth = 300;
    static constexpr uint32_t kDefaultHeight = 150;

    // Asks the host for the shared context (made on first demand); without one (no window GL
    // context) the surface has no GL context and every GL step does nothing.
    explicit CanvasSurface(GraphicsHost* host);
    // Gives its names back (the shared framebuffer and stencil stay) and unbinds itself.
    ~CanvasSurface();
    CanvasSurface(const CanvasSurface&) = delete;
    CanvasSurface& operator=(const CanvasSurface&) = delete;

    // A negative side changes nothing; a side over the maximum texture size is clamped to it
    // with a warning; 0 becomes 1; a new size marks the surface dirty. A picture of the size past
    // the budget one call may allocate is refused with a warning: the surface has none.
    void resize(int32_t width, int32_t height);
    // False while the size's picture is past the budget.
    bool hasPicture() const { return !overBudget; }
    // The storage's size: the surface's, or one pixel without a picture.
    uint32_t storageWidth() const { return overBudget ? 1 : width; }
    uint32_t storageHeight() const { return overBudget ? 1 : height; }
    // Makes the storage when dirty (texture of the size, stencil of the size, attachments,
    // viewport, cleared to transparent black); true when it did.
    bool prepareStorage();
    // Attaches the surface to the shared framebuffer for drawing: its texture, the stencil at its
    // size, its viewport; the stencil is cleared.
    void bind();

    GLContext* getGLContext() const { return glContext; }
    Shared2dContext* getSharedContext() const { return shared.get(); }
    uint32_t getWidth() const { return width; }
    uint32_t getHeight() const { return height; }
    bool isDirty() const { return dirty; }
    void setDirty() { dirty = true; }
    GLuint getFramebuffer() const { return framebuffer; }
    GLuint getColorTexture() const { return colorTexture; }
    // Hands the texture name over (flushToTexture) or gives the surface one to draw into.
    void setColorTexture(GLuint name) { colorTexture = name; }
    GLuint getStencilRenderbuffer() const { return stencilRenderbuffer; }
    // The largest side GL allows (the shared context's maximum texture size; 0 without one).
    int32_t getMaxTextureSize() const;
    // A smaller limit, as a device with that maximum gives (tests).
    void overrideMaxTextureSize(int32_t limit) { maxTextureOverride = limit; }

private:
    std::shared_ptr<Shared2dContext> shared;
    GLContext* glContext = nullptr;
    uint32_t width = kDefaultWidth;
    uint32_t height = kDefaultHeight;
    bool overBudget = false;
    bool dirty = true;
    GLuint framebuffer = 0;
    GLuint colorTexture = 0;
    GLuint stencilRenderbuffer = 0;
    int32_t maxTextureOverride = 0;
};

}  // namespace velmo
