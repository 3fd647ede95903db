/*
 * Defines a set of GL ES 2 entry points with C linkage so that they hide the GL library's own.
 * Each one finds the library's function of the same name once, with dlsym(RTLD_NEXT), and forwards
 * every call to it. While recordGL has set a trace, each call also appends a closure to the
 * trace's calls that repeats it with the same arguments, so replay issues the same sequence in
 * order. Data behind the pointers of glBufferData and the vector uniforms is copied at record
 * time. The two draw calls also count themselves in the trace.
 */
#include "GLTrace.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstring>
#include <memory>

namespace velmo::bench {

namespace {
// The trace being recorded into, or null when not recording. Every wrapper reads it on each call,
// and it is a plain global with no locking.
GLTrace* recording = nullptr;
}

void recordGL(GLTrace* trace) {
    // Nothing in the trace is cleared here, so recording twice into one trace appends. The trace
    // must stay alive until recording is stopped with null.
    recording = trace;
}

}  // namespace velmo::bench

using velmo::bench::recording;

// Each definition forwards to the GL library's function of the same name, and while recording
// keeps a call that does the same again with the same arguments.
#define VELMO_TRACE_CALL(name, params, args)                                            \
    extern "C" void name params {                                                      \
        static auto real = reinterpret_cast<void(*) params>(dlsym(RTLD_NEXT, #name)); \
        if (recording)                                                                 \
            recording->calls.push_back([=] { real args; });                           \
        real args;                                                                     \
    }

// Arguments are captured by value. For pointer arguments only the address is kept.
VELMO_TRACE_CALL(glUseProgram, (GLuint program), (program))
VELMO_TRACE_CALL(glEnable, (GLenum cap), (cap))
VELMO_TRACE_CALL(glDisable, (GLenum cap), (cap))
VELMO_TRACE_CALL(glCullFace, (GLenum mode), (mode))
VELMO_TRACE_CALL(glFrontFace, (GLenum mode), (mode))
VELMO_TRACE_CALL(glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
VELMO_TRACE_CALL(glStencilMask, (GLuint mask), (mask))
VELMO_TRACE_CALL(glStencilOp, (GLenum f, GLenum zf, GLenum zp), (f, zf, zp))
VELMO_TRACE_CALL(glStencilOpSeparate, (GLenum face, GLenum f, GLenum zf, GLenum zp),
                 (face, f, zf, zp))
VELMO_TRACE_CALL(glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))
VELMO_TRACE_CALL(glActiveTexture, (GLenum unit), (unit))
VELMO_TRACE_CALL(glBindTexture, (GLenum target, GLuint texture), (target, texture))
VELMO_TRACE_CALL(glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))
VELMO_TRACE_CALL(glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))
VELMO_TRACE_CALL(glEnableVertexAttribArray, (GLuint index), (index))
VELMO_TRACE_CALL(glDisableVertexAttribArray, (GLuint index), (index))
VELMO_TRACE_CALL(glVertexAttribPointer,
                 (GLuint index, GLint size, GLenum type, GLboolean norm, GLsizei stride,
                  const void* pointer),
                 (index, size, type, norm, stride, pointer))
VELMO_TRACE_CALL(glUniform1i, (GLint location, GLint value), (location, value))
VELMO_TRACE_CALL(glBlendFuncSeparate, (GLenum a, GLenum b, GLenum c, GLenum d), (a, b, c, d))
VELMO_TRACE_CALL(glClear, (GLbitfield mask), (mask))
VELMO_TRACE_CALL(glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))

// Calls whose data is copied, and the draws (counted).
extern "C" void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    // The static is resolved once, on the first call. RTLD_NEXT skips this definition and finds
    // the GL library's.
    static auto real =
        reinterpret_cast<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>(dlsym(RTLD_NEXT, "glBufferData"));
    if (recording) {
        // The size bytes are copied now because the caller may change or free data once the call
        // returns. The shared_ptr lets the std::function be copied without copying the buffer.
        auto copy = std::make_shared<std::vector<char>>(static_cast<const char*>(data),
                                                        static_cast<const char*>(data) + size);
        recording->calls.push_back([=] { real(target, size, copy->data(), usage); });
    }
    // The call is appended before it is forwarded, so the trace keeps the order of the calls.
    real(target, size, data, usage);
}

extern "C" void glUniform2fv(GLint location, GLsizei count, const GLfloat* value) {
    static auto real =
        reinterpret_cast<void (*)(GLint, GLsizei, const GLfloat*)>(dlsym(RTLD_NEXT, "glUniform2fv"));
    if (recording) {
        // Each element of a vec2 uniform array is two floats, so a count of 3 copies 6 floats.
        auto copy = std::make_shared<std::vector<GLfloat>>(value, value + 2 * count);
        recording->calls.push_back([=] { real(location, count, copy->data()); });
    }
    real(location, count, value);
}

extern "C" void glUniform4fv(GLint location, GLsizei count, const GLfloat* value) {
    static auto real =
        reinterpret_cast<void (*)(GLint, GLsizei, const GLfloat*)>(dlsym(RTLD_NEXT, "glUniform4fv"));
    if (recording) {
        // Four floats per element, so a count of 2 copies 8 floats.
        auto copy = std::make_shared<std::vector<GLfloat>>(value, value + 4 * count);
        recording->calls.push_back([=] { real(location, count, copy->data()); });
    }
    real(location, count, value);
}

extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto real = reinterpret_cast<void (*)(GLenum, GLint, GLsizei)>(dlsym(RTLD_NEXT, "glDrawArrays"));
    if (recording) {
        recording->calls.push_back([=] { real(mode, first, count); });
        // Only draws made while recording are counted, one for each draw closure in calls.
        recording->draws++;
    }
    real(mode, first, count);
}

extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static auto real =
        reinterpret_cast<void (*)(GLenum, GLsizei, GLenum, const void*)>(dlsym(RTLD_NEXT, "glDrawElements"));
    if (recording) {
        // indices is kept as given. With an element buffer bound it is an offset into that buffer,
        // and replay reads the buffer's contents at that time.
        recording->calls.push_back([=] { real(mode, count, type, indices); });
        recording->draws++;
    }
    real(mode, count, type, indices);
}
