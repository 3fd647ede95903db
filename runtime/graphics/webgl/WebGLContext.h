#pragma once
// WebGLContext: the native side of the script class WebGLRenderingContext. It carries out the
// WebGL 1.0 calls on OpenGL ES 2.0, one operation per WebGL function, named as the function.
// Callers are the script bindings, the glbatch executor and the display-list renderer (which
// makes a context of its own, without a canvas).
//
// GL context. A context draws either straight into the window GL context (sharing its
// framebuffer and state record with everything else drawn there) or into a child GL context of
// its own whose colour texture the window presents through its drawing buffer. The main canvas's
// context, and the first context attached while the window has no owner (outside mini-games),
// take the window; any other gets a child. A canvas that is not the main canvas attaches its GL
// context at its first operation. The choice is made once.
//
// Every operation first makes the context current (creating its GL context on first use), then
// issues its GL calls, the state-changing ones through the GL state shadow. Validation failures
// are logged, as "WebGL.%s: Error(%s): %s", and the GL call is skipped; only the draw checks
// below also keep their error for getError, which otherwise reports GL's own. Objects given as
// none make no GL call; queries given none answer empty.
// Pixel copies (uploads from script data, read-back into script arrays) check the whole extent
// that GL will touch, the pack or unpack row alignment included, before GL sees the pointer.
// Storage (a buffer's, a texture image's, a renderbuffer's) past what one call may allocate
// (AllocationBudget.h) is refused before GL sees the call, its GL_OUT_OF_MEMORY kept for getError
// as a draw check's error is.
//
// Draws. A script's offset never reaches GL as a client memory pointer, and no draw reads past
// the end of a buffer: as WebGL 1.0 does, the context refuses a vertexAttribPointer with an
// offset but no array buffer, a draw with an enabled attribute that reads no buffer (none bound
// when its pointer was set, or deleted since), an element draw without an element array buffer,
// and a draw whose vertices or indices lie past the end of their buffers (OpenGL ES 2.0 leaves
// those undefined). A refused call is logged as above and its GL error kept for getError, which
// answers it before GL's own. To check without GL, the context keeps what a draw reads: the
// program in use and the attribute locations it reads, the element array buffer with a copy of
// its indices (the largest index of each drawn range kept, WebGLVertexState.cpp), and each
// attribute's buffer and layout. The window's GL context is shared with other users; when one
// of them changed that state in GL (the record's epoch tells), a draw first puts its own back.
//
// Main thread only, inside the runtime's GL context scope.

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/RenderContext.h"
#include "runtime/graphics/webgl/WebGLExtensions.h"
#include "runtime/graphics/webgl/WebGLObjects.h"
#include "runtime/script/ScriptClass.h"
#include "runtime/script/ScriptValue.h"
#include "runtime/script/TypedArray.h"

namespace velmo {

class GLContext;
class NativeTexture;

// WebGL 1.0 names that OpenGL ES 2.0 lacks.
inline constexpr GLenum kUnpackFlipYWebGL = 0x9240;
inline constexpr GLenum kUnpackPremultiplyAlphaWebGL = 0x9241;
inline constexpr GLenum kUnpackColorspaceConversionWebGL = 0x9243;
inline constexpr GLenum kDepthStencilWebGL = 0x84F9;
inline constexpr GLenum kHalfFloatOES = 0x8D61;

class WebGLContext : public ScriptClass<WebGLContext, RenderContext> {
    VELMO_NATIVE_CLASS(WebGLContext, RenderContext)

    // Context attribute bits.
    static constexpr uint32_t kAlpha = 1, kAntialias = 2, kDepth = 4, kStencil = 8;

    // The main canvas's context takes the window GL context at once; another canvas's context
    // attaches one at its first operation; a context without a canvas takes one at once.
    WebGLContext(HTMLCanvasElement* canvas, uint32_t attributes);
    ~WebGLContext() override;

    static JSClassRef scriptClass();

