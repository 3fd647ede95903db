// Figures for the vector path renderer: one 256 x 256 frame of 1,000 filled arcs and 1,000
// ten-point strokes with round joins, drawn through VectorRenderer (path commands, flattening,
// expansion, recording and merging, then the flush through the GL state shadow), beside the GL
// floor: the very GL calls of that frame's flush (the same uploads, stencil state and draws),
// recorded once and issued again by plain GL. Both print main-thread CPU ms per frame and wall
// ms per frame with glFinish (llvmpipe rasterises on its own threads). Target: the renderer's
// CPU time at most 3x the floor's.
// Run with MESA_GLES_VERSION_OVERRIDE=2.0 (LP_NUM_THREADS=2 for a CI-sized machine).

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "GLTrace.h"
#include "bench/BenchClock.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/vector/VectorContext.h"
#include "runtime/graphics/vector/VectorRenderBackend.h"
#include "runtime/graphics/vector/VectorRenderer.h"

using velmo::GLStateShadow;
using velmo::VectorRenderer;
using S = velmo::GLStateShadow;

namespace {

constexpr int kSize = 256;
constexpr int kArcs = 1000;
constexpr int kStrokes = 1000;
constexpr int kStrokePoints = 10;
constexpr int kFrames = 40;
constexpr float kPi = 3.14159265358979323846f;

using velmo::bench::threadMs;
using velmo::bench::wallMs;

// A fixed scene: positions from a small linear congruential generator.
struct Scene {
    struct Arc {
        float x, y, r;
    };
    std::vector<Arc> arcs;
    std::vector<float> strokes;  // kStrokePoints (x, y) per stroke
    Scene() {
        uint32_t seed = 12345;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        for (int i = 0; i < kArcs; ++i)
            arcs.push_back({next() * kSize, next() * kSize, 2 + next() * 8});
        for (int i = 0; i < kStrokes; ++i) {
            float x = next() * kSize, y = next() * kSize;
            for (int p = 0; p < kStrokePoints; ++p) {
                strokes.push_back(x);
                strokes.push_back(y);
                x += (next() - 0.5f) * 30;
                y += (next() - 0.5f) * 30;
            }
        }
    }
    void draw(VectorRenderer& r) const {
        r.setFillColor(0x3366CCFF);
        for (const Arc& a : arcs) {
            r.beginPath();
            r.arc(a.x, a.y, a.r, 0, 2 * kPi, false);
            r.fill();
        }
        r.setStrokeColor(0xCC3333FF);
        r.setLineWidth(2);
        // No canvas operation sets the join: it is set on the state.
        r.getContext()->top().lineJoin = velmo::kLineRound;
        for (int i = 0; i < kStrokes; ++i) {
            const float* p = &strokes[size_t(i) * kStrokePoints * 2];
            r.beginPath();
            r.moveTo(p[0], p[1]);
            for (int k = 1; k < kStrokePoints; ++k)
                r.lineTo(p[k * 2], p[k * 2 + 1]);
            r.stroke();
        }
    }
};

struct Target {
    GLuint framebuffer = 0, colour = 0, stencil = 0;
    Target() {
        framebuffer = S::genFramebuffer();
        colour = S::genRenderbuffer();
        stencil = S::genRenderbuffer();
        S::bindRenderbuffer(GL_RENDERBUFFER, colour);
        S::renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kSize, kSize);
        S::bindRenderbuffer(GL_RENDERBUFFER, stencil);
        S::renderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, kSize, kSize);
        S::bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        S::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        S::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        S::viewport(0, 0, kSize, kSize);
    }
    void clear() const {
        S::bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        S::clearColor(1, 1, 1, 1);
        S::stencilMask(0xff);
        S::clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
};

struct Figures {
    double cpuMs = 0, wallMs = 0;
};

template <typename Frame>
Figures measure(const Target& target, Frame&& frame) {
    Figures f;
    for (int i = 0; i < kFrames; ++i) {
        target.clear();
        glFinish();
        double cpu = threadMs(), wall = wallMs();
        frame();
        f.cpuMs += threadMs() - cpu;
        glFinish();
        f.wallMs += wallMs() - wall;
    }
    f.cpuMs /= kFrames;
    f.wallMs /= kFrames;
    return f;
}

}  // namespace

int main() {
    velmo::GLContext context(nullptr, velmo::GLContext::kWindowAttributes);
    Target target;
    Scene scene;
    VectorRenderer renderer(0, target.framebuffer, target.stencil);
    if (!renderer.valid()) {
        fprintf(stderr, "no vector renderer: its program failed\n");
        return 1;
    }
    double buildMs = 0;
    auto drawFrame = [&] {
        double start = threadMs();
        renderer.beginFrame(kSize, kSize);
        scene.draw(renderer);
        buildMs += threadMs() - start;
        renderer.endFrame(false);
    };
    // Warm up, then record one frame's flush.
    for (int i = 0; i < 3; ++i) {
        target.clear();
        drawFrame();
    }
    velmo::bench::GLTrace trace;
    target.clear();
    renderer.beginFrame(kSize, kSize);
    scene.draw(renderer);
    velmo::bench::recordGL(&trace);
    renderer.endFrame(false);
    velmo::bench::recordGL(nullptr);
    const auto& backend =
        static_cast<velmo::VectorRenderBackend&>(renderer.getContext()->backend());
    int calls = backend.lastFlush().calls;
    int vertices = backend.lastFlush().vertices;
    GLStateShadow::resetDrawCalls();
    drawFrame();
    uint32_t shadowDraws = GLStateShadow::drawCallsThisFrame;

    buildMs = 0;
    Figures ours = measure(target, drawFrame);
    buildMs /= kFrames;
    Figures floor = measure(target, [&] { trace.replay(); });

    printf("Vector renderer, %d filled arcs + %d ten-point round-join strokes, %d x %d:\n", kArcs,
           kStrokes, kSize, kSize);
    printf("  renderer  %7.3f ms CPU a frame, %7.3f ms with the GPU; %d calls after merging, "
           "%u GL draws, %d vertices\n",
           ours.cpuMs, ours.wallMs, calls, shadowDraws, vertices);
    printf("            of which %.3f ms building the frame (commands, flattening, expansion, "
           "recording)\n",
           buildMs);
    printf("  GL floor  %7.3f ms CPU a frame, %7.3f ms with the GPU; the same %zu GL calls "
           "(%d draws) issued by plain GL\n",
           floor.cpuMs, floor.wallMs, trace.calls.size(), trace.draws);
    printf("  renderer / floor: %.2fx CPU (target at most 3x), %.2fx with the GPU\n",
           ours.cpuMs / floor.cpuMs, ours.wallMs / floor.wallMs);
    return 0;
}
