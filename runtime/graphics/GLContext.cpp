/*
 * Creates and destroys the runtime's GL contexts and switches between them. Each context pairs an
 * EAGL context with a default framebuffer and a GLStateShadow record; a context whose EAGL context
 * is missing draws with its nearest ancestor's. The constructor makes the new EAGL context current
 * before it creates the record, queries limits or builds the framebuffer, so every GL call there
 * lands on it. makeCurrent keeps one static current context, hands a child's work over on leaving
 * it, then switches EAGL and the record in that order. Per frame, applyViewport maps the
 * attachment's boxes, applyPendingClear performs the deferred clear and endFrame presents. Present
 * programs live only on the root and serve its whole tree.
 */
#include "runtime/graphics/GLContext.h"

#include <atomic>

#include "platform/eagl/EAGLContext.h"
#include "runtime/core/Logger.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/DrawingBuffer.h"
#include "runtime/graphics/GLStateShadow.h"

namespace velmo {

// The context last made current by makeCurrent. The destructor moves it to the parent, or sets it
// to null when a root is destroyed.
GLContext* GLContext::currentContext = nullptr;

namespace {

// fetch_add returns the value before the increment, so the first context gets id 0 and the second
// gets 1.
std::atomic<uint32_t> gNextContextId{0};

}  // namespace

GLContext::GLContext(GLContext* parent, uint32_t attributes)
    : attributes(attributes), parent(parent), id(gNextContextId.fetch_add(1)) {
    // Stays null for a root, or when no ancestor has an EAGL context, so the new EAGL context then
    // starts a share group of its own.
    platform::EAGLSharegroup* group = nullptr;
    if (parent && parent->drawingEAGLContext())
        group = parent->drawingEAGLContext()->sharegroup();
    // A failure is only logged. eaglContext stays null and drawingEAGLContext then falls back to
    // an ancestor's context.
    eaglContext = platform::EAGLContext::create(platform::kEAGLRenderingAPIOpenGLES2, group);
    if (!eaglContext)
        VELMO_LOGE("GLContext::GLContext: no EAGL context");
    // A child's work goes over to the new context as on any switch away from it.
    if (currentContext && currentContext->parent)
        platform::EAGLContext::handOverWork();
    // The EAGL context must be current before the record is built, because the GLStateShadow
    // constructor queries GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS from it.
    platform::EAGLContext::setCurrentContext(eaglContext);

    stateShadow = std::make_unique<GLStateShadow>();
    // EAGL's current context is already the new one here, so makeCurrent's leaving-child test
    // fails and the work is not handed over a second time.
    makeCurrent();

    // A child is in the root's share group, so it copies the limit instead of querying it. Only a
    // root reads the extension string, and a child's packedDepthStencil keeps its initial value.
    if (parent) {
        maxTextureSize = parent->maxTextureSize;
    } else {
        GLint size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        maxTextureSize = size;
        packedDepthStencil = platform::glExtensionListHas(
            reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
            "GL_OES_packed_depth_stencil");
    }
    // Runs after makeCurrent, so the wrappers record the framebuffer binding into this context's
    // record.
    createDefaultFramebuffer();
    // Sizes the record's attribute array from GL_MAX_VERTEX_ATTRIBS of the context that is now
    // current.
    stateShadow->initVertexAttribs();
}

void GLContext::createDefaultFramebuffer() {
    framebuffer = GLStateShadow::genFramebuffer();
    // A failed generation leaves the name at 0. This is logged, and the name is still stored and
    // bound.
    if (framebuffer == 0)
        VELMO_LOGE("create default framebuffer failed");
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // A root stops here. Its stencil renderbuffer comes later, from getStencilBuffer.
    if (!parent)
        return;
    // The child's stencil renderbuffer gets no storage until resizeStencilBuffer. ownsStencil
    // makes the destructor delete it.
    stencilRenderbuffer = GLStateShadow::genRenderbuffer();
    ownsStencil = true;
    GLStateShadow::bindRenderbuffer(GL_RENDERBUFFER, stencilRenderbuffer);
    GLStateShadow::activeTexture(GL_TEXTURE0);
    GLStateShadow::disable(GL_SCISSOR_TEST);
    // Premultiplied blending: the source counts in full and the destination is scaled by one minus
    // the source alpha.
    GLStateShadow::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

GLContext::~GLContext() {
    // Makes this context current so the deletions below act on its own objects and its own record.
    makeCurrent();
    drawingBuffer.reset();
    GLStateShadow::deleteFramebuffer(framebuffer);
    if (ownsStencil && stencilRenderbuffer != 0)
        GLStateShadow::deleteRenderbuffer(stencilRenderbuffer);
    // With packed depth-stencil, depth and stencil can be one renderbuffer. For example, if both
    // are 5, it is deleted once above and not a second time here.
    bool depthIsStencil = ownsStencil && depthRenderbuffer == stencilRenderbuffer;
    if (ownsDepth && depthRenderbuffer != 0 && !depthIsStencil)
        GLStateShadow::deleteRenderbuffer(depthRenderbuffer);
    // getPresentProgram and getStraightAlphaProgram store their programs on the root, so only a
    // root finds them non-null.
    for (auto* program : {presentProgram.get(), straightAlphaProgram.get()})
        if (program)
            program->destroy();
    // The makeCurrent above made this context current, so this branch always runs. It keeps the
    // static from pointing at a destroyed context.
    if (currentContext == this) {
        if (parent) {
            parent->makeCurrent();
        } else {
            platform::EAGLContext::setCurrentContext(nullptr);
            currentContext = nullptr;
        }
    }
    // The record is reset after the switch: its destructor clears GLStateShadow's current record
    // only if it is still this record, and it releases the textures it holds.
    stateShadow.reset();
    eaglContext.reset();
}

const std::shared_ptr<platform::EAGLContext>& GLContext::drawingEAGLContext() const {
    const GLContext* context = this;
    // Stops at the first context that owns an EAGL context. If none up to the root has one, it
    // returns the root's empty pointer.
    while (!context->eaglContext && context->parent)
        context = context->parent;
    return context->eaglContext;
}

void GLContext::makeCurrent() {
    // previous is null before the first switch. GLStateShadow then has no old record and restores
    // nothing, whatever restore says.
    GLContext* previous = currentContext;
    if (previous == this)
        return;
    // Two contexts on one EAGL context share GL's state, which then belongs to the other record.
    bool restore = (previous && !previous->eaglContext) || !eaglContext;
    // Another context of the group may draw with or read what the child drew (its texture): the
    // next context waits for the child's work in the driver, or, where the driver cannot, the
    // main thread waits for it here. (A context being made is current in EGL already: its
    // construction handed the work over.)
    bool leavingChild = previous && previous->parent &&
                        platform::EAGLContext::currentContext() == previous->drawingEAGLContext();
    // The work is handed over while the child's EAGL context is still current, before the switch
    // below.
    if (leavingChild)
        platform::EAGLContext::handOverWork();
    currentContext = this;
    platform::EAGLContext::setCurrentContext(drawingEAGLContext());
    // The record switch comes last, because any restore issues GL calls that must reach the EAGL
    // context set just above.
    GLStateShadow::makeCurrent(stateShadow.get(), restore);
}

GLuint GLContext::getStencilBuffer() {
    // Only a root without a stencil renderbuffer creates one. A child returns the renderbuffer its
    // constructor made.
    if (!parent && stencilRenderbuffer == 0) {
        stencilRenderbuffer = GLStateShadow::genRenderbuffer();
        ownsStencil = true;
        GLStateShadow::bindRenderbuffer(GL_RENDERBUFFER, stencilRenderbuffer);
        // The size is the surface size at the first call. Later changes to the surface do not
        // resize it here.
        GLStateShadow::renderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8,
                                           ScreenMetrics::getSurfaceWidth(),
                                           ScreenMetrics::getSurfaceHeight());
    }
    return stencilRenderbuffer;
}

void GLContext::setBufferSize(uint32_t newWidth, uint32_t newHeight) {
    // Passing the same size again is a no-op and leaves viewportDirty as it was.
    if (newWidth == width && newHeight == height)
        return;
    width = newWidth;
    height = newHeight;
    viewportDirty = true;
}

void GLContext::resizeStencilBuffer(int stencilWidth, int stencilHeight) {
    // Resets the viewport only after a size change. The storage below is reallocated on every
    // call, and it is attached to whichever framebuffer is bound now.
    if (viewportDirty) {
        GLStateShadow::viewport(0, 0, GLsizei(width), GLsizei(height));
        viewportDirty = false;
    }
    GLStateShadow::bindRenderbuffer(GL_RENDERBUFFER, stencilRenderbuffer);
    GLStateShadow::renderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, stencilWidth,
                                       stencilHeight);
    GLStateShadow::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                           stencilRenderbuffer);
}