    // ---- RenderContext ------------------------------------------------------------------------
    // The drawing buffer takes the size asked, or a smaller one (WebGL 1.0 allows it; the
    // drawingBufferWidth and drawingBufferHeight scripts read tell): each side at most the max
    // texture size, with the "CanvasResize" warning, and then, keeping its proportions, no more
    // than one call may allocate (AllocationBudget.h), with a warning. A child GL context gets its
    // colour storage and stencil buffer anew at a new size.
    void resize(int32_t width, int32_t height) override;
    std::string toDataURL() override;
    void makeCurrent() override;
    void copyToTexture(GLuint texture, GLenum target, GLint level, GLenum internalFormat,
                       bool flipY, bool premultiplied) override;
    void copyToSubTexture(GLuint texture, GLenum target, GLint level, GLint xoffset,
                          GLint yoffset, bool premultiplied) override;
    ObjectRef<WebGLTexture> getTexture() override;
    // The drawing buffer's size.
    bool pictureSize(uint32_t& w, uint32_t& h) const override {
        w = width;
        h = height;
        return true;
    }
    // As the main canvas's context: draws into the window (drawToDrawingBuffer).
    void prepareFrame() override { drawToDrawingBuffer(); }

    virtual int32_t getVersion() const { return 1; }
    // Attaches `glContext` (null: the window's, or a new child of it, as chosen above).
    virtual void createGLContext(GLContext* given);

    // Sizing through the canvas when there is one (which resizes this context), else directly.
    void setCanvasWidth(int32_t width);
    void setCanvasHeight(int32_t height);
    // Presents this context's picture in the window: attaches the window directly when it has
    // no owner; otherwise makes this context the owner whose colour texture it presents.
    void drawToDrawingBuffer();

