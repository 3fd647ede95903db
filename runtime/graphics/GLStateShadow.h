#pragma once
// The GL state shadow: a record of the bound GL state, kept per GLContext, that every
// state-changing GL call of the runtime goes through. WebGL, the 2D canvas, the vector path
// renderer, the image cache, the drawing buffer and the display-list renderer share GL contexts;
// the record lets them read a binding back without a GL query (WebGL answers the viewport and the
// texture bindings from it), counts draw calls for the FPS board, and lets a GLContext that shares
// its platform context with another put GL back into its own state when it becomes current
// ("restore by difference": only what differs is re-issued, except the bindings, the program,
// scissor, viewport and enabled vertex arrays, which are always set).
//
// One record at a time is current; every wrapper writes into it, whatever context the caller
// thinks it draws into. The wrappers check no GL error: a value GL rejects is recorded as passed.
// A texture unit or attribute index outside the record still reaches GL but is not recorded.
// Blend equations and colour, depth function, mask and range, line width, polygon offset, sample
// coverage and texture parameters are not part of the record. Main thread only; no locks.

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <memory>
#include <string>

namespace velmo {

class CoreObject;

class GLContext;

// A texture object a unit binding may keep alive: WebGL's texture record, which is counted like
// every script-visible native. The shadow holds one reference per binding it keeps.
class CountedGLTexture {
public:
    virtual void retainTexture() = 0;
    virtual void releaseTexture() = 0;  // may delete the object
    virtual GLuint textureName() const = 0;
    // The script-visible native this texture is, for a checked cast back; null when none.
    virtual CoreObject* textureNative() { return nullptr; }

protected:
    ~CountedGLTexture() = default;
};

// Name, type and size of an active attribute or uniform.
struct ActiveInfo {
    std::string name;
    GLenum type = 0;
    GLint size = 0;
};

class GLStateShadow {
public:
    // The four texture targets a unit binding records, in record order.
    static constexpr GLenum kTextureTargets[4] = {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP,
                                                  GL_TEXTURE_3D_OES, GL_TEXTURE_2D_ARRAY};
    // The nine capabilities, in record (and restore) order.
    static constexpr GLenum kCapabilities[9] = {
        GL_BLEND,    GL_CULL_FACE,   GL_DEPTH_TEST, GL_DITHER,      GL_POLYGON_OFFSET_FILL,
        GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST};

    struct VertexAttrib {
        uint8_t enabled = 0;
        GLint size = 4;
        GLenum type = GL_FLOAT;
        uint8_t normalized = 0;
        GLsizei stride = 0;
        const void* pointer = nullptr;  // buffer offset or client pointer
        // The array buffer bound when the pointer was set, which the attribute reads (0: the
        // pointer is client memory). Deleting the buffer makes it 0, as GL does.
        GLuint buffer = 0;
    };

    struct UnitBinding {
        GLuint names[4] = {0, 0, 0, 0};
        CountedGLTexture* objects[4] = {nullptr, nullptr, nullptr, nullptr};  // one reference each
    };

    // One face's stencil state; the record holds the front face, then the back.
    struct StencilFace {
        GLenum func = GL_ALWAYS;
        GLint ref = 0;
        GLuint valueMask = ~0u;
        GLuint writeMask = ~0u;
        GLenum fail = GL_KEEP;
        GLenum depthFail = GL_KEEP;
        GLenum depthPass = GL_KEEP;
    };
    static constexpr GLenum kFaces[2] = {GL_FRONT, GL_BACK};

    struct Box {
        GLint x = 0, y = 0, width = -1, height = -1;  // a negative size: not set yet
    };

    // Needs a current GL context: queries the texture unit count.
    GLStateShadow();
    ~GLStateShadow();
    GLStateShadow(const GLStateShadow&) = delete;
    GLStateShadow& operator=(const GLStateShadow&) = delete;

    // Queries GL_MAX_VERTEX_ATTRIBS and makes the attribute records. The GLContext calls it last
    // in its construction; until then a record has no attributes and restore walks none.
    void initVertexAttribs();

    // ---- Record management --------------------------------------------------------------------
    static GLStateShadow* current() { return currentRecord; }
    // Makes `record` current; with `restore`, GL is first put into its state by difference from
    // the record current until now (two records on one platform context share GL's state).
    static void makeCurrent(GLStateShadow* record, bool restore);
    static void restore(const GLStateShadow& target, const GLStateShadow& previous);

