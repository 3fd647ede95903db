// WebGLContext: creation, the GL context choice, sizing, state, objects, drawing, queries and
// extensions. Pixel transfers are in WebGLPixels.cpp.

#include "runtime/graphics/webgl/WebGLContext.h"

#include <algorithm>

#include "runtime/core/Logger.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/DrawingBuffer.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/webgl/ImageCache.h"

namespace velmo {

void logWebGLError(const char* operation, const char* errorName, const char* text) {
    VELMO_LOGE("WebGL.%s: Error(%s): %s", operation, errorName, text);
}

// =============================================================================================
// Creation and the GL context

WebGLContext::WebGLContext(HTMLCanvasElement* canvas, uint32_t attributes)
    : ScriptClass(canvas, kTypeWebGL), attributes(attributes) {
    if (canvas && canvas->isMain) {
        createGLContext(nullptr);
        resize(canvas->width, canvas->height);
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
        if (nativeContext->runtimeMode() == RuntimeMode::MiniGame || window->getAttached()) {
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
    defaultFramebuffer = glContext->getFramebuffer();
    premultiplyAlpha = false;
    viewportRect = scissorRect = {0, 0, ScreenMetrics::getSurfaceWidth(),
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
    if (uint32_t(newWidth) == width && uint32_t(newHeight) == height)
        return;
    if (!glContext) {
        width = uint32_t(newWidth);
        height = uint32_t(newHeight);
        return;
    }
    int32_t limit = maxTextureSize;
    if (newWidth > limit || newHeight > limit) {
        VELMO_LOGW("CanvasResize(%d, %d) exceeds the limitted size(%d) of this device.", newWidth,
                   newHeight, limit);
        newWidth = std::min(newWidth, limit);
        newHeight = std::min(newHeight, limit);
    }
    width = uint32_t(newWidth);
    height = uint32_t(newHeight);
    if (!ownsGLContext)
        return;
    glContext->makeCurrent();
    glContext->setBufferSize(width, height);
    attachColorStorage();
    glContext->resizeStencilBuffer(newWidth, newHeight);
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
    window->setPresentTexture(colorTexture->name(), false);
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

bool WebGLContext::mapToWindow(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const {
    if (!drawsIntoWindow() || glContext->getStateShadow()->framebuffer != defaultFramebuffer)
        return false;
    float sx = ScreenMetrics::getScaleX(), sy = ScreenMetrics::getScaleY();
    x = truncateToInt(sx * float(x) + ScreenMetrics::getOffsetX());
    y = truncateToInt(sy * float(y) + ScreenMetrics::getOffsetY());
    w = truncateToInt(sx * float(w));
    h = truncateToInt(sy * float(h));
    return true;
}

// =============================================================================================
// State

void WebGLContext::activeTexture(GLenum texture) {
    makeCurrent();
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
    glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
}

// =============================================================================================
// Shaders and programs

void WebGLContext::attachShader(WebGLProgram* program, WebGLShader* shader) {
    makeCurrent();
    if (!program || !program->attach(shader))
        VELMO_LOGE("%s attachShader error", "attachShader");
    if (program && shader)
        glAttachShader(program->name(), shader->name());
}

void WebGLContext::detachShader(WebGLProgram* program, WebGLShader* shader) {
    makeCurrent();
    if (!program || !program->detach(shader))
        VELMO_LOGE("%s detachShader error", "detachShader");
    if (program && shader)
        glDetachShader(program->name(), shader->name());
}

void WebGLContext::bindAttribLocation(WebGLProgram* program, uint32_t index,
                                      const std::string& name) {
    makeCurrent();
    if (program)
        glBindAttribLocation(program->name(), index, name.c_str());
}

void WebGLContext::compileShader(WebGLShader* shader) {
    makeCurrent();
    if (shader)
        glCompileShader(shader->name());
}

void WebGLContext::shaderSource(WebGLShader* shader, const std::string& source) {
    makeCurrent();
    if (!shader)
        return;
    const char* text = source.data();
    GLint length = GLint(source.size());
    glShaderSource(shader->name(), 1, &text, &length);
}

void WebGLContext::validateProgram(WebGLProgram* program) {
    makeCurrent();
    if (program)
        glValidateProgram(program->name());
}

// =============================================================================================
// Uniforms and attributes

void WebGLContext::uniform1f(int32_t location, float x) {
    makeCurrent();
    glUniform1f(location, x);
}
void WebGLContext::uniform2f(int32_t location, float x, float y) {
    makeCurrent();
    glUniform2f(location, x, y);
}
void WebGLContext::uniform3f(int32_t location, float x, float y, float z) {
    makeCurrent();
    glUniform3f(location, x, y, z);
}
void WebGLContext::uniform4f(int32_t location, float x, float y, float z, float w) {
    makeCurrent();
    glUniform4f(location, x, y, z, w);
}
void WebGLContext::uniform1i(int32_t location, int32_t x) {
    makeCurrent();
    glUniform1i(location, x);
}
void WebGLContext::uniform2i(int32_t location, int32_t x, int32_t y) {
    makeCurrent();
    glUniform2i(location, x, y);
}
void WebGLContext::uniform3i(int32_t location, int32_t x, int32_t y, int32_t z) {
    makeCurrent();
    glUniform3i(location, x, y, z);
}
void WebGLContext::uniform4i(int32_t location, int32_t x, int32_t y, int32_t z, int32_t w) {
    makeCurrent();
    glUniform4i(location, x, y, z, w);
}

// `which` is the item size: 1 to 4 for the vectors, 4, 9 and 16 for the matrices.
void WebGLContext::uniformFloats(int which, int32_t location, const float* data, uint32_t count) {
    makeCurrent();
    GLsizei items = GLsizei(count / uint32_t(which));
    switch (which) {
    case 1: glUniform1fv(location, items, data); break;
    case 2: glUniform2fv(location, items, data); break;
    case 3: glUniform3fv(location, items, data); break;
    default: glUniform4fv(location, items, data); break;
    }
}

void WebGLContext::uniformInts(int which, int32_t location, const int32_t* data, uint32_t count) {
    makeCurrent();
    GLsizei items = GLsizei(count / uint32_t(which));
    switch (which) {
    case 1: glUniform1iv(location, items, data); break;
    case 2: glUniform2iv(location, items, data); break;
    case 3: glUniform3iv(location, items, data); break;
    default: glUniform4iv(location, items, data); break;
    }
}

void WebGLContext::uniform1fv(int32_t l, const float* d, uint32_t n) { uniformFloats(1, l, d, n); }
void WebGLContext::uniform2fv(int32_t l, const float* d, uint32_t n) { uniformFloats(2, l, d, n); }
void WebGLContext::uniform3fv(int32_t l, const float* d, uint32_t n) { uniformFloats(3, l, d, n); }
void WebGLContext::uniform4fv(int32_t l, const float* d, uint32_t n) { uniformFloats(4, l, d, n); }
void WebGLContext::uniform1iv(int32_t l, const int32_t* d, uint32_t n) { uniformInts(1, l, d, n); }
void WebGLContext::uniform2iv(int32_t l, const int32_t* d, uint32_t n) { uniformInts(2, l, d, n); }
void WebGLContext::uniform3iv(int32_t l, const int32_t* d, uint32_t n) { uniformInts(3, l, d, n); }
void WebGLContext::uniform4iv(int32_t l, const int32_t* d, uint32_t n) { uniformInts(4, l, d, n); }

void WebGLContext::uniformMatrix2fv(int32_t location, bool transpose, const float* data,
                                    uint32_t count) {
    makeCurrent();
    glUniformMatrix2fv(location, GLsizei(count / 4), transpose, data);
}
void WebGLContext::uniformMatrix3fv(int32_t location, bool transpose, const float* data,
                                    uint32_t count) {
    makeCurrent();
    glUniformMatrix3fv(location, GLsizei(count / 9), transpose, data);
}
void WebGLContext::uniformMatrix4fv(int32_t location, bool transpose, const float* data,
                                    uint32_t count) {
    makeCurrent();
    glUniformMatrix4fv(location, GLsizei(count / 16), transpose, data);
}

void WebGLContext::vertexAttrib1f(uint32_t index, float x) {
    makeCurrent();
    glVertexAttrib1f(index, x);
}
void WebGLContext::vertexAttrib2f(uint32_t index, float x, float y) {
    makeCurrent();
    glVertexAttrib2f(index, x, y);
}
void WebGLContext::vertexAttrib3f(uint32_t index, float x, float y, float z) {
    makeCurrent();
    glVertexAttrib3f(index, x, y, z);
}
void WebGLContext::vertexAttrib4f(uint32_t index, float x, float y, float z, float w) {
    makeCurrent();
    glVertexAttrib4f(index, x, y, z, w);
}
void WebGLContext::vertexAttrib1fv(uint32_t index, const float* data, uint32_t count) {
    makeCurrent();
    if (count >= 1)
        glVertexAttrib1fv(index, data);
}
void WebGLContext::vertexAttrib2fv(uint32_t index, const float* data, uint32_t count) {
    makeCurrent();
    if (count >= 2)
        glVertexAttrib2fv(index, data);
}
void WebGLContext::vertexAttrib3fv(uint32_t index, const float* data, uint32_t count) {
    makeCurrent();
    if (count >= 3)
        glVertexAttrib3fv(index, data);
}
void WebGLContext::vertexAttrib4fv(uint32_t index, const float* data, uint32_t count) {
    makeCurrent();
    if (count >= 4)
        glVertexAttrib4fv(index, data);
}

// =============================================================================================
// Drawing

void WebGLContext::clear(uint32_t mask) {
    makeCurrent();
    markContent();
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
// Queries

bool WebGLContext::getActiveAttrib(WebGLProgram* program, uint32_t index, ActiveInfo& info) {
    makeCurrent();
    return program && GLStateShadow::getActiveAttrib(program->name(), index, info);
}

bool WebGLContext::getActiveUniform(WebGLProgram* program, uint32_t index, ActiveInfo& info) {
    makeCurrent();
    return program && GLStateShadow::getActiveUniform(program->name(), index, info);
}

int32_t WebGLContext::getAttribLocation(WebGLProgram* program, const std::string& name) {
    makeCurrent();
    return program ? glGetAttribLocation(program->name(), name.c_str()) : -1;
}

int32_t WebGLContext::getBufferParameter(GLenum target, GLenum pname) {
    makeCurrent();
    GLint value = 0;
    glGetBufferParameteriv(target, pname, &value);
    return value;
}

std::string WebGLContext::getProgramInfoLog(WebGLProgram* program) {
    makeCurrent();
    return program ? GLStateShadow::getProgramInfoLog(program->name()) : std::string();
}

int32_t WebGLContext::getProgramParameter(WebGLProgram* program, GLenum pname) {
    makeCurrent();
    GLint value = -1;
    if (program)
        glGetProgramiv(program->name(), pname, &value);
    return value;
}

int32_t WebGLContext::getRenderbufferParameter(GLenum target, GLenum pname) {
    makeCurrent();
    GLint value = -1;
    switch (pname) {
    case GL_RENDERBUFFER_WIDTH:
    case GL_RENDERBUFFER_HEIGHT:
    case GL_RENDERBUFFER_INTERNAL_FORMAT:
    case GL_RENDERBUFFER_RED_SIZE:
    case GL_RENDERBUFFER_GREEN_SIZE:
    case GL_RENDERBUFFER_BLUE_SIZE:
    case GL_RENDERBUFFER_ALPHA_SIZE:
    case GL_RENDERBUFFER_DEPTH_SIZE:
    case GL_RENDERBUFFER_STENCIL_SIZE:
        glGetRenderbufferParameteriv(target, pname, &value);
        break;
    default:
        break;
    }
    return value;
}

std::string WebGLContext::getShaderInfoLog(WebGLShader* shader) {
    makeCurrent();
    return shader ? GLStateShadow::getShaderInfoLog(shader->name()) : std::string();
}

int32_t WebGLContext::getShaderParameter(WebGLShader* shader, GLenum pname) {
    makeCurrent();
    GLint value = -1;
    if (shader)
        glGetShaderiv(shader->name(), pname, &value);
    return value;
}

WebGLContext::PrecisionFormat WebGLContext::getShaderPrecisionFormat(GLenum shadertype,
                                                                     GLenum precisiontype) {
    makeCurrent();
    GLint range[2] = {0, 0};
    GLint precision = 0;
    glGetShaderPrecisionFormat(shadertype, precisiontype, range, &precision);
    return {range[0], range[1], precision};
}

int32_t WebGLContext::getTexParameter(GLenum target, GLenum pname) {
    makeCurrent();
    switch (pname) {
    case GL_TEXTURE_MAG_FILTER:
    case GL_TEXTURE_MIN_FILTER:
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T: {
        GLint value = 0;
        glGetTexParameteriv(target, pname, &value);
        return value;
    }
    default:
        return -1;
    }
}

ScriptValue WebGLContext::getUniformLocation(WebGLProgram* program, const std::string& name) {
    int32_t location = getUniformLocationRaw(program, name);
    if (location == -1)
        return ScriptValue::null();
    return ScriptValue::number(double(location) + 1);
}

int32_t WebGLContext::getUniformLocationRaw(WebGLProgram* program, const std::string& name) {
    makeCurrent();
    return program ? glGetUniformLocation(program->name(), name.c_str()) : -1;
}

int64_t WebGLContext::getVertexAttribOffset(uint32_t index, GLenum pname) {
    makeCurrent();
    void* pointer = nullptr;
    glGetVertexAttribPointerv(index, pname, &pointer);
    return int64_t(reinterpret_cast<intptr_t>(pointer));
}

bool WebGLContext::isBuffer(WebGLBuffer* buffer) {
    makeCurrent();
    return buffer && glIsBuffer(buffer->name());
}

bool WebGLContext::isEnabled(GLenum cap) {
    makeCurrent();
    return glIsEnabled(cap);
}

bool WebGLContext::isFramebuffer(WebGLFramebuffer* fb) {
    makeCurrent();
    return fb && glIsFramebuffer(fb->name());
}

bool WebGLContext::isProgram(WebGLProgram* program) {
    makeCurrent();
    return program && glIsProgram(program->name());
}

bool WebGLContext::isRenderbuffer(WebGLRenderbuffer* rb) {
    makeCurrent();
    return rb && glIsRenderbuffer(rb->name());
}

bool WebGLContext::isShader(WebGLShader* shader) {
    makeCurrent();
    return shader && glIsShader(shader->name());
}

bool WebGLContext::isTexture(WebGLTexture* texture) {
    makeCurrent();
    return texture && glIsTexture(texture->name());
}

// ---- getParameter ---------------------------------------------------------------------------

namespace {

template <class T, uint32_t Tag, size_t N>
ScriptValue arrayValue(const T (&values)[N]) {
    return ScriptValue::fromBuffer(Tag, values, sizeof(values));
}

ScriptValue stringParameter(GLenum pname, const char* format) {
    const GLubyte* text = glGetString(pname);
    if (!text)
        return ScriptValue::null();
    if (!format)
        return ScriptValue::fromCString(reinterpret_cast<const char*>(text));
    std::string s = std::string(format) + reinterpret_cast<const char*>(text) + ")";
    return ScriptValue::fromString(s);
}

ScriptValue objectValue(CoreObject* object) {
    return object ? ScriptValue::fromObject(object) : ScriptValue::null();
}

}  // namespace

ScriptValue WebGLContext::getParameter(GLenum pname) {
    makeCurrent();
    if (!glContext)
        return ScriptValue();
    const GLStateShadow& record = *glContext->getStateShadow();
    switch (pname) {
    case GL_VIEWPORT: {
        const GLStateShadow::Box& b = record.viewportBox;
        int32_t v[4] = {b.x, b.y, b.width, b.height};
        return arrayValue<int32_t, kScriptInt32Array>(v);
    }
    case GL_SCISSOR_BOX: {
        int32_t v[4] = {0, 0, 0, 0};
        glGetIntegerv(pname, v);
        return arrayValue<int32_t, kScriptInt32Array>(v);
    }
    case GL_MAX_VIEWPORT_DIMS: {
        int32_t v[2] = {0, 0};
        glGetIntegerv(pname, v);
        return arrayValue<int32_t, kScriptInt32Array>(v);
    }
    case GL_COLOR_CLEAR_VALUE:
    case GL_BLEND_COLOR: {
        float v[4] = {0, 0, 0, 0};
        glGetFloatv(pname, v);
        return arrayValue<float, kScriptFloat32Array>(v);
    }
    case GL_DEPTH_RANGE:
    case GL_ALIASED_POINT_SIZE_RANGE:
    case GL_ALIASED_LINE_WIDTH_RANGE: {
        float v[2] = {0, 0};
        glGetFloatv(pname, v);
        return arrayValue<float, kScriptFloat32Array>(v);
    }
    case GL_COLOR_WRITEMASK: {
        GLboolean v[4] = {0, 0, 0, 0};
        glGetBooleanv(pname, v);
        uint8_t bytes[4] = {v[0], v[1], v[2], v[3]};
        return arrayValue<uint8_t, kScriptUint8Array>(bytes);
    }
    case GL_COMPRESSED_TEXTURE_FORMATS: {
        GLint count = 0;
        glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
        if (count <= 0)
            return ScriptValue::fromBuffer(kScriptUint32Array, nullptr, 0);
        std::vector<GLint> formats(size_t(count), 0);
        glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
        return ScriptValue::fromBuffer(kScriptUint32Array, formats.data(),
                                       formats.size() * sizeof(GLint));
    }
    case GL_ARRAY_BUFFER_BINDING:
        return objectValue(arrayBuffer.get());
    case GL_ELEMENT_ARRAY_BUFFER_BINDING:
        return objectValue(elementArrayBuffer.get());
    case GL_CURRENT_PROGRAM:
        return objectValue(currentProgram.get());
    case GL_FRAMEBUFFER_BINDING:
        return objectValue(framebuffer.get());
    case GL_RENDERBUFFER_BINDING:
        return objectValue(renderbuffer.get());
    case GL_TEXTURE_BINDING_2D:
    case GL_TEXTURE_BINDING_CUBE_MAP: {
        if (!record.unitBindings || record.activeUnit >= record.textureUnitCount)
            return ScriptValue::null();
        int slot = pname == GL_TEXTURE_BINDING_2D ? 0 : 1;
        CountedGLTexture* held = record.unitBindings[record.activeUnit].objects[slot];
        return objectValue(held ? nativeCast<WebGLTexture>(held->textureNative()) : nullptr);
    }
    case GL_VERSION:
        return stringParameter(GL_VERSION, "WebGL 1.0 (");
    case GL_VENDOR:
    case GL_RENDERER:
    case GL_SHADING_LANGUAGE_VERSION:
        return stringParameter(pname, nullptr);
    case GL_MAX_TEXTURE_SIZE:
        return ScriptValue::number(maxTextureSize);
    case kUnpackFlipYWebGL:
        return ScriptValue::boolean(flipY);
    case kUnpackPremultiplyAlphaWebGL:
        return ScriptValue::boolean(premultiplyAlpha);
    case GL_BLEND:
    case GL_CULL_FACE:
    case GL_DEPTH_TEST:
    case GL_DEPTH_WRITEMASK:
    case GL_DITHER:
    case GL_POLYGON_OFFSET_FILL:
    case GL_SAMPLE_COVERAGE_INVERT:
    case GL_SCISSOR_TEST:
    case GL_STENCIL_TEST: {
        GLboolean value = GL_FALSE;
        glGetBooleanv(pname, &value);
        return ScriptValue::boolean(value != GL_FALSE);
    }
    case GL_ACTIVE_TEXTURE:
    case GL_BLEND_DST_ALPHA:
    case GL_BLEND_DST_RGB:
    case GL_BLEND_EQUATION_ALPHA:
    case GL_BLEND_EQUATION_RGB:
    case GL_BLEND_SRC_ALPHA:
    case GL_BLEND_SRC_RGB:
    case GL_CULL_FACE_MODE:
    case GL_DEPTH_FUNC:
    case GL_FRONT_FACE:
    case GL_GENERATE_MIPMAP_HINT:
    case GL_IMPLEMENTATION_COLOR_READ_FORMAT:
    case GL_IMPLEMENTATION_COLOR_READ_TYPE:
    case GL_STENCIL_BACK_FAIL:
    case GL_STENCIL_BACK_FUNC:
    case GL_STENCIL_BACK_PASS_DEPTH_FAIL:
    case GL_STENCIL_BACK_PASS_DEPTH_PASS:
    case GL_STENCIL_BACK_VALUE_MASK:
    case GL_STENCIL_BACK_WRITEMASK:
    case GL_STENCIL_FAIL:
    case GL_STENCIL_FUNC:
    case GL_STENCIL_PASS_DEPTH_FAIL:
    case GL_STENCIL_PASS_DEPTH_PASS:
    case GL_STENCIL_VALUE_MASK:
    case GL_STENCIL_WRITEMASK:
    case kUnpackColorspaceConversionWebGL: {
        GLint value = 0;
        // ES 2.0 has no colour-space conversion state: GL answers with an error and 0.
        glGetIntegerv(pname, &value);
        return ScriptValue::number(double(uint32_t(value)));
    }
    case GL_ALPHA_BITS:
    case GL_BLUE_BITS:
    case GL_DEPTH_BITS:
    case GL_GREEN_BITS:
    case GL_RED_BITS:
    case GL_STENCIL_BITS:
    case GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS:
    case GL_MAX_CUBE_MAP_TEXTURE_SIZE:
    case GL_MAX_FRAGMENT_UNIFORM_VECTORS:
    case GL_MAX_RENDERBUFFER_SIZE:
    case GL_MAX_TEXTURE_IMAGE_UNITS:
    case GL_MAX_VARYING_VECTORS:
    case GL_MAX_VERTEX_ATTRIBS:
    case GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS:
    case GL_MAX_VERTEX_UNIFORM_VECTORS:
    case GL_PACK_ALIGNMENT:
    case GL_UNPACK_ALIGNMENT:
    case GL_SAMPLE_BUFFERS:
    case GL_SAMPLES:
    case GL_STENCIL_BACK_REF:
    case GL_STENCIL_CLEAR_VALUE:
    case GL_STENCIL_REF:
    case GL_SUBPIXEL_BITS: {
        GLint value = 0;
        glGetIntegerv(pname, &value);
        return ScriptValue::number(value);
    }
    case GL_DEPTH_CLEAR_VALUE:
    case GL_LINE_WIDTH:
    case GL_POLYGON_OFFSET_FACTOR:
    case GL_POLYGON_OFFSET_UNITS:
    case GL_SAMPLE_COVERAGE_VALUE: {
        GLfloat value = 0;
        glGetFloatv(pname, &value);
        return ScriptValue::number(value);
    }
    default:
        return ScriptValue();
    }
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
