// WebGLContext: creation, the GL context choice, sizing, state, objects, drawing and extensions.
// Shaders, programs and uniforms are in WebGLPrograms.cpp, queries in WebGLQueries.cpp, pixel
// transfers in WebGLPixels.cpp.

#include "runtime/graphics/webgl/WebGLContext.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/AllocationBudget.h"
#include "runtime/graphics/DrawingBuffer.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/webgl/ImageCache.h"

namespace velmo {

namespace {

// WebGL 1's least texture unit counts, fragment and combined.
constexpr GLint kLeastTextureUnits = 8;

bool isSoftwareRasteriser() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer)
        return false;
    for (const char* name : {"llvmpipe", "softpipe", "SwiftShader"})
        if (strstr(renderer, name))
            return true;
    return false;
}

// What the driver offers, or, on a software rasteriser, WebGL 1's least: engines build a shader
// that chooses among as many textures as units are reported, and a software rasteriser runs
// every branch of that choice for every pixel (32 on llvmpipe). The option
// "webglDriverTextureUnits" reports the driver's counts there too. The vertex count stays within
// the combined one.
WebGLContext::TextureUnits reportedTextureUnits() {
    GLint fragment = 0, combined = 0, vertex = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &fragment);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combined);
    glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertex);
    if (isSoftwareRasteriser() && !Options::shared().getBool("webglDriverTextureUnits", false)) {
        fragment = std::min(fragment, kLeastTextureUnits);
        combined = std::min(combined, kLeastTextureUnits);
        vertex = std::min(vertex, combined);
    }
    return {fragment, combined, vertex};
}

}  // namespace

// =============================================================================================
// Creation and the GL context

WebGLContext::WebGLContext(HTMLCanvasElement* canvas, uint32_t attributes)
    : ScriptClass(canvas, kTypeWebGL), attributes(attributes) {
    if (canvas && canvas->isMain) {
        // Sized first: the boxes start as the drawing buffer the context is made with.
        resize(canvas->width, canvas->height);
        createGLContext(nullptr);
    } else if (canvas) {
        resize(canvas->width, canvas->height);
    } else {
        createGLContext(nullptr);
    }
}

WebGLContext::~WebGLContext() {
    // The window context outlives its users only while its host is the live one.
    GLContext* window = nativeContext && nativeContext == GraphicsHost::current()
                            ? nativeContext->windowGLContext()
                            : nullptr;
    if (glContext && (ownsGLContext || glContext == window))
        glContext->makeCurrent();
    GLuint presented = colorTexture ? colorTexture->name() : 0;
    colorTexture = nullptr;
    // The window must not keep presenting, or asking the viewport of, a context that is gone.
    if (window && window->getAttached() == this) {
        window->setAttached(nullptr);
        if (presented && window->getDrawingBuffer() &&
            window->getDrawingBuffer()->getTexture() == presented)
            window->getDrawingBuffer()->setTexture(0);
    }
    if (ownsGLContext)
        delete glContext;
    glContext = nullptr;
    extensionSupport.reset();
}

