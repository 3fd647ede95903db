#pragma once
// Counts calls of a few GL and EGL functions made anywhere in the test program, by defining
// them in the program itself (the definitions forward to the real ones). Linking this file into
// a test program is what turns the counting on; other programs call GL directly.

namespace velmo::test {

struct GLCallCounts {
    int glFinish = 0;
    int glFlush = 0;
    int glActiveTexture = 0;
    int glBindTexture = 0;
    int glBindFramebuffer = 0;
    int glBlendFuncSeparate = 0;
    int glClearColor = 0;
    int glDisable = 0;
    int glEnable = 0;
    int glReadPixels = 0;
    int glScissor = 0;
    int glUseProgram = 0;
    int glViewport = 0;
    int eglMakeCurrent = 0;
    int eglCreateSync = 0;
    int eglWaitSync = 0;
    int eglDestroySync = 0;
    // Every call counted above.
    int total = 0;
};

extern GLCallCounts glCalls;
inline void resetGLCalls() {
    glCalls = GLCallCounts();
}
// While set, eglCreateSync makes no fence (it answers EGL_NO_SYNC, as a driver that has none
// would leave the runtime without one).
extern bool refuseFences;

}  // namespace velmo::test