    // ---- State --------------------------------------------------------------------------------
    void activeTexture(GLenum texture);
    void blendColor(float r, float g, float b, float a);
    void blendEquation(GLenum mode);
    void blendEquationSeparate(GLenum modeRGB, GLenum modeAlpha);
    void blendFunc(GLenum sfactor, GLenum dfactor);
    void blendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha);
    void clearColor(float r, float g, float b, float a);
    void clearDepth(float depth);
    void clearStencil(int32_t s);
    void colorMask(bool r, bool g, bool b, bool a);
    void cullFace(GLenum mode);
    void depthFunc(GLenum func);
    void depthMask(bool flag);
    void depthRange(float zNear, float zFar);
    void disable(GLenum cap);
    void enable(GLenum cap);
    void frontFace(GLenum mode);
    void hint(GLenum target, GLenum mode);
    void lineWidth(float width);
    void pixelStorei(GLenum pname, int32_t param);
    void polygonOffset(float factor, float units);
    void sampleCoverage(float value, bool invert);
    void scissor(int32_t x, int32_t y, int32_t width, int32_t height);
    void stencilFunc(GLenum func, int32_t ref, uint32_t mask);
    void stencilFuncSeparate(GLenum face, GLenum func, int32_t ref, uint32_t mask);
    void stencilMask(uint32_t mask);
    void stencilMaskSeparate(GLenum face, uint32_t mask);
    void stencilOp(GLenum fail, GLenum zfail, GLenum zpass);
    void stencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass);
    void viewport(int32_t x, int32_t y, int32_t width, int32_t height);

    // ---- Objects ------------------------------------------------------------------------------
    ObjectRef<WebGLBuffer> createBuffer();
    ObjectRef<WebGLFramebuffer> createFramebuffer();
    ObjectRef<WebGLProgram> createProgram();
    ObjectRef<WebGLRenderbuffer> createRenderbuffer();
    ObjectRef<WebGLShader> createShader(GLenum type);
    ObjectRef<WebGLTexture> createTexture();
    void deleteBuffer(WebGLBuffer* buffer);
    void deleteFramebuffer(WebGLFramebuffer* framebuffer);
    void deleteProgram(WebGLProgram* program);
    void deleteRenderbuffer(WebGLRenderbuffer* renderbuffer);
    void deleteShader(WebGLShader* shader);
    void deleteTexture(WebGLTexture* texture);

    void bindBuffer(GLenum target, WebGLBuffer* buffer);
    void bindFramebuffer(GLenum target, WebGLFramebuffer* framebuffer);
    void bindRenderbuffer(GLenum target, WebGLRenderbuffer* renderbuffer);
    void bindTexture(GLenum target, WebGLTexture* texture);

    // A number gives storage of that many bytes; a typed array its bytes; anything else nothing.
    void bufferData(GLenum target, const ScriptValue& value, GLenum usage);
    void bufferDataRaw(GLenum target, int64_t size, const void* data, GLenum usage);
    void bufferSubData(GLenum target, int64_t offset, int64_t size, const void* data);

    GLenum checkFramebufferStatus(GLenum target);
    void framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget,
                                 WebGLRenderbuffer* renderbuffer);
    // The display-list renderer's form, with a GL renderbuffer name.
    void framebufferRenderbufferName(GLenum target, GLenum attachment, GLuint renderbuffer);
    void framebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget,
                              WebGLTexture* texture, int32_t level);
    void renderbufferStorage(GLenum target, GLenum internalformat, int32_t width, int32_t height);

    // ---- Shaders and programs -----------------------------------------------------------------
    void attachShader(WebGLProgram* program, WebGLShader* shader);
    void detachShader(WebGLProgram* program, WebGLShader* shader);
    void bindAttribLocation(WebGLProgram* program, uint32_t index, const std::string& name);
    void compileShader(WebGLShader* shader);
    void linkProgram(WebGLProgram* program);
    void shaderSource(WebGLShader* shader, const std::string& source);
    void useProgram(WebGLProgram* program);
    void validateProgram(WebGLProgram* program);

    // ---- Uniforms and attributes (locations as GL gives them) ----------------------------------
    void uniform1f(int32_t location, float x);
    void uniform2f(int32_t location, float x, float y);
    void uniform3f(int32_t location, float x, float y, float z);
    void uniform4f(int32_t location, float x, float y, float z, float w);
    void uniform1i(int32_t location, int32_t x);
    void uniform2i(int32_t location, int32_t x, int32_t y);
    void uniform3i(int32_t location, int32_t x, int32_t y, int32_t z);
    void uniform4i(int32_t location, int32_t x, int32_t y, int32_t z, int32_t w);
    // `count` is the number of elements in `data`; GL receives the number of whole items.
    void uniform1fv(int32_t location, const float* data, uint32_t count);
    void uniform2fv(int32_t location, const float* data, uint32_t count);
    void uniform3fv(int32_t location, const float* data, uint32_t count);
    void uniform4fv(int32_t location, const float* data, uint32_t count);
    void uniform1iv(int32_t location, const int32_t* data, uint32_t count);
    void uniform2iv(int32_t location, const int32_t* data, uint32_t count);
    void uniform3iv(int32_t location, const int32_t* data, uint32_t count);
    void uniform4iv(int32_t location, const int32_t* data, uint32_t count);
    void uniformMatrix2fv(int32_t location, bool transpose, const float* data, uint32_t count);
    void uniformMatrix3fv(int32_t location, bool transpose, const float* data, uint32_t count);
    void uniformMatrix4fv(int32_t location, bool transpose, const float* data, uint32_t count);
    void vertexAttrib1f(uint32_t index, float x);
    void vertexAttrib2f(uint32_t index, float x, float y);
    void vertexAttrib3f(uint32_t index, float x, float y, float z);
    void vertexAttrib4f(uint32_t index, float x, float y, float z, float w);
    // Nothing when `count` is below the vector's size.
    void vertexAttrib1fv(uint32_t index, const float* data, uint32_t count);
    void vertexAttrib2fv(uint32_t index, const float* data, uint32_t count);
    void vertexAttrib3fv(uint32_t index, const float* data, uint32_t count);
    void vertexAttrib4fv(uint32_t index, const float* data, uint32_t count);
    void vertexAttribPointer(uint32_t index, int32_t size, GLenum type, bool normalized,
                             int32_t stride, int64_t offset);
    void enableVertexAttribArray(uint32_t index);
    void disableVertexAttribArray(uint32_t index);

    // ---- Drawing ------------------------------------------------------------------------------
    void clear(uint32_t mask);
    void drawArrays(GLenum mode, int32_t first, int32_t count);
    void drawElements(GLenum mode, int32_t count, GLenum type, int64_t offset);
    void finish();
    void flush();
    void generateMipmap(GLenum target);
    void texParameterf(GLenum target, GLenum pname, float param);
    void texParameteri(GLenum target, GLenum pname, int32_t param);

    // ---- Queries ------------------------------------------------------------------------------
    bool getActiveAttrib(WebGLProgram* program, uint32_t index, ActiveInfo& info);
    bool getActiveUniform(WebGLProgram* program, uint32_t index, ActiveInfo& info);
    int32_t getAttribLocation(WebGLProgram* program, const std::string& name);
    int32_t getBufferParameter(GLenum target, GLenum pname);
    uint32_t getContextAttributes() const { return attributes; }
    // The error of the earliest refused call not yet answered, else GL's own.
    GLenum getError();
    ScriptValue getParameter(GLenum pname);
    std::string getProgramInfoLog(WebGLProgram* program);
    int32_t getProgramParameter(WebGLProgram* program, GLenum pname);
    int32_t getRenderbufferParameter(GLenum target, GLenum pname);
    std::string getShaderInfoLog(WebGLShader* shader);
    int32_t getShaderParameter(WebGLShader* shader, GLenum pname);
    struct PrecisionFormat {
        int32_t rangeMin = 0, rangeMax = 0, precision = 0;
    };
    PrecisionFormat getShaderPrecisionFormat(GLenum shadertype, GLenum precisiontype);
    int32_t getTexParameter(GLenum target, GLenum pname);
    // The GL location plus 1 (so that location 0 is a true value), or null.
    ScriptValue getUniformLocation(WebGLProgram* program, const std::string& name);
    int32_t getUniformLocationRaw(WebGLProgram* program, const std::string& name);
    int64_t getVertexAttribOffset(uint32_t index, GLenum pname);
    bool isBuffer(WebGLBuffer* buffer);
    bool isEnabled(GLenum cap);
    bool isFramebuffer(WebGLFramebuffer* framebuffer);
    bool isProgram(WebGLProgram* program);
    bool isRenderbuffer(WebGLRenderbuffer* renderbuffer);
    bool isShader(WebGLShader* shader);
    bool isTexture(WebGLTexture* texture);

    // ---- Extensions ---------------------------------------------------------------------------
    ExtensionSupport& getExtensionSupport();
    // Replaces what the context learned from its driver (a device that must hide an extension,
    // or a test that offers one).
    void setExtensionSupport(std::unique_ptr<ExtensionSupport> support) {
        extensionSupport = std::move(support);
    }
    const std::vector<std::string>& getSupportedExtensions();
    // A new extension object (one reference, held by the value) or null with the warning
    // "gl.getExtension(%s) not implemented!".
    ScriptValue getExtension(const std::string& name);
    void addCompressedTextureFormat(uint32_t format);
    const std::vector<uint32_t>& compressedTextureFormats() const { return compressedFormats; }

    // ---- Pixels -------------------------------------------------------------------------------
    void texImage2D(GLenum target, int32_t level, GLenum internalformat, int32_t width,
                    int32_t height, int32_t border, GLenum format, GLenum type, const void* data,
                    uint64_t byteLength);
    // Uploads `pixels` (null: undefined contents) once the size passes acceptsTextureRegion.
    void texImage2DSized(GLenum target, int32_t level, GLenum internalformat, int32_t width,
                         int32_t height, int32_t border, GLenum format, GLenum type,
                         const void* pixels);
    // A loaded image goes to the image cache, which uploads it into the bound texture; no image,
    // or one not loaded, gives a 1 × 1 transparent placeholder of format and type (of any width:
    // zeros enough for a pixel of four floats).
    void texImage2DFromImage(GLenum target, int32_t level, GLenum internalformat, GLenum format,
                             GLenum type, NativeTexture* image);
    void texImage2DFromCanvas(GLenum target, int32_t level, GLenum internalformat, GLenum format,
                              GLenum type, HTMLCanvasElement* canvas);
    void texSubImage2D(GLenum target, int32_t level, int32_t xoffset, int32_t yoffset,
                       int32_t width, int32_t height, GLenum format, GLenum type,
                       const void* data, uint64_t byteLength);
    // The image decoded to format and type (unpack flags applied) at the offsets; no image
    // gives the "no image data" error, an image that does not decode nothing.
    void texSubImage2DFromImage(GLenum target, int32_t level, int32_t xoffset, int32_t yoffset,
                                GLenum format, GLenum type, NativeTexture* image);
    void texSubImage2DFromCanvas(GLenum target, int32_t level, int32_t xoffset, int32_t yoffset,
                                 GLenum format, GLenum type, HTMLCanvasElement* canvas);
    void compressedTexImage2D(GLenum target, int32_t level, GLenum internalformat, int32_t width,
                              int32_t height, int32_t border, uint64_t byteLength,
                              const void* data);
    void compressedTexSubImage2D(GLenum target, int32_t level, int32_t xoffset, int32_t yoffset,
                                 int32_t width, int32_t height, GLenum format,
                                 uint64_t byteLength, const void* data);
    void copyTexImage2D(GLenum target, int32_t level, GLenum internalformat, int32_t x, int32_t y,
                        int32_t width, int32_t height, int32_t border);
    void copyTexSubImage2D(GLenum target, int32_t level, int32_t xoffset, int32_t yoffset,
                           int32_t x, int32_t y, int32_t width, int32_t height);
    // The script's readPixels: the view's kind must match the type and its bytes cover the
    // rectangle at the pack alignment.
    void readPixelsToView(int32_t x, int32_t y, int32_t width, int32_t height, GLenum format,
                          GLenum type, const TypedArrayView& view);
    // The native form: `kind` is the destination's element size (never 5), `byteLength` its size.
    void readPixels(int32_t x, int32_t y, int32_t width, int32_t height, GLenum format,
                    GLenum type, void* destination, uint32_t kind, uint64_t byteLength);
    std::string toTempFilePathSync(int32_t x, int32_t y, int32_t width, int32_t height,
                                   int32_t destWidth, int32_t destHeight, bool isJpeg,
                                   float quality);

    // ---- Fields read by the executor, the renderer and tests ----------------------------------
    GLContext* getGLContext() const { return glContext; }
    bool drawsIntoWindow() const;
    int32_t getWidth() const { return int32_t(width); }
    int32_t getHeight() const { return int32_t(height); }
    int32_t getMaxTextureSize() const { return maxTextureSize; }
    // A device with a lower limit than its driver reports (and tests) lower it here.
    void setMaxTextureSize(int32_t size) { maxTextureSize = size; }
    // The texture units the context reports and allows: fragment, combined, vertex.
    struct TextureUnits {
        int32_t fragment = 0, combined = 0, vertex = 0;
    };
    const TextureUnits& getTextureUnits() const { return textureUnits; }
    bool getFlipY() const { return flipY; }
    bool getPremultiplyAlpha() const { return premultiplyAlpha; }
    WebGLTexture* getColorTexture() const { return colorTexture.get(); }
    WebGLProgram* getCurrentProgram() const { return currentProgram.get(); }
    WebGLBuffer* getArrayBuffer() const { return arrayBuffer.get(); }
    WebGLBuffer* getElementArrayBuffer() const { return elementArrayBuffer.get(); }
    WebGLFramebuffer* getFramebuffer() const { return framebuffer.get(); }
    WebGLRenderbuffer* getRenderbuffer() const { return renderbuffer.get(); }