void WebGLContext::createGLContext(GLContext* given) {
    GLContext* chosen = given;
    bool child = false;
    if (!chosen) {
        GLContext* window = nativeContext ? nativeContext->windowGLContext() : nullptr;
        if (!window) {
            VELMO_LOGE("WebGLContext::createGLContext: no window GL context");
            return;
        }
        // Only the main canvas draws straight into the window; a canvas outside the document
        // (drawn before it is appended, or never shown) has a buffer of its own, whose pixels
        // the screen's scale and margins do not touch.
        HTMLCanvasElement* owner = canvas();
        if (nativeContext->runtimeMode() == RuntimeMode::MiniGame || window->getAttached() ||
            (owner && !owner->isMain)) {
            chosen = new GLContext(window, attributes);
            child = true;
        } else {
            chosen = window;
        }
    }
    chosen->setAttached(this);
    // The window coming back to the context it already draws with (its owner let go of it) is
    // an attachment only: what the script set on the context, its boxes and unpack flags and
    // GL's state in the record, stays as the script left it.
    if (glContext == chosen) {
        glContext->makeCurrent();
        glContext->applyViewport(true);
        return;
    }
    glContext = chosen;
    ownsGLContext = child;

    glContext->makeCurrent();
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    maxTextureSize = size;
    textureUnits = reportedTextureUnits();
    defaultFramebuffer = glContext->getFramebuffer();
    premultiplyAlpha = false;
    sizeDrawingBuffer();
    // The boxes start as the whole drawing buffer, in its own pixels, as a browser's do: the
    // canvas's size, or the window's for a context without a canvas (it draws into the window).
    // Mapping them onto the window's pixels is applyViewport's alone, so the script reads back
    // what it set at any screen scale.
    viewportRect = scissorRect = canvas() ? GLBox{0, 0, int32_t(width), int32_t(height)}
                                          : GLBox{0, 0, ScreenMetrics::getSurfaceWidth(),
                                                  ScreenMetrics::getSurfaceHeight()};
    initVertexState();

    // GL holds the boxes the context draws with from the start, not its own unset ones, so that
    // getParameter answers them before the first frame applies them.
    if (!child) {
        glContext->applyViewport(true);
        return;
    }
    colorTexture = createTexture();
    bindTexture(GL_TEXTURE_2D, colorTexture.get());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    attachColorStorage();
    // A child is sized as a resize sizes it: stencil storage and a viewport of the canvas size
    // from its first frame on, not from its first resize.
    glContext->setBufferSize(width, height);
    glContext->resizeStencilBuffer(int(width), int(height));
    GLStateShadow::scissor(0, 0, GLsizei(width), GLsizei(height));
}

void WebGLContext::attachColorStorage() {
    bindTexture(GL_TEXTURE_2D, colorTexture.get());
    texImage2DSized(GL_TEXTURE_2D, 0, GL_RGBA, int32_t(width), int32_t(height), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, nullptr);
    framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture.get(),
                         0);
}

void WebGLContext::makeCurrent() {
    if (!glContext)
        createGLContext(nullptr);
    if (glContext)
        glContext->makeCurrent();
}

bool WebGLContext::drawsIntoWindow() const {
    return glContext && !glContext->getParent();
}

void WebGLContext::resize(int32_t newWidth, int32_t newHeight) {
    if (newWidth < 0 || newHeight < 0)
        return;
    askedWidth = uint32_t(newWidth);
    askedHeight = uint32_t(newHeight);
    const uint32_t oldWidth = width, oldHeight = height;
    sizeDrawingBuffer();
    if (width == oldWidth && height == oldHeight)
        return;
    if (!glContext || !ownsGLContext)
        return;
    glContext->makeCurrent();
    glContext->setBufferSize(width, height);
    attachColorStorage();
    glContext->resizeStencilBuffer(int(width), int(height));
    // A new drawing buffer keeps the boxes the script set, as a browser's canvas does: GL gets
    // them back over the whole-buffer viewport the stencil resize left.
    glContext->applyViewport(true);
}

void WebGLContext::sizeDrawingBuffer() {
    // Each warning once, as the size it explains is taken.
    const uint32_t previousWidth = width, previousHeight = height;
    width = askedWidth;
    height = askedHeight;
    // Without a GL context the largest side is not known yet: createGLContext sizes again.
    const uint32_t limit = uint32_t(std::max(maxTextureSize, 0));
    const bool clamped = glContext && (width > limit || height > limit);
    if (clamped) {
        width = std::min(width, limit);
        height = std::min(height, limit);
    }
    const uint32_t clampedWidth = width, clampedHeight = height;
    const bool shrunk = shrinkToAllocationBudget(width, height, kPictureBytesPerPixel);
    if (width == previousWidth && height == previousHeight)
        return;
    if (clamped)
        VELMO_LOGW("CanvasResize(%d, %d) exceeds the limitted size(%d) of this device.", int(askedWidth),
                   int(askedHeight), int(limit));
    if (shrunk)
        VELMO_LOGW("WebGL: a drawing buffer of %ux%u is more than one call may allocate (%llu MiB); it is %ux%u",
                   clampedWidth, clampedHeight,
                   static_cast<unsigned long long>(graphicsAllocationBudget() >> 20), width, height);
}

void WebGLContext::setCanvasWidth(int32_t value) {
    if (HTMLCanvasElement* owner = canvas())
        HTMLCanvasElement::setWidth(owner, value);
    else
        resize(value, int32_t(height));
}

