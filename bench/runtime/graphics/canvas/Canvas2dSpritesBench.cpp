// Figures for the 2D canvas: one 256 x 256 frame of 1,000 drawImage calls of a 32 x 32 image at
// fixed pseudo-random places, driven from C++ through Canvas2dContext (culling, commands, the
// renderer's flush into the surface), beside the GL floor: the same 1,000 textured quads drawn by
// plain GL into a framebuffer of the same size in one draw call. Both print wall ms per frame
// with glFinish (llvmpipe rasterises on its own threads) and main-thread CPU ms. Target: the
// canvas at most 2x the floor. The script-driven form of the scene runs in the game
// (velmo --headless) and is not measured here.
// Run with MESA_GLES_VERSION_OVERRIDE=2.0.

#include <GLES2/gl2.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/runtime/graphics/GraphicsBenchHost.h"
#include "runtime/core/TaskPool.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/canvas/Canvas2dContext.h"
#include "runtime/graphics/image/ImageEncoder.h"
#include "runtime/graphics/image/NativeTexture.h"

using namespace velmo;
using S = GLStateShadow;

namespace {

constexpr int kSize = 256;
constexpr int kSprite = 32;
constexpr int kSprites = 1000;
constexpr int kFrames = 60;

using velmo::bench::threadMs;
using velmo::bench::wallMs;

using BenchHost = velmo::bench::GraphicsBenchHost;

struct Places {
    std::vector<float> xy;
    Places() {
        uint32_t seed = 777;
        for (int i = 0; i < kSprites * 2; ++i) {
            seed = seed * 1664525u + 1013904223u;
            xy.push_back(float(seed >> 8) / float(1u << 24) * (kSize - kSprite));
        }
    }
};

std::vector<uint8_t> spritePixels() {
    std::vector<uint8_t> rgba(kSprite * kSprite * 4);
    for (int i = 0; i < kSprite * kSprite; ++i) {
        rgba[i * 4] = uint8_t(i * 7);
        rgba[i * 4 + 1] = uint8_t(i * 3);
        rgba[i * 4 + 2] = 200;
        rgba[i * 4 + 3] = (i % 5) ? 255 : 128;
    }
    return rgba;
}

void report(const char* name, double wall, double cpu) {
    printf("%-28s %8.3f ms/frame wall  %8.3f ms/frame cpu\n", name, wall / kFrames, cpu / kFrames);
}

// The floor: every quad in one buffer, one textured program, one draw per frame.
void glFloor(const Places& places, double& wall, double& cpu) {
    const char* vs = "attribute vec2 p; attribute vec2 t; varying vec2 v;"
                     "void main() { v = t; gl_Position = vec4(p / 128.0 - 1.0, 0.0, 1.0); }";
    const char* fs = "precision mediump float; varying vec2 v; uniform sampler2D s;"
                     "void main() { gl_FragColor = texture2D(s, v); }";
    auto shader = [](GLenum type, const char* text) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint program = glCreateProgram();
    glAttachShader(program, shader(GL_VERTEX_SHADER, vs));
    glAttachShader(program, shader(GL_FRAGMENT_SHADER, fs));
    glBindAttribLocation(program, 0, "p");
    glBindAttribLocation(program, 1, "t");
    glLinkProgram(program);
    GLuint texture, target, fbo;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    std::vector<uint8_t> pixels = spritePixels();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSprite, kSprite, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, kSize, kSize);
    glUseProgram(program);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    double w0 = wallMs(), c0 = threadMs();
    for (int frame = 0; frame < kFrames; ++frame) {
        vertices.clear();
        indices.clear();
        for (int i = 0; i < kSprites; ++i) {
            float x = places.xy[i * 2], y = places.xy[i * 2 + 1];
            const float quad[16] = {x, y + kSprite, 0, 1, x, y, 0, 0,
                                    x + kSprite, y + kSprite, 1, 1, x + kSprite, y, 1, 0};
            vertices.insert(vertices.end(), quad, quad + 16);
            uint16_t b = uint16_t((i * 4) & 0xFFFF);
            const uint16_t six[6] = {uint16_t(b + 2), uint16_t(b + 1), b, uint16_t(b + 1),
                                     uint16_t(b + 2), uint16_t(b + 3)};
            indices.insert(indices.end(), six, six + 6);
        }
        glClear(GL_COLOR_BUFFER_BIT);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, vertices.data());
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, vertices.data() + 2);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        // 4,000 vertices fit 16-bit indices.
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, indices.data());
        glFinish();
    }
    wall = wallMs() - w0;
    cpu = threadMs() - c0;
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
    glDeleteTextures(1, &target);
    glDeleteProgram(program);
}

}  // namespace

int main() {
    BenchHost host;
    host.window = std::make_unique<GLContext>(nullptr, GLContext::kWindowAttributes);
    TaskPool::init();
    auto* worker = new TaskWorker;
    worker->start();
    TaskPool::shared()->addWorker(worker);
    Places places;
    {
        auto image = ObjectRef<NativeTexture>::adopt(new NativeTexture());
        std::vector<uint8_t> pixels = spritePixels();
        image->loadByBase64(encodeDataUrl(pixels.data(), kSprite, kSprite, false, kSprite, kSprite));
        while (!image->isLoaded())
            TaskPool::runMainThreadTasks();
        auto ctx = ObjectRef<Canvas2dContext>::adopt(new Canvas2dContext(nullptr));
        ctx->resize(kSize, kSize);
        auto frame = [&] {
            ctx->clearRect(0, 0, kSize, kSize);
            for (int i = 0; i < kSprites; ++i)
                ctx->drawImage(image.get(), places.xy[i * 2], places.xy[i * 2 + 1]);
            ctx->flushFrame();
            glFinish();
        };
        frame();  // the image's texture and the programs are made once
        double w0 = wallMs(), c0 = threadMs();
        for (int i = 0; i < kFrames; ++i)
            frame();
        report("canvas drawImage (C++)", wallMs() - w0, threadMs() - c0);
        host.window->makeCurrent();
        double wall = 0, cpu = 0;
        glFloor(places, wall, cpu);
        report("GL floor (one draw)", wall, cpu);
        ctx->makeCurrent();
    }
    host.releaseOffscreenTarget();
    TaskPool::shutdown();
    host.window.reset();
    return 0;
}
