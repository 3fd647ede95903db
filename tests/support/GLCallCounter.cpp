/*
 * Defines the counters, plus extern "C" functions that carry GL and EGL entry-point names. Because
 * the test program defines these names, its calls reach them before the libraries. Each function
 * bumps its own counter and total, then forwards through dlsym(RTLD_NEXT) to the next definition
 * in search order. eglCreateSync is written out by hand so refuseFences can make it return
 * EGL_NO_SYNC without calling the library; the call is still counted.
 */
#include "GLCallCounter.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>

namespace velmo::test {
// Starts zeroed; resetGLCalls overwrites it with a fresh zeroed copy.
GLCallCounts glCalls;
// Read only by eglCreateSync below, on every call.
bool refuseFences = false;
}

// Each definition counts its call and forwards to the next definition of the name in the
// process (the GL or EGL library).
#define VELMO_COUNT_CALL(ret, name, params, args)                                      \
    extern "C" ret name params {                                                      \
        static auto real = reinterpret_cast<ret(*) params>(dlsym(RTLD_NEXT, #name)); \
        ++velmo::test::glCalls.name;                                                  \
        ++velmo::test::glCalls.total;                                                 \
        return real args;                                                             \
    }

// The function-local static resolves the real pointer once, on the first call. "return real args"
// also compiles for void, since C++ allows returning a void expression.
VELMO_COUNT_CALL(void, glFinish, (void), ())
VELMO_COUNT_CALL(void, glFlush, (void), ())
VELMO_COUNT_CALL(void, glActiveTexture, (GLenum texture), (texture))
VELMO_COUNT_CALL(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
VELMO_COUNT_CALL(void, glBindFramebuffer, (GLenum target, GLuint fb), (target, fb))
VELMO_COUNT_CALL(void, glBlendFuncSeparate, (GLenum a, GLenum b, GLenum c, GLenum d), (a, b, c, d))
VELMO_COUNT_CALL(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
VELMO_COUNT_CALL(void, glDisable, (GLenum cap), (cap))
VELMO_COUNT_CALL(void, glEnable, (GLenum cap), (cap))
VELMO_COUNT_CALL(void, glReadPixels,
                 (GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p),
                 (x, y, w, h, f, t, p))
VELMO_COUNT_CALL(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
VELMO_COUNT_CALL(void, glUseProgram, (GLuint program), (program))
VELMO_COUNT_CALL(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
VELMO_COUNT_CALL(EGLBoolean, eglMakeCurrent,
                 (EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx),
                 (dpy, draw, read, ctx))
VELMO_COUNT_CALL(EGLBoolean, eglWaitSync, (EGLDisplay dpy, EGLSync sync, EGLint flags), (dpy, sync, flags))
VELMO_COUNT_CALL(EGLBoolean, eglDestroySync, (EGLDisplay dpy, EGLSync sync), (dpy, sync))

extern "C" EGLSync eglCreateSync(EGLDisplay dpy, EGLenum type, const EGLAttrib* attributes) {
    // The same one-time lookup as the macro; RTLD_NEXT skips this definition and finds the
    // library's.
    static auto real = reinterpret_cast<EGLSync (*)(EGLDisplay, EGLenum, const EGLAttrib*)>(
        dlsym(RTLD_NEXT, "eglCreateSync"));
    ++velmo::test::glCalls.eglCreateSync;
    ++velmo::test::glCalls.total;
    // The call is counted before the check, so a refused fence still shows in eglCreateSync and
    // total.
    return velmo::test::refuseFences ? EGL_NO_SYNC : real(dpy, type, attributes);
}