void WebGLContext::setCanvasHeight(int32_t value) {
    if (HTMLCanvasElement* owner = canvas())
        HTMLCanvasElement::setHeight(owner, value);
    else
        resize(int32_t(width), value);
}

void WebGLContext::drawToDrawingBuffer() {
    GLContext* window = nativeContext ? nativeContext->windowGLContext() : nullptr;
    if (!window)
        return;
    // A context without a GL context, or drawing into the window, attaches the window directly;
    // a child context keeps its own and has the window present its picture.
    if (!window->getAttached() && (!glContext || glContext == window)) {
        createGLContext(window);
        return;
    }
    makeCurrent();
    if (!glContext || window->getAttached() == this || !colorTexture)
        return;
    window->setAttached(this);
    window->setPresentTexture(colorTexture->name(), false, 0, 0, presentPlacement(*nativeContext));
    // What the context drew before it was shown is its picture until it draws again.
    window->setHasContent(true);
}

void WebGLContext::markContent() {
    if (!glContext || framebuffer)
        return;
    if (drawsIntoWindow()) {
        glContext->setHasContent(true);
        return;
    }
    // A child's picture reaches the screen through the window's drawing buffer; the window
    // forgets its content each frame, so each frame the child draws must mark it again, or the
    // window shows its picture once and then nothing.
    GLContext* window = nativeContext ? nativeContext->windowGLContext() : nullptr;
    if (window && window->getAttached() == this)
        window->setHasContent(true);
}

void WebGLContext::clearWindowBeforeDrawing() {
    if (drawsIntoWindow() && glContext->isClearPending() &&
        glContext->getStateShadow()->framebuffer == defaultFramebuffer)
        glContext->applyPendingClear();
}

bool WebGLContext::readsHeldBackClear() const {
    return drawsIntoWindow() && glContext->isClearPending() &&
           glContext->getStateShadow()->framebuffer == defaultFramebuffer;
}

bool WebGLContext::mapToWindow(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
    if (!drawsIntoWindow() || glContext->getStateShadow()->framebuffer != defaultFramebuffer)
        return false;
    float sx = ScreenMetrics::getScaleX(), sy = ScreenMetrics::getScaleY();
    x = truncateToInt(sx * float(x) + ScreenMetrics::getOffsetX());
    y = truncateToInt(sy * float(y) + ScreenMetrics::getBoxBottom());
    w = truncateToInt(sx * float(w));
    h = truncateToInt(sy * float(h));
    return true;
}

bool WebGLContext::offsetToWindow(int32_t& x, int32_t& y) const {
    if (!drawsIntoWindow() || glContext->getStateShadow()->framebuffer != defaultFramebuffer)
        return false;
    auto moved = [](int32_t value, float by) {
        int64_t sum = int64_t(value) + int64_t(truncateToInt(by));
        return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    };
    x = moved(x, ScreenMetrics::getOffsetX());
    y = moved(y, ScreenMetrics::getBoxBottom());
    return true;
}

// =============================================================================================
// State

void WebGLContext::activeTexture(GLenum texture) {
    makeCurrent();
    if (texture < GL_TEXTURE0 || texture - GL_TEXTURE0 >= GLenum(textureUnits.combined)) {
        refuse("activeTexture", GL_INVALID_ENUM, "no such texture unit");
        return;
    }
    GLStateShadow::activeTexture(texture);
}

void WebGLContext::blendColor(float r, float g, float b, float a) {
    makeCurrent();
    glBlendColor(r, g, b, a);
}

void WebGLContext::blendEquation(GLenum mode) {
    makeCurrent();
    glBlendEquation(mode);
}

void WebGLContext::blendEquationSeparate(GLenum modeRGB, GLenum modeAlpha) {
    makeCurrent();
    glBlendEquationSeparate(modeRGB, modeAlpha);
}

void WebGLContext::blendFunc(GLenum sfactor, GLenum dfactor) {
    makeCurrent();
    GLStateShadow::blendFunc(sfactor, dfactor);
}

void WebGLContext::blendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha,
                                     GLenum dstAlpha) {
    makeCurrent();
    GLStateShadow::blendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
}

void WebGLContext::clearColor(float r, float g, float b, float a) {
    makeCurrent();
    GLStateShadow::clearColor(r, g, b, a);
}

void WebGLContext::clearDepth(float depth) {
    makeCurrent();
    glClearDepthf(depth);
}