void GLContext::applyViewport(bool force) {
    if (!attached)
        return;
    makeCurrent();
    GLBox v = attached->viewportBox();
    GLBox s = attached->scissorBox();
    // Reads the record, so only a framebuffer bound through the wrappers counts as the window's
    // own.
    bool drawsIntoWindow = !parent && stateShadow->framebuffer == framebuffer;
    if (drawsIntoWindow) {
        // Example: with scaleX 1.5 and offsetX 10, a box at x 4 with width 100 maps to x 16 and
        // width 150. y and height use scaleY and the box-bottom offset.
        float scaleX = ScreenMetrics::getScaleX(), scaleY = ScreenMetrics::getScaleY();
        float offsetX = ScreenMetrics::getOffsetX(), offsetY = ScreenMetrics::getBoxBottom();
        auto mapped = [&](const GLBox& box) {
            return GLBox{truncateToInt(scaleX * float(box.x) + offsetX),
                         truncateToInt(scaleY * float(box.y) + offsetY),
                         truncateToInt(scaleX * float(box.width)),
                         truncateToInt(scaleY * float(box.height))};
        };
        // The mapped box is issued again only when the flag says GL holds an unmapped box, or when
        // forced.
        if (!viewportMapped || force) {
            GLBox m = mapped(v);
            GLStateShadow::viewport(m.x, m.y, m.width, m.height);
            viewportMapped = true;
        }
        if (!scissorMapped || force) {
            GLBox m = mapped(s);
            GLStateShadow::scissor(m.x, m.y, m.width, m.height);
            scissorMapped = true;
        }
        return;
    }
    // Off the window, the boxes are sent as given and the flags cleared, so a later return to the
    // window maps them again.
    if (viewportMapped || force) {
        GLStateShadow::viewport(v.x, v.y, v.width, v.height);
        viewportMapped = false;
    }
    if (scissorMapped || force) {
        GLStateShadow::scissor(s.x, s.y, s.width, s.height);
        scissorMapped = false;
    }
}