    // The six cube-map faces give GL_TEXTURE_CUBE_MAP; any other target is unchanged.
    static GLenum normalizeTextureTarget(GLenum target);
    // The name the current record holds for `target` (faces normalised) on `unit`, given as an
    // index or as GL_TEXTURE0 + index. 0 for other targets, units out of range or no record.
    static GLuint getBoundTexture(GLenum unit, GLenum target);
    // Stores `name` for `target` on the active unit; other targets (faces too) are ignored.
    static void recordTextureBinding(GLenum target, GLuint name);
    // On the active unit: keeps a reference to `texture` (null: none) for `target`, releasing the
    // previous one, and stores its name (0 for none).
    static void recordTextureObject(GLenum target, CountedGLTexture* texture);
    // Drops every reference to `texture` on every unit; names stay. Called after the texture's
    // GL object was deleted.
    static void forgetTexture(CountedGLTexture* texture);
    static void recordCapability(GLenum cap, bool on);
    // Record only (the caller calls GL): GL_FRONT, GL_BACK or GL_FRONT_AND_BACK.
    static void recordStencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask);
    static void recordStencilOpSeparate(GLenum face, GLenum fail, GLenum depthFail,
                                        GLenum depthPass);

    // ---- Draw counters (process-wide) ---------------------------------------------------------
    static uint32_t drawCallsThisFrame;
    static uint32_t drawCallsLastFrame;
    // This frame's count becomes the last frame's and counting restarts.
    static void rollDrawCalls() {
        drawCallsLastFrame = drawCallsThisFrame;
        drawCallsThisFrame = 0;
    }
    static void resetDrawCalls() { drawCallsThisFrame = drawCallsLastFrame = 0; }

