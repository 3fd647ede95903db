// The canvas renderer's programs made ahead on a worker of the start, in the shared 2D context it
// makes there, as the program's start makes them: the context comes back in a new context's
// state, the first renderer of that context takes them and no other, and its pictures are those
// of a renderer that built its own. A process of its own: the preparation runs once a process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "HeadlessGL.h"
#include "ShadowAudit.h"
#include "VectorTestTarget.h"
#include "platform/eagl/EAGLContext.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/vector/PreparedVectorPrograms.h"
#include "runtime/graphics/vector/VectorRenderBackend.h"
#include "runtime/graphics/vector/VectorRenderer.h"

namespace velmo::test {
namespace {

using S = GLStateShadow;

// A convex fill, a star (its winding counted in the stencil) and a translucent stroke, over the
// 256 x 256 target's upper left 192 pixels.
void scene(VectorRenderer& r) {
    r.scale(3, 3);
    r.setFillColor(0x3366CCFF);
    r.fillRect(4.5f, 6.25f, 30, 20);
    r.beginPath();
    for (int i = 0; i < 5; ++i) {
        float angle = float(i) * 4.0f * std::numbers::pi_v<float> / 5.0f;
        float x = 40 + 18 * std::sin(angle), y = 40 - 18 * std::cos(angle);
        if (i == 0)
            r.moveTo(x, y);
        else
            r.lineTo(x, y);
    }
    r.closePath();
    r.setFillColor(0xE0A02080);
    r.fill();
    r.setLineWidth(3);
    r.setStrokeColor(0x20C04099);
    r.beginPath();
    r.arc(24, 40, 14, 0.3f, 4.0f, false);
    r.stroke();
}

TEST(PreparedVectorPrograms, TheSharedContextsFirstRendererTakesThemAndDrawsTheSamePictures) {
    keepMesaDriverLoaded();
    void* prepared = nullptr;  // written by the member's worker, read once it has been waited for
    platform::EAGLContext::prepareInBackground(
        {}, {[&](void* context) {
                 prepared = context;
                 VectorRenderer::reservePrograms(context);
             },
             VectorRenderer::preparePrograms});
    auto window = std::make_unique<GLContext>(nullptr, GLContext::kWindowAttributes);
    void* windowHandle = window->getEAGLContext()->eglContextHandle();
    auto shared = std::make_unique<GLContext>(window.get(), GLContext::kShared2dAttributes);
    ASSERT_NE(prepared, nullptr);
    ASSERT_EQ(shared->getEAGLContext()->eglContextHandle(), prepared);
    // The worker drew there: GL is as the new context's record says (the context's own set-up
    // aside, nothing bound or in use).
    EXPECT_EQ(auditShadow(*S::current()), "");
    const struct {
        GLenum name;
        GLint value;
    } fresh[] = {{GL_CURRENT_PROGRAM, 0},      {GL_ARRAY_BUFFER_BINDING, 0}, {GL_ELEMENT_ARRAY_BUFFER_BINDING, 0},
                 {GL_TEXTURE_BINDING_2D, 0},   {GL_CULL_FACE_MODE, GL_BACK},  {GL_STENCIL_BACK_PASS_DEPTH_PASS, GL_KEEP},
                 {GL_STENCIL_FUNC, GL_ALWAYS}, {GL_STENCIL_VALUE_MASK, 0xff}};
    for (const auto& f : fresh) {
        GLint value = -1;
        glGetIntegerv(f.name, &value);
        EXPECT_EQ(value, f.value) << std::hex << f.name;
    }
    for (GLenum cap : {GL_BLEND, GL_CULL_FACE, GL_STENCIL_TEST, GL_SCISSOR_TEST})
        EXPECT_FALSE(glIsEnabled(cap)) << std::hex << cap;

    // Only the context they were drawn in, with the flags they were made with, takes them.
    const bool antialias = (VectorRenderer::kCanvasFlags & VectorRenderBackend::kAntialias) != 0;
    VectorProgram taken;
    EXPECT_FALSE(takePreparedVectorProgram(windowHandle, antialias, false, VectorVariant::General, taken));
    EXPECT_FALSE(takePreparedVectorProgram(prepared, !antialias, false, VectorVariant::General, taken));
    EXPECT_FALSE(takePreparedVectorProgram(prepared, antialias, true, VectorVariant::General, taken));
    EXPECT_EQ(taken.program, 0u);

    Picture own, madeAhead;
    {
        VectorTestTarget target(shared.get());
        // One frame of `renderer` drawn into the cleared target, read back.
        auto draw = [&target](VectorRenderer& renderer) {
            target.bindAndClear();
            renderer.beginFrame(VectorTestTarget::kSize, VectorTestTarget::kSize);
            scene(renderer);
            renderer.endFrame(false);
            return target.readCanvas();
        };
        VectorRenderer first(0, target.framebuffer(), target.stencil());
        ASSERT_TRUE(first.valid());
        madeAhead = draw(first);
        for (VectorVariant variant : {VectorVariant::General, VectorVariant::Stencil})
            EXPECT_FALSE(takePreparedVectorProgram(prepared, antialias, false, variant, taken))
                << "taken by the first renderer: " << int(variant);
        VectorRenderer second(0, target.framebuffer(), target.stencil());
        ASSERT_TRUE(second.valid());
        own = draw(second);
    }
    ASSERT_EQ(madeAhead.rgba.size(), own.rgba.size());
    size_t differing = 0, painted = 0;
    for (size_t i = 0; i < own.rgba.size(); i += 4) {
        differing += !std::equal(&own.rgba[i], &own.rgba[i] + 4, &madeAhead.rgba[i]);
        painted += own.rgba[i + 3] != 0;
    }
    EXPECT_EQ(differing, 0u) << "pixels unlike those of the renderer's own programs";
    EXPECT_GT(painted, own.rgba.size() / 4 / 20) << "the scene drew";
    shared.reset();
    window.reset();
}

}  // namespace
}  // namespace velmo::test
