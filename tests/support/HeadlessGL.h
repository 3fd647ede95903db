#pragma once
// GL test support: an OpenGL ES 2.0 context on Mesa's headless EGL platform (through the EAGL
// stand-in), current for the length of a test, and pixel read-back helpers. Tests that use it run
// with MESA_GLES_VERSION_OVERRIDE=2.0 in their CTest environment.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace velmo::platform {
class EAGLContext;
}

namespace velmo::test {

// Keeps Mesa's software driver loaded until the process ends: when EGL unloads it at exit,
// LeakSanitizer can no longer name its module and reports its few bytes as a leak. Idempotent.
void keepMesaDriverLoaded();

// A fixture with its own EAGL context current during each test (no GLContext, no record).
class HeadlessGLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::shared_ptr<platform::EAGLContext> context;
};

// An 8-bit RGBA picture, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    // 0xRRGGBBAA; 0 outside.
    uint32_t at(int x, int y) const;
    // The mean of one channel (0 red to 3 alpha) over the columns x0 to x1 and rows y0 to y1, the
    // ends left out.
    double mean(int x0, int x1, int y0, int y1, int channel) const;
};

// A linked program of the two shader texts with attributes 0, 1, ... bound to `attributes` in
// order (raw GL: no record sees it). Compile and link failures are left for the draws to show.
GLuint linkProgram(const char* vertexSource, const char* fragmentSource,
                   std::initializer_list<const char*> attributes);

// Reads the bound framebuffer's rectangle (GL coordinates, origin bottom left) into a picture
// with its top row first.
Picture readFramebuffer(int x, int y, int width, int height);

}  // namespace velmo::test
