// Canvas surfaces in the shared 2D GL context: size rules, lazy storage, several surfaces sharing
// one framebuffer and stencil, destruction of the bound one.

#include <gtest/gtest.h>

#include "Canvas2dTestHost.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/Shared2dContext.h"

namespace velmo::test {
namespace {

using CanvasSurfaceTest = Canvas2dTest;

// A new surface reports 300 × 150 and dirty with no colour texture; the first bind, with the
// surface's GL context made current first, creates the texture, attaches it to a complete
// framebuffer and clears it so both corners read 0 (transparent black).
TEST_F(CanvasSurfaceTest, StartsAt300By150DirtyAndMakesClearedStorageOnFirstBind) {
    CanvasSurface surface(host.get());
    EXPECT_EQ(surface.getWidth(), 300u);
    EXPECT_EQ(surface.getHeight(), 150u);
    EXPECT_TRUE(surface.isDirty());
    EXPECT_EQ(surface.getColorTexture(), 0u);
    surface.getGLContext()->makeCurrent();
    surface.bind();
    EXPECT_FALSE(surface.isDirty());
    EXPECT_NE(surface.getColorTexture(), 0u);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    Picture p = readFramebuffer(0, 0, 300, 150);
    EXPECT_EQ(p.at(0, 0), 0u);
    EXPECT_EQ(p.at(299, 149), 0u);
    // One shared context for every surface.
    CanvasSurface other(host.get());
    EXPECT_EQ(other.getSharedContext(), surface.getSharedContext());
    EXPECT_EQ(other.getFramebuffer(), surface.getFramebuffer());
    EXPECT_EQ(other.getStencilRenderbuffer(), surface.getStencilRenderbuffer());
}

TEST_F(CanvasSurfaceTest, ResizeRules) {
    struct Case {
        int w, h;
        unsigned expectW, expectH;
        bool dirty;
    } cases[] = {
        {0, 0, 1, 1, true},       // zero becomes one
        {-1, 20, 1, 1, false},    // a negative side changes nothing
        {1, 1, 1, 1, false},      // the same size stays clean
        {64, 32, 64, 32, true},
    };
    CanvasSurface surface(host.get());
    surface.getGLContext()->makeCurrent();
    // Each case binds first so the surface starts clean, and isDirty then reflects only that
    // resize; cases run in order, so {-1, 20} leaves the 1 × 1 from {0, 0}, and {1, 1} then asks
    // for the same 1 × 1.
    for (const Case& c : cases) {
        surface.bind();  // clean
        surface.resize(c.w, c.h);
        EXPECT_EQ(surface.getWidth(), c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(surface.getHeight(), c.expectH) << c.w << "x" << c.h;
        EXPECT_EQ(surface.isDirty(), c.dirty) << c.w << "x" << c.h;
    }
}

// With the limit lowered to 4096, a width of 5000 clamps to 4096 while the height of 100 is kept,
// and the call logs its warning exactly once.
TEST_F(CanvasSurfaceTest, OversizeClampsEachSideWithOneWarning) {
    CanvasSurface surface(host.get());
    surface.overrideMaxTextureSize(4096);
    surface.resize(5000, 100);
    EXPECT_EQ(surface.getWidth(), 4096u);
    EXPECT_EQ(surface.getHeight(), 100u);
    EXPECT_EQ(loggedCount("CanvasResize(5000, 100) exceeds the limitted size(4096) of this device."),
              1u);
}

// Both contexts draw through the one shared framebuffer; reading a after b has drawn shows a's
// texture kept its red, and the corner (19, 9) shows it kept its own 20 × 10 size.
TEST_F(CanvasSurfaceTest, SwitchingSurfacesKeepsEachPicture) {
    auto a = make2d(20, 10);
    auto b = make2d(40, 30);
    a->setFillStyle(0xFF0000FF);
    a->fillRect(0, 0, 20, 10);
    a->flushFrame();
    b->setFillStyle(0x00FF00FF);
    b->fillRect(0, 0, 40, 30);
    b->flushFrame();
    EXPECT_EQ(pixel(*a, 5, 5), 0xFF0000FFu);
    EXPECT_EQ(pixel(*b, 35, 25), 0x00FF00FFu);
    EXPECT_EQ(pixel(*a, 19, 9), 0xFF0000FFu);
}

// The surface is made the shared context's bound target and bound; destroying it must clear that
// target and leave the shadowed framebuffer binding at 0.
TEST_F(CanvasSurfaceTest, DestroyingTheBoundSurfaceUnbindsIt) {
    auto surface = std::make_unique<CanvasSurface>(host.get());
    Shared2dContext* shared = surface->getSharedContext();
    surface->getGLContext()->makeCurrent();
    shared->setBoundTarget(surface.get());
    surface->bind();
    surface.reset();
    EXPECT_EQ(shared->getBoundTarget(), nullptr);
    EXPECT_EQ(GLStateShadow::current()->framebuffer, 0u);
}

}  // namespace
}  // namespace velmo::test