void WebGLContext::clearStencil(int32_t s) {
    makeCurrent();
    glClearStencil(s);
}

void WebGLContext::colorMask(bool r, bool g, bool b, bool a) {
    makeCurrent();
    GLStateShadow::colorMask(r, g, b, a);
}

void WebGLContext::cullFace(GLenum mode) {
    makeCurrent();
    GLStateShadow::cullFace(mode);
}

void WebGLContext::depthFunc(GLenum func) {
    makeCurrent();
    glDepthFunc(func);
}

void WebGLContext::depthMask(bool flag) {
    makeCurrent();
    glDepthMask(flag);
}

void WebGLContext::depthRange(float zNear, float zFar) {
    makeCurrent();
    glDepthRangef(zNear, zFar);
}

void WebGLContext::disable(GLenum cap) {
    makeCurrent();
    GLStateShadow::disable(cap);
}

void WebGLContext::enable(GLenum cap) {
    makeCurrent();
    GLStateShadow::enable(cap);
}

void WebGLContext::frontFace(GLenum mode) {
    makeCurrent();
    GLStateShadow::frontFace(mode);
}

void WebGLContext::hint(GLenum, GLenum) {
    // WebGL's only hint is advice the driver may ignore; no GL call is made.
    makeCurrent();
}

void WebGLContext::lineWidth(float value) {
    makeCurrent();
    glLineWidth(value);
}

void WebGLContext::polygonOffset(float factor, float units) {
    makeCurrent();
    glPolygonOffset(factor, units);
}

void WebGLContext::sampleCoverage(float value, bool invert) {
    makeCurrent();
    glSampleCoverage(value, invert);
}

void WebGLContext::scissor(int32_t x, int32_t y, int32_t w, int32_t h) {
    makeCurrent();
    if (!glContext)
        return;
    scissorRect = {x, y, w, h};
    bool mapped = mapToWindow(x, y, w, h);
    GLStateShadow::scissor(x, y, w, h);
    glContext->noteScissorMapped(mapped);
}

void WebGLContext::viewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    makeCurrent();
    if (!glContext)
        return;
    viewportRect = {x, y, w, h};
    bool mapped = mapToWindow(x, y, w, h);
    GLStateShadow::viewport(x, y, w, h);
    glContext->noteViewportMapped(mapped);
}

void WebGLContext::stencilFunc(GLenum func, int32_t ref, uint32_t mask) {
    makeCurrent();
    GLStateShadow::stencilFunc(func, ref, mask);
}

void WebGLContext::stencilFuncSeparate(GLenum face, GLenum func, int32_t ref, uint32_t mask) {
    makeCurrent();
    glStencilFuncSeparate(face, func, ref, mask);
    GLStateShadow::recordStencilFuncSeparate(face, func, ref, mask);
}

void WebGLContext::stencilMask(uint32_t mask) {
    makeCurrent();
    GLStateShadow::stencilMask(mask);
}

void WebGLContext::stencilMaskSeparate(GLenum face, uint32_t mask) {
    makeCurrent();
    GLStateShadow::stencilMaskSeparate(face, mask);
}

void WebGLContext::stencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
    makeCurrent();
    GLStateShadow::stencilOp(fail, zfail, zpass);
}

void WebGLContext::stencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass) {
    makeCurrent();
    glStencilOpSeparate(face, fail, zfail, zpass);
    GLStateShadow::recordStencilOpSeparate(face, fail, zfail, zpass);
}

// =============================================================================================
// Objects

ObjectRef<WebGLBuffer> WebGLContext::createBuffer() {
    makeCurrent();
    return ObjectRef<WebGLBuffer>::adopt(new WebGLBuffer(GLStateShadow::genBuffer()));
}

ObjectRef<WebGLFramebuffer> WebGLContext::createFramebuffer() {
    makeCurrent();
    return ObjectRef<WebGLFramebuffer>::adopt(new WebGLFramebuffer(GLStateShadow::genFramebuffer()));
}

ObjectRef<WebGLProgram> WebGLContext::createProgram() {
    makeCurrent();
    return ObjectRef<WebGLProgram>::adopt(new WebGLProgram(GLStateShadow::createProgram()));
}

ObjectRef<WebGLRenderbuffer> WebGLContext::createRenderbuffer() {
    makeCurrent();
    return ObjectRef<WebGLRenderbuffer>::adopt(
        new WebGLRenderbuffer(GLStateShadow::genRenderbuffer()));
}

