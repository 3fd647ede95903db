// Figures for the GL state shadow and the window present: the cost a wrapper adds to its GL
// call, a restore between two records on one GL context, and one frame's present through the
// drawing buffer and the window (with and without reading the picture back for the screen).
// Run with MESA_GLES_VERSION_OVERRIDE=2.0; llvmpipe's fill rate dominates the present figures.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/eagl/CAEAGLLayer.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "platform/eagl/EAGLContext.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/ios/IOSWindowGLContext.h"
#include "tests/support/TestAttachment.h"

using velmo::GLStateShadow;

namespace {

void BM_RawBindBuffer(benchmark::State& state) {
    velmo::GLContext context(nullptr, velmo::GLContext::kWindowAttributes);
    GLuint buffers[2] = {GLStateShadow::genBuffer(), GLStateShadow::genBuffer()};
    int i = 0;
    for (auto _ : state)
        glBindBuffer(GL_ARRAY_BUFFER, buffers[++i & 1]);
}
BENCHMARK(BM_RawBindBuffer);

void BM_ShadowBindBuffer(benchmark::State& state) {
    velmo::GLContext context(nullptr, velmo::GLContext::kWindowAttributes);
    GLuint buffers[2] = {GLStateShadow::genBuffer(), GLStateShadow::genBuffer()};
    int i = 0;
    for (auto _ : state)
        GLStateShadow::bindBuffer(GL_ARRAY_BUFFER, buffers[++i & 1]);
}
BENCHMARK(BM_ShadowBindBuffer);

void BM_ShadowBlendFunc(benchmark::State& state) {
    velmo::GLContext context(nullptr, velmo::GLContext::kWindowAttributes);
    int i = 0;
    for (auto _ : state)
        GLStateShadow::blendFunc(GL_ONE, (++i & 1) ? GL_ZERO : GL_ONE_MINUS_SRC_ALPHA);
}
BENCHMARK(BM_ShadowBlendFunc);

// Two records that differ in a typical frame's worth of state: textures on two units, blend,
// scissor, two enabled attributes.
void BM_RestoreByDifference(benchmark::State& state) {
    velmo::GLContext context(nullptr, velmo::GLContext::kWindowAttributes);
    GLStateShadow a, b;
    a.initVertexAttribs();
    b.initVertexAttribs();
    GLStateShadow::makeCurrent(&b, false);
    GLStateShadow::activeTexture(GL_TEXTURE1);
    GLStateShadow::bindTexture(GL_TEXTURE_2D, GLStateShadow::genTexture());
    GLStateShadow::enable(GL_BLEND);
    GLStateShadow::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GLStateShadow::scissor(0, 0, 10, 10);
    GLStateShadow::enableVertexAttribArray(0);
    GLStateShadow::enableVertexAttribArray(1);
    for (auto _ : state) {
        GLStateShadow::makeCurrent(&a, true);
        GLStateShadow::makeCurrent(&b, true);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    GLStateShadow::makeCurrent(context.getStateShadow(), false);
}
BENCHMARK(BM_RestoreByDifference);

// One presented frame: the canvas texture drawn through the drawing buffer into the window
// framebuffer, then the window shown on the layer's screen. Arguments: width, height, capture.
void BM_WindowFrame(benchmark::State& state) {
    int width = int(state.range(0)), height = int(state.range(1));
    velmo::ScreenMetrics::reset(nullptr);
    velmo::ScreenMetrics::setViewSize(1, float(width), float(height));
    velmo::platform::CAEAGLLayer layer;
    velmo::platform::EAGLCaptureBuffer screen;
    screen.setCapturing(state.range(2) != 0);
    layer.setBounds(float(width), float(height));
    layer.setPresentTarget(&screen);
    velmo::IOSWindowGLContext window;
    window.attachLayerSurface(&layer);
    GLuint texture = GLStateShadow::genTexture();
    GLStateShadow::bindTexture(GL_TEXTURE_2D, texture);
    GLStateShadow::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA,
                              GL_UNSIGNED_BYTE, nullptr);
    GLStateShadow::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    velmo::test::TestAttachment owner;
    window.setAttached(&owner);
    for (auto _ : state) {
        window.setPresentTexture(texture, true);
        window.endFrame();
        window.present();
        glFinish();
    }
    state.counters["presents"] = double(screen.presentCount());
}
BENCHMARK(BM_WindowFrame)
    ->Args({320, 240, 0})
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