    // ---- Wrappers: the GL call of the same name, then the record ------------------------------
    static void bindFramebuffer(GLenum target, GLuint framebuffer);
    static void bindRenderbuffer(GLenum target, GLuint renderbuffer);
    static void bindBuffer(GLenum target, GLuint buffer);
    static void useProgram(GLuint program);
    static void activeTexture(GLenum unit);
    static void bindTexture(GLenum target, GLuint texture);
    static void viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    static void scissor(GLint x, GLint y, GLsizei width, GLsizei height);
    static void clearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    static void colorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a);
    static void enable(GLenum cap);
    static void disable(GLenum cap);
    static void cullFace(GLenum mode);
    static void frontFace(GLenum mode);
    static void blendFunc(GLenum sfactor, GLenum dfactor);
    static void blendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha);
    static void stencilFunc(GLenum func, GLint ref, GLuint mask);
    static void stencilMask(GLuint mask);
    static void stencilMaskSeparate(GLenum face, GLuint mask);
    static void stencilOp(GLenum fail, GLenum depthFail, GLenum depthPass);
    static void stencilOpSeparate(GLenum face, GLenum fail, GLenum depthFail, GLenum depthPass);
    static void pixelStorei(GLenum pname, GLint value);
    static void vertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                    GLsizei stride, const void* pointer);
    static void enableVertexAttribArray(GLuint index);
    static void disableVertexAttribArray(GLuint index);
    // Deletes the one buffer; the record's array and element bindings of it, and the attributes
    // reading it, become 0.
    static void deleteBuffer(GLuint buffer);
    // Clears the whole colour buffer of the bound framebuffer, every channel, to (r, g, b, a),
    // and leaves the record's clear colour, colour mask and scissor test as they were: the
    // runtime's own clears of the window must not undo what a script set on a WebGL context that
    // draws into the window, and so shares its record (a script may set its clear colour once).
    static void clearColorBufferKeepingState(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    static void drawArrays(GLenum mode, GLint first, GLsizei count);
    static void drawElements(GLenum mode, GLsizei count, GLenum type, const void* offset);

    // Single names; 0 when GL gave none. Nothing recorded.
    static GLuint genBuffer();
    static GLuint genFramebuffer();
    static GLuint genRenderbuffer();
    static GLuint genTexture();
    static void deleteFramebuffer(GLuint name) { glDeleteFramebuffers(1, &name); }
    static void deleteRenderbuffer(GLuint name) { glDeleteRenderbuffers(1, &name); }
    static void deleteTexture(GLuint name) { glDeleteTextures(1, &name); }

    // Plain forwards: nothing recorded.
    static void attachShader(GLuint program, GLuint shader) { glAttachShader(program, shader); }
    static void bindAttribLocation(GLuint program, GLuint index, const char* name) {
        glBindAttribLocation(program, index, name);
    }
    static void bufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        glBufferData(target, size, data, usage);
    }
    static void clear(GLbitfield mask) { glClear(mask); }
    static void compileShader(GLuint shader) { glCompileShader(shader); }
    static void copyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x,
                                  GLint y, GLsizei width, GLsizei height) {
        glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
    }
    static GLuint createProgram() { return glCreateProgram(); }
    static GLuint createShader(GLenum type) { return glCreateShader(type); }
    static void deleteProgram(GLuint program) { glDeleteProgram(program); }
    static void deleteShader(GLuint shader) { glDeleteShader(shader); }
    static void finish() { glFinish(); }
    static void flush() { glFlush(); }
    static void framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum rbTarget,
                                        GLuint renderbuffer) {
        glFramebufferRenderbuffer(target, attachment, rbTarget, renderbuffer);
    }
    static void framebufferTexture2D(GLenum target, GLenum attachment, GLenum texTarget,
                                     GLuint texture, GLint level) {
        glFramebufferTexture2D(target, attachment, texTarget, texture, level);
    }
    static void generateMipmap(GLenum target) { glGenerateMipmap(target); }
    static GLenum getError() { return glGetError(); }
    static void getIntegerv(GLenum pname, GLint* data) { glGetIntegerv(pname, data); }
    static void getProgramiv(GLuint program, GLenum pname, GLint* value) {
        glGetProgramiv(program, pname, value);
    }
    static void getShaderiv(GLuint shader, GLenum pname, GLint* value) {
        glGetShaderiv(shader, pname, value);
    }
    static const GLubyte* getString(GLenum name) { return glGetString(name); }
    static GLint getUniformLocation(GLuint program, const char* name) {
        return glGetUniformLocation(program, name);
    }
    static void linkProgram(GLuint program) { glLinkProgram(program); }
    static void renderbufferStorage(GLenum target, GLenum format, GLsizei width, GLsizei height) {
        glRenderbufferStorage(target, format, width, height);
    }
    static void texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                           GLsizei height, GLint border, GLenum format, GLenum type,
                           const void* pixels) {
        glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
    }
    static void texParameteri(GLenum target, GLenum pname, GLint param) {
        glTexParameteri(target, pname, param);
    }
    static void texSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                              GLsizei width, GLsizei height, GLenum format, GLenum type,
                              const void* pixels) {
        glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
    }
    static void uniform1i(GLint location, GLint value) { glUniform1i(location, value); }
    static void uniform2fv(GLint location, GLsizei count, const GLfloat* value) {
        glUniform2fv(location, count, value);
    }
    static void uniform4fv(GLint location, GLsizei count, const GLfloat* value) {
        glUniform4fv(location, count, value);
    }
    // The strings are NUL-terminated: no length array.
    static void shaderSource(GLuint shader, GLsizei count, const char* const* strings) {
        glShaderSource(shader, count, strings, nullptr);
    }
    // Nothing without a destination.
    static void readPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                           GLenum type, void* pixels) {
        if (pixels)
            glReadPixels(x, y, width, height, format, type, pixels);
    }

    // ---- Queries ------------------------------------------------------------------------------
    // Fill `info` and give true on success (a program of 0, no active items or a failed query
    // give false).
    static bool getActiveAttrib(GLuint program, GLuint index, ActiveInfo& info);
    static bool getActiveUniform(GLuint program, GLuint index, ActiveInfo& info);
    static std::string getProgramInfoLog(GLuint program);
    static std::string getShaderInfoLog(GLuint shader);

    // ---- The record ---------------------------------------------------------------------------
    uint32_t unitsInUse = 1;
    uint32_t activeUnit = 0;
    GLuint arrayBuffer = 0;
    GLuint elementArrayBuffer = 0;
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    GLuint program = 0;
    uint8_t capabilities[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};  // dither starts on
    GLenum blendSrcRGB = GL_ONE, blendSrcAlpha = GL_ONE;
    GLenum blendDstRGB = GL_ZERO, blendDstAlpha = GL_ZERO;
    StencilFace stencil[2];  // front, back
    GLfloat clearColorValue[4] = {0, 0, 0, 0};
    uint8_t colorMaskValue[4] = {1, 1, 1, 1};
    Box scissorBox;
    Box viewportBox;
    int vertexAttribCount = 0;
    std::unique_ptr<VertexAttrib[]> vertexAttribs;
    // Counts changes of what a draw reads: the program, the element array binding and the
    // vertex attributes. A user that keeps its own copy of that state (WebGL) compares it to
    // learn whether another user of the same GL context changed it since.
    uint32_t vertexStateEpoch = 0;
    GLenum cullFaceMode = GL_BACK;
    GLenum frontFaceMode = GL_CCW;
    GLint packAlignment = 4;
    GLint unpackAlignment = 4;
    uint32_t textureUnitCount = 1;
    std::unique_ptr<UnitBinding[]> unitBindings;

private:
    static GLStateShadow* currentRecord;
};

// Puts back the framebuffer a GLContext's own record holds, and that context's drawing-buffer
// viewport and scissor, when the scope ends. The player makes one for the window context at the
// start of each running frame and ends it at once.
class FramebufferRestoreScope {
public:
    explicit FramebufferRestoreScope(GLContext* glContext) : glContext(glContext) {}
    ~FramebufferRestoreScope();
    FramebufferRestoreScope(const FramebufferRestoreScope&) = delete;
    FramebufferRestoreScope& operator=(const FramebufferRestoreScope&) = delete;

private:
    GLContext* glContext;
};

}  // namespace velmo