ObjectRef<WebGLShader> WebGLContext::createShader(GLenum type) {
    makeCurrent();
    return ObjectRef<WebGLShader>::adopt(new WebGLShader(GLStateShadow::createShader(type), type));
}

ObjectRef<WebGLTexture> WebGLContext::createTexture() {
    makeCurrent();
    auto texture = ObjectRef<WebGLTexture>::adopt(new WebGLTexture(GLStateShadow::genTexture()));
    if (ImageCache* cache = ImageCache::current())
        cache->addTexture(texture.get());
    return texture;
}

void WebGLContext::deleteFramebuffer(WebGLFramebuffer* fb) {
    makeCurrent();
    if (!fb)
        return;
    GLStateShadow::deleteFramebuffer(fb->takeName());
    if (framebuffer.get() == fb)
        bindFramebuffer(GL_FRAMEBUFFER, nullptr);
}

void WebGLContext::deleteProgram(WebGLProgram* program) {
    makeCurrent();
    if (!program)
        return;
    GLStateShadow::deleteProgram(program->takeName());
    if (currentProgram.get() == program)
        currentProgram = nullptr;
}

void WebGLContext::deleteRenderbuffer(WebGLRenderbuffer* rb) {
    makeCurrent();
    if (!rb)
        return;
    GLStateShadow::deleteRenderbuffer(rb->takeName());
    if (renderbuffer.get() == rb)
        renderbuffer = nullptr;
}

void WebGLContext::deleteShader(WebGLShader* shader) {
    makeCurrent();
    if (!shader)
        return;
    GLStateShadow::deleteShader(shader->takeName());
}

void WebGLContext::deleteTexture(WebGLTexture* texture) {
    makeCurrent();
    if (!texture)
        return;
    // The object may go with its last unit reference: keep it for the length of the call.
    ObjectRef<WebGLTexture> keep(texture);
    GLStateShadow::deleteTexture(texture->takeName());
    GLStateShadow::forgetTexture(texture);
    if (ImageCache* cache = ImageCache::current())
        cache->removeTexture(texture);
}

void WebGLContext::bindFramebuffer(GLenum target, WebGLFramebuffer* fb) {
    makeCurrent();
    if (target != GL_FRAMEBUFFER || !glContext)
        return;
    GLuint name = fb ? fb->name() : defaultFramebuffer;
    framebuffer = fb;
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, name);
    glContext->applyViewport(false);
}

void WebGLContext::bindRenderbuffer(GLenum target, WebGLRenderbuffer* rb) {
    makeCurrent();
    if (target != GL_RENDERBUFFER)
        return;
    renderbuffer = rb;
    GLStateShadow::bindRenderbuffer(GL_RENDERBUFFER, rb ? rb->name() : 0);
}

void WebGLContext::bindTexture(GLenum target, WebGLTexture* texture) {
    makeCurrent();
    if (texture && int32_t(texture->name()) < 0) {
        logWebGLError("bindTexture", "GL_INVALID_VALUE", "texture id inValid");
        return;
    }
    GLStateShadow::recordTextureObject(target, texture);
    glBindTexture(target, texture ? texture->name() : 0);
}

GLenum WebGLContext::checkFramebufferStatus(GLenum target) {
    makeCurrent();
    return glCheckFramebufferStatus(target);
}

void WebGLContext::framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum,
                                           WebGLRenderbuffer* rb) {
    if (!rb) {
        makeCurrent();
        return;
    }
    framebufferRenderbufferName(target, attachment, rb->name());
}

void WebGLContext::framebufferRenderbufferName(GLenum target, GLenum attachment, GLuint rb) {
    makeCurrent();
    if (!glContext || glContext->getStateShadow()->framebuffer == 0)
        return;
    glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, rb);
    if (framebuffer && attachment == GL_COLOR_ATTACHMENT0)
        framebuffer->colorTexture = nullptr;
}

void WebGLContext::framebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget,
                                        WebGLTexture* texture, int32_t level) {
    makeCurrent();
    if (!glContext || glContext->getStateShadow()->framebuffer == 0 || !texture ||
        texture->name() == 0)
        return;
    // Drawn into, the texture is no longer its image file's picture.
    ImageCache::forgetSource(texture);
    glFramebufferTexture2D(target, attachment, textarget, texture->name(), level);
    if (framebuffer && attachment == GL_COLOR_ATTACHMENT0) {
        framebuffer->colorTexture = texture;
        framebuffer->colorFace = textarget;
        framebuffer->colorLevel = level;
    }
}