private:
    // ---- Draw checks (WebGLVertexState.cpp) ---------------------------------------------------
    // An attribute as this context set it.
    struct VertexAttribBinding {
        ObjectRef<WebGLBuffer> buffer;  // none: the attribute reads no buffer
        int32_t size = 4;
        GLenum type = GL_FLOAT;
        bool normalized = false;
        int32_t stride = 0;
        int64_t offset = 0;
        bool enabled = false;
    };
    // Logs the refusal ("WebGL.%s: Error(%s): %s") and keeps `error` for getError unless an
    // earlier one is kept.
    void refuse(const char* operation, GLenum error, const char* text);
    // Whether a texture region may go to GL: a level GL can have, no negative side or offset, and
    // offset plus side (in 64-bit arithmetic) within the largest texture at that level. Otherwise
    // refused with GL_INVALID_VALUE before any GL call: Mesa aborts on a side of 2^25 and its
    // copy overflows for offsets near 2^31. Every upload and copy, direct or batched, passes
    // here; the region against the texture's actual level size is GL's own check.
    bool acceptsTextureRegion(const char* operation, int32_t level, int64_t xoffset, int64_t yoffset,
                              int64_t width, int64_t height);
    // Whether one call may have GL allocate `bytes` (AllocationBudget.h); past the budget the call
    // is refused with GL_OUT_OF_MEMORY before GL sees it, and the object keeps what it had.
    bool acceptsStorage(const char* operation, uint64_t bytes);
    // Whether a copy from the bound framebuffer may write the texture image at (target, level) of
    // the bound texture: not when that image is the framebuffer's colour attachment, a feedback
    // loop WebGL refuses with GL_INVALID_OPERATION (GL ES leaves it undefined, and the software
    // driver copies the image over itself).
    bool acceptsCopyInto(const char* operation, GLenum target, int32_t level);
    // Sizes the attribute table from the GL context's record (at most 64 attributes).
    void initVertexState();
    // The buffer bound through this context to `target` (GL_ARRAY_BUFFER or
    // GL_ELEMENT_ARRAY_BUFFER) for a data call, GL's binding made to match; null, refused, for
    // another target or none bound.
    WebGLBuffer* bufferForData(const char* operation, GLenum target);
    // Gives `buffer` new storage of `size` bytes from `data` (null: zeros) and learns whether GL
    // took it.
    void storeBufferData(WebGLBuffer* buffer, GLenum target, int64_t size, const void* data,
                         GLenum usage);
    // After glLinkProgram: the program's link status and attribute locations.
    void noteLink(WebGLProgram* program);
    // True when a draw reading vertices [0, vertexCount) may go to GL (0: reads none); refuses
    // it otherwise. Puts this context's vertex state back into GL first when another user of
    // the GL context changed it.
    bool checkDraw(const char* operation, int64_t vertexCount);
    void restoreVertexState(GLStateShadow& record);

    void attachColorStorage();
    void markContent();
    // Before new pixels go into the window's own framebuffer: the clear the window holds back
    // after a present (GLContext::applyPendingClear).
    //
    // Reads of the window's framebuffer while that clear waits see it made: the window still
    // shows the last picture, but a drawing buffer that is not preserved reads back as cleared
    // once presented, as a browser's does (and as the window read when it was cleared at once).
    bool readsHeldBackClear() const;
    // glReadPixels of a checked rectangle into `destination`, or zeros when readsHeldBackClear().
    void readFramebuffer(int32_t x, int32_t y, int32_t width, int32_t height, GLenum format, GLenum type,
                         uint64_t bytesPerPixel, void* destination);
    // Framebuffer source rectangles. Scripts give any integers; a driver sums them in 32 bits
    // (Mesa wrote past its buffers for a read at x = 2^31 − 1). So every read and copy clips the
    // rectangle to the bound framebuffer in 64-bit arithmetic first, and pixels outside read as
    // zero, as WebGL defines them. The clip holds the part inside; `whole` says it is all of it.
    struct SourceClip {
        int64_t x = 0, y = 0, width = 0, height = 0;
        bool whole = false;
    };
    SourceClip clipSource(int32_t x, int32_t y, int32_t width, int32_t height);
    // The bound framebuffer's colour image size: a renderbuffer's as GL answers it, a texture
    // image's as the runtime defined it. False when neither tells (then reads clip to the
    // largest framebuffer GL can have and rely on GL leaving the rest unwritten).
    bool boundFramebufferSize(int64_t& width, int64_t& height);
    // glReadPixels of the rectangle's part inside the framebuffer, the rest of each row zeros.
    void readClipped(int32_t x, int32_t y, int32_t width, int32_t height, GLenum format,
                     GLenum type, uint64_t bytesPerPixel, void* destination);
    // Zeros (in strips of rows) over a region of the image of the bound texture at
    // (target, level), of the format and type given.
    void zeroTextureRegion(GLenum target, int32_t level, int32_t xoffset, int32_t yoffset,
                           int32_t width, int32_t height, GLenum format, GLenum type);
    // Records the image a definition gave the texture bound to `target` (a face for cube maps)
    // and tells the collector what storage it added: its bytes from the format and type, or for a
    // compressed image (format and type 0) its data's.
    void defineBoundImage(GLenum target, int32_t level, int32_t width, int32_t height,
                          GLenum format, GLenum type, uint64_t compressedBytes = 0);
    // Tells the collector the storage `object` holds beyond what it was told of it before.
    void reportStorage(WebGLObject& object, uint64_t held);
    void clearWindowBeforeDrawing();
    // The drawing buffer's size from the size asked, as resize says.
    void sizeDrawingBuffer();
    // Maps a box in canvas pixels to window pixels when drawing into the window's own
    // framebuffer; false (box unchanged) otherwise.
    bool mapToWindow(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;
    // Reads of the window's own framebuffer that take the window's pixels as they are (readPixels,
    // a copy of the picture) count them from the canvas's box, not from the window's corner: the
    // box hangs from the window's top, so its bottom-left corner is rarely the window's. Moves
    // (x, y) by the box's corner then; false (unchanged) for any other framebuffer. Saturates.
    bool offsetToWindow(int32_t& x, int32_t& y) const;
    // Reads width × height RGBA pixels from (x, y) of the bound framebuffer at pack alignment 4.
    std::vector<uint8_t> readRGBA(int32_t x, int32_t y, int32_t width, int32_t height);
    // The window path honours `flipY`; a child's copy is GL's copy of its framebuffer.
    void copyPicture(GLuint texture, GLenum target, bool sub, GLint level, GLenum internalFormat,
                     GLint xoffset, GLint yoffset, bool flipY);
    void uniformFloats(int which, int32_t location, const float* data, uint32_t count);
    void uniformInts(int which, int32_t location, const int32_t* data, uint32_t count);

    std::unique_ptr<ExtensionSupport> extensionSupport;
    int32_t maxTextureSize = 0;
    TextureUnits textureUnits;
    bool premultiplyAlpha = false;
    ObjectRef<WebGLProgram> currentProgram;
    ObjectRef<WebGLBuffer> arrayBuffer;
    ObjectRef<WebGLBuffer> elementArrayBuffer;
    ObjectRef<WebGLRenderbuffer> renderbuffer;
    ObjectRef<WebGLFramebuffer> framebuffer;
    GLContext* glContext = nullptr;
    bool ownsGLContext = false;
    uint32_t attributes;
    GLuint defaultFramebuffer = 0;
    bool flipY = false;
    // The drawing buffer's size, and the size the canvas asked for.
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t askedWidth = 1;
    uint32_t askedHeight = 1;
    ObjectRef<WebGLTexture> colorTexture;
    std::vector<uint32_t> compressedFormats;

    // What draws are checked against (see the top of this file).
    std::vector<VertexAttribBinding> vertexAttribs;
    uint64_t enabledAttribs = 0;
    // The program GL draws with for this context, which stays in use when deleted; its GL name
    // as it was when put in use.
    ObjectRef<WebGLProgram> drawProgram;
    GLuint drawProgramName = 0;
    // The record's vertex-state epoch after this context's last change to it.
    uint32_t vertexEpoch = 0;
    GLenum keptError = GL_NO_ERROR;
};

// Logs a validation failure: "WebGL.<operation>: Error(<GL error name>): <text>" at ERROR.
void logWebGLError(const char* operation, const char* errorName, const char* text);

}  // namespace velmo