void GLContext::setPresentTexture(GLuint texture, bool flip, int width, int height,
                                  PresentPlacement placement) {
    // flip only counts on the first call. Later calls reuse the drawing buffer made then.
    if (!drawingBuffer)
        drawingBuffer = std::make_unique<DrawingBuffer>(this, flip);
    setHasContent(true);
    drawingBuffer->setTexture(texture, width, height, placement);
}

void GLContext::applyPendingClear() {
    if (!clearPending)
        return;
    // The flag is cleared first, so a clear requested once runs at most once.
    clearPending = false;
    makeCurrent();
    // The bound framebuffer is taken from the record. It is put back after the clear when it was
    // not this context's own.
    GLuint bound = stateShadow->framebuffer;
    if (bound != framebuffer)
        GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLStateShadow::clearColorBufferKeepingState(0, 0, 0, 0);
    if (bound != framebuffer)
        GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, bound);
}

void GLContext::endFrame() {
    if (!attached || !hasContent)
        return;
    if (drawingBuffer) {
        // The drawing buffer's GL calls must reach this context, whichever context was current
        // before.
        makeCurrent();
        drawingBuffer->present();
    }
    GLStateShadow::rollDrawCalls();
}

namespace {

DrawingBufferProgram* madeOnce(std::unique_ptr<DrawingBufferProgram>& held,
                               const char* fragmentShader, const char* owner) {
    // Creates the program on the first call. Later calls return the same object, whatever shader
    // is passed.
    if (!held) {
        held = std::make_unique<DrawingBufferProgram>();
        held->create(DrawingBuffer::kVertexShader, fragmentShader, owner);
    }
    return held.get();
}

GLContext* rootOf(GLContext* context) {
    // A context without a parent is its own root.
    while (context->getParent())
        context = context->getParent();
    return context;
}

}  // namespace

DrawingBufferProgram* GLContext::getPresentProgram() {
    // Programs are shared objects in an EAGL share group, so one program on the root serves every
    // context below it.
    GLContext* root = rootOf(this);
    return madeOnce(root->presentProgram, DrawingBuffer::kFragmentShader, "DrawingBuffer");
}

DrawingBufferProgram* GLContext::getStraightAlphaProgram() {
    GLContext* root = rootOf(this);
    return madeOnce(root->straightAlphaProgram, DrawingBuffer::kStraightAlphaFragmentShader,
                    "Straight alpha copy");
}

}  // namespace velmo
