/*
 * Supplies the headless GL fixture, pixel access on Picture, framebuffer read-back and shader
 * linking. SetUp keeps the driver loaded, creates an ES 2.0 EAGL context and makes it current.
 * TearDown clears the current context before releasing it. readFramebuffer reads with a fixed pack
 * alignment, restores the caller's alignment afterwards, and flips the rows so the top row comes
 * first, as Picture and the golden compares expect.
 */
#include "HeadlessGL.h"

#include <dlfcn.h>

#include <cstring>
#include <utility>

#include "platform/eagl/EAGLContext.h"

namespace velmo::test {

void keepMesaDriverLoaded() {
#ifdef VELMO_MESA_DRI_DRIVER
    // RTLD_NODELETE keeps the library mapped even after every handle is closed. The static makes
    // the dlopen happen only once; without the macro the function does nothing.
    static void* handle = dlopen(VELMO_MESA_DRI_DRIVER, RTLD_NOW | RTLD_NODELETE);
    (void)handle;
#endif
}

void HeadlessGLTest::SetUp() {
    keepMesaDriverLoaded();
    context = platform::EAGLContext::create(platform::kEAGLRenderingAPIOpenGLES2);
    // A fatal assertion in SetUp keeps googletest from running the test body.
    ASSERT_TRUE(context) << "no headless EGL context";
    ASSERT_TRUE(platform::EAGLContext::setCurrentContext(context));
}

void HeadlessGLTest::TearDown() {
    // Clearing the current context first means the last reference is dropped while the context is
    // no longer current.
    platform::EAGLContext::setCurrentContext(nullptr);
    context.reset();
}

uint32_t Picture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    // Packs RGBA big-end first: (255,128,0,255) gives 0xFF8000FF.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

double Picture::mean(int x0, int x1, int y0, int y1, int channel) const {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(channel)];
    // There is no bounds check, and callers need x1 > x0 and y1 > y0. mean(0,2,0,2,c) averages the
    // four pixels at columns and rows 0 and 1.
    return sum / double((x1 - x0) * (y1 - y0));
}

Picture readFramebuffer(int x, int y, int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(size_t(width) * size_t(height) * 4);
    // The caller's pack alignment is saved and restored. Width·4 bytes per RGBA row is always a
    // multiple of 4, so alignment 4 puts no padding between rows.
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    size_t row = size_t(width) * 4;
    std::vector<uint8_t> tmp(row);
    // GL returns the bottom row first, so rows r and height-1-r swap; with an odd height the
    // middle row stays put.
    for (int r = 0; r < height / 2; ++r) {
        uint8_t* a = &picture.rgba[size_t(r) * row];
        uint8_t* b = &picture.rgba[size_t(height - 1 - r) * row];
        memcpy(tmp.data(), a, row);
        memcpy(a, b, row);
        memcpy(b, tmp.data(), row);
    }
    return picture;
}

GLuint linkProgram(const char* vertexSource, const char* fragmentSource,
                   std::initializer_list<const char*> attributes) {
    GLuint program = glCreateProgram();
    for (auto [type, source] : {std::pair{GLenum(GL_VERTEX_SHADER), vertexSource},
                                std::pair{GLenum(GL_FRAGMENT_SHADER), fragmentSource}}) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // Deleting right after attaching only marks the shader; GL keeps it until the program lets
        // it go.
        glDeleteShader(shader);
    }
    GLuint index = 0;
    for (const char* name : attributes)
        glBindAttribLocation(program, index++, name);
    glLinkProgram(program);
    return program;
}

}  // namespace velmo::test