void WebGLContext::renderbufferStorage(GLenum target, GLenum internalformat, int32_t w,
                                       int32_t h) {
    makeCurrent();
    if (target != GL_RENDERBUFFER || !glContext)
        return;
    GLenum format = internalformat;
    switch (internalformat) {
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGB565:
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24_OES:
    case GL_STENCIL_INDEX8:
        break;
    case kDepthStencilWebGL: {
        const GLContext* root = glContext;
        while (root->getParent())
            root = root->getParent();
        if (root->hasPackedDepthStencil()) {
            format = GL_DEPTH24_STENCIL8_OES;
            break;
        }
        [[fallthrough]];
    }
    default:
        logWebGLError("renderbufferStorage", "GL_INVALID_ENUM", "invalid internalformat");
        return;
    }
    const bool wide = format == GL_DEPTH24_STENCIL8_OES || format == GL_DEPTH_COMPONENT24_OES;
    const uint64_t bytesPerPixel = wide ? 4 : format == GL_STENCIL_INDEX8 ? 1 : 2;
    // A negative side is GL's to refuse.
    const uint64_t bytes = w > 0 && h > 0 ? pictureBytes(uint64_t(w), uint64_t(h), bytesPerPixel) : 0;
    if (!acceptsStorage("renderbufferStorage", bytes))
        return;
    glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    if (renderbuffer && bytes > 0)
        reportStorage(*renderbuffer, bytes);
}

// =============================================================================================
// Drawing

void WebGLContext::clear(uint32_t mask) {
    makeCurrent();
    markContent();
    clearWindowBeforeDrawing();
    glClear(mask);
}

void WebGLContext::finish() {
    makeCurrent();
    glFlush();
}

void WebGLContext::flush() {
    makeCurrent();
    glFlush();
}

void WebGLContext::generateMipmap(GLenum target) {
    makeCurrent();
    glGenerateMipmap(target);
    if (WebGLTexture* texture = ImageCache::boundTexture(target)) {
        texture->defineMipmaps();
        reportStorage(*texture, texture->storageBytes());
    }
}

void WebGLContext::texParameterf(GLenum target, GLenum pname, float param) {
    makeCurrent();
    glTexParameterf(target, pname, param);
}

void WebGLContext::texParameteri(GLenum target, GLenum pname, int32_t param) {
    makeCurrent();
    glTexParameteri(target, pname, param);
}

// =============================================================================================
// Extensions

ExtensionSupport& WebGLContext::getExtensionSupport() {
    makeCurrent();
    if (!extensionSupport) {
        const GLubyte* text = glContext ? glGetString(GL_EXTENSIONS) : nullptr;
        extensionSupport =
            std::make_unique<ExtensionSupport>(reinterpret_cast<const char*>(text));
    }
    return *extensionSupport;
}

const std::vector<std::string>& WebGLContext::getSupportedExtensions() {
    return getExtensionSupport().supportedList();
}

ScriptValue WebGLContext::getExtension(const std::string& name) {
    WebGLExtension* extension = nullptr;
    switch (getExtensionSupport().lookupId(name)) {
    case kExtOESStandardDerivatives:
        extension = new OES_standard_derivatives();
        break;
    case kExtOESTextureFloat:
        extension = new OES_texture_float();
        break;
    case kExtCompressedTextureETC1:
        extension = new WebGLCompressedTextureETC1();
        break;
    case kExtCompressedTexturePVRTC:
        extension = new WebGLCompressedTexturePVRTC();
        for (uint32_t format : kPVRTCFormats)
            addCompressedTextureFormat(format);
        break;
    default:
        VELMO_LOGW("gl.getExtension(%s) not implemented!", name.c_str());
        return ScriptValue::null();
    }
    return ScriptValue::fromObject(extension, true);
}

void WebGLContext::addCompressedTextureFormat(uint32_t format) {
    makeCurrent();
    for (uint32_t known : compressedFormats) {
        if (known == format)
            return;
    }
    compressedFormats.push_back(format);
}

}  // namespace velmo
