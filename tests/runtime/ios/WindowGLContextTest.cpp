/*
 * Runs IOSWindowGLContext on a headless GL driver, with a CAEAGLLayer whose presents land in an
 * EAGLCaptureBuffer standing for the screen. The fixture gives the layer 32 x 24 points at scale
 * 2, and layOut repeats the GL view's order: ScreenMetrics from the layer, then making the context
 * current, then attaching the layer's storage. The tests cover surface size and depth/stencil, a
 * presented clear colour, a canvas texture checked against a golden image, resizing, an empty
 * layer, turning capture off, and how EAGLContextScope switches between a host's context and the
 * runtime's. ScreenMetrics is global state, so it is reset in both SetUp and TearDown.
 */
#include <gtest/gtest.h>

#include <EGL/egl.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "HeadlessGL.h"
#include "LogCapture.h"
#include "ShadowAudit.h"
#include "TestAttachment.h"
#include "platform/eagl/CAEAGLLayer.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "platform/eagl/EAGLContext.h"
#include "platform/foundation/SystemLog.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/ios/EAGLContextScope.h"
#include "runtime/ios/IOSWindowGLContext.h"

using velmo::GLContext;
using velmo::GLStateShadow;
using velmo::IOSWindowGLContext;
using velmo::ScreenMetrics;
using velmo::platform::CAEAGLLayer;
using velmo::platform::EAGLCaptureBuffer;
using velmo::platform::EAGLContext;

namespace {

class WindowGLContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmo::test::keepMesaDriverLoaded();
        ScreenMetrics::reset(nullptr);
        layer.setBounds(32, 24);
        layer.setContentsScale(2);
        // Whatever the layer presents is captured in screen, which the tests read back pixel by
        // pixel.
        layer.setPresentTarget(&screen);
        window = std::make_unique<IOSWindowGLContext>();
    }
    void TearDown() override {
        // The window goes before the metrics reset, so it is never left running against cleared
        // metrics.
        window.reset();
        ScreenMetrics::reset(nullptr);
    }
    bool logged(const std::string& text) { return log.contains(text); }
    // Lays the view out as the GL view does: screen metrics from the layer, then storage.
    void layOut() {
        ScreenMetrics::setViewSize(layer.getContentsScale(), layer.getBoundsWidth(),
                                   layer.getBoundsHeight());
        // The context is current before the layer is attached, so the attach acts on this window's
        // context.
        window->makeCurrent();
        window->attachLayerSurface(&layer);
    }
    void clearWindow(float r, float g, float b) {
        // Every call goes through GLStateShadow so the shadow's record stays in step with the real
        // GL state; the audit at the end of the first test relies on that.
        GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, window->getFramebuffer());
        GLStateShadow::viewport(0, 0, window->getSurfaceWidth(), window->getSurfaceHeight());
        GLStateShadow::clearColor(r, g, b, 1);
        GLStateShadow::clear(GL_COLOR_BUFFER_BIT);
    }

    velmo::test::LogCapture log;
    CAEAGLLayer layer;
    EAGLCaptureBuffer screen;
    std::unique_ptr<IOSWindowGLContext> window;
};

TEST_F(WindowGLContextTest, SurfaceFollowsTheLayerAndPresentReachesTheScreen) {
    layOut();
    // 32 x 24 points at a contents scale of 2 give 64 x 48 pixels.
    EXPECT_EQ(window->getSurfaceWidth(), 64);
    EXPECT_EQ(window->getSurfaceHeight(), 48);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_FALSE(logged("Failed to make complete framebuffer"));
    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_EQ(depthBits, 24);
    EXPECT_EQ(stencilBits, 8);
    // Depth and stencil share a single renderbuffer, which matches the 24 depth and 8 stencil bits
    // above.
    EXPECT_EQ(window->getStencilBuffer(), window->getDepthRenderbuffer());

    clearWindow(1, 0.5f, 0);
    window->present();
    EXPECT_EQ(screen.presentCount(), 1u);
    ASSERT_EQ(screen.width(), 64);
    ASSERT_EQ(screen.height(), 48);
    // The clear colour (1, 0.5, 0, 1) reads back as 0xFF8000FF: R FF, G 0.5 * 255 ≈ 0x80, B 0, A
    // FF, packed from the high byte down. Checking opposite corners shows the whole surface was
    // filled.
    EXPECT_EQ(screen.pixel(0, 0), 0xFF8000FFu);
    EXPECT_EQ(screen.pixel(63, 47), 0xFF8000FFu);
    // Present leaves the bindings as the record has them.
    EXPECT_EQ(velmo::test::auditShadow(*window->getStateShadow()), "");
}

// The picture a frame draws through the drawing buffer, as the screen receives it.
TEST_F(WindowGLContextTest, FramePresentedThroughTheDrawingBufferMatchesItsGolden) {
    layOut();
    GLuint texture = GLStateShadow::genTexture();
    GLStateShadow::bindTexture(GL_TEXTURE_2D, texture);
    // A 4 x 2 canvas: a red-to-blue top row over a green-to-white bottom row.
    const uint8_t texels[32] = {255, 0,   0,   255, 170, 0,   85,  255, 85,  0,   170,
                                255, 0,   0,   255, 255, 0,   255, 0,   255, 85,  255,
                                85,  255, 170, 255, 170, 255, 255, 255, 255, 255};
    GLStateShadow::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                              texels);
    // Nearest filtering keeps each texel a solid block with no blending at the edges, so single
    // pixels can be checked exactly.
    GLStateShadow::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLStateShadow::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The style box placed at (8, 6) points: margins of 16 x 12 pixels on every side.
    ScreenMetrics::setCanvasWidth(4);
    ScreenMetrics::setCanvasHeight(2);
    ScreenMetrics::setCanvasStyleLeft(8);
    ScreenMetrics::setCanvasStyleTop(6);
    velmo::test::TestAttachment owner;
    window->setAttached(&owner);
    window->setPresentTexture(texture, true);
    window->endFrame();
    window->present();
    ASSERT_EQ(screen.width(), 64);
    velmo::test::Picture picture{screen.width(), screen.height(), screen.pixels()};
    // At scale 2 the margins are 16 x 12 pixels, leaving a 32 x 24 canvas in which each texel
    // covers 8 x 12 pixels. Pixel (0, 0) lies in the margin and is transparent black, (16, 12) is
    // the first, red texel, and (47, 35) is the canvas's last pixel, the white texel.
    EXPECT_EQ(picture.at(0, 0), 0u);
    EXPECT_EQ(picture.at(16, 12), 0xFF0000FFu);
    EXPECT_EQ(picture.at(47, 35), 0xFFFFFFFFu);
    EXPECT_TRUE(velmo::test::matchesGolden(picture, "window_present.png", 2));
    // The screen received what the framebuffer holds.
    velmo::test::Picture framebuffer = velmo::test::readFramebuffer(0, 0, 64, 48);
    EXPECT_EQ(framebuffer.rgba, picture.rgba);
}

// A window resized in one dimension gets a new surface of the new size, and the metrics follow.
TEST_F(WindowGLContextTest, ResizeInOneDimensionReachesSurfaceAndMetrics) {
    layOut();
    layer.setBounds(40, 24);
    // A width change alone, from 32 to 40 points, counts as a change. The surface width becomes 40
    // * 2 = 80, and the window height stays at 24 points.
    EXPECT_TRUE(ScreenMetrics::viewFrameChanged(2, 32, 24, 40, 24));
    EXPECT_EQ(ScreenMetrics::getSurfaceWidth(), 80);
    EXPECT_EQ(ScreenMetrics::getWindowHeight(), 24);
    // Until the layer is attached again, the old 64 x 48 storage stays in place.
    window->attachLayerSurface(&layer);
    EXPECT_EQ(window->getSurfaceWidth(), 80);
    EXPECT_EQ(window->getSurfaceHeight(), 48);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    clearWindow(0, 0, 1);
    window->present();
    EXPECT_EQ(screen.width(), 80);
    EXPECT_EQ(screen.height(), 48);
    // Column 79 exists only in the wider surface, so its blue pixel shows the new size was
    // presented.
    EXPECT_EQ(screen.pixel(79, 0), 0x0000FFFFu);
}

TEST_F(WindowGLContextTest, EmptyLayerIsLoggedAndNothingIsShown) {
    // A zero width gives the layer nothing to back storage with.
    layer.setBounds(0, 24);
    layOut();
    // Both the storage failure and the incomplete framebuffer are logged.
    EXPECT_TRUE(logged("set render buffer failed"));
    EXPECT_TRUE(logged("Failed to make complete framebuffer object 0x"));
    window->present();  // no storage from a layer: refused, nothing reaches the screen
    EXPECT_EQ(screen.presentCount(), 0u);

    // The failure leaves nothing stuck: attaching again after a real size gives a complete
    // framebuffer.
    layer.setBounds(32, 24);  // the next layout with a real size recovers
    window->attachLayerSurface(&layer);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    window->present();
    EXPECT_EQ(screen.presentCount(), 1u);
}

TEST_F(WindowGLContextTest, CapturingCanBeTurnedOffBetweenFrames) {
    layOut();
    // With capture off the present is still counted, but no pixels are stored, so the width stays
    // 0.
    screen.setCapturing(false);
    clearWindow(0, 1, 0);
    window->present();
    EXPECT_EQ(screen.presentCount(), 1u);
    EXPECT_EQ(screen.width(), 0);
    layer.setPresentTarget(nullptr);  // off screen: present succeeds, nothing is shown
    window->present();
    // The count stays at 1, and the missing target is not reported as a failed swap.
    EXPECT_EQ(screen.presentCount(), 1u);
    EXPECT_FALSE(logged("swap buffer failed"));
}

// The thread's context before the runtime's (a host's own, of another share group) is the one the
// scope hands the thread back to.
TEST(EAGLContextScope, SeparatesTheRuntimesContextFromTheHosts) {
    velmo::test::keepMesaDriverLoaded();
    // This context stands for a host's own, made outside the runtime and current on the thread
    // before the scope exists.
    std::shared_ptr<EAGLContext> host = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2);
    ASSERT_TRUE(host);
    ASSERT_TRUE(EAGLContext::setCurrentContext(host));

    velmo::EAGLContextScope scope;
    // The scope takes whatever context is current when it is built as the other one.
    EXPECT_EQ(scope.getOtherContext(), host);
    std::unique_ptr<IOSWindowGLContext> window;
    {
        velmo::EAGLContextScopeGuard inside(scope);
        // Inside the guard the runtime's own context is current, and it has none yet, so both the
        // EAGL and the EGL level are empty.
        EXPECT_EQ(EAGLContext::currentContext(), nullptr);  // the runtime has none yet
        EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
        // Created inside the guard, the window's context becomes the one the scope calls its own.
        window = std::make_unique<IOSWindowGLContext>();
    }
    // Leaving the guard gives the host's context back at both the EAGL and the EGL level.
    EXPECT_EQ(EAGLContext::currentContext(), host);
    EXPECT_EQ(eglGetCurrentContext(), host->eglContextHandle());
    EXPECT_EQ(scope.getMyContext(), window->getEAGLContext());

    {
        velmo::EAGLContextScopeGuard inside(scope);
        EXPECT_EQ(EAGLContext::currentContext(), window->getEAGLContext());
        EXPECT_EQ(GLContext::current(), window.get());
        GLint framebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        // Switching away and back leaves the window's framebuffer binding in place.
        EXPECT_EQ(GLuint(framebuffer), window->getFramebuffer());  // its GL state is intact
        // Destroying the window inside the guard clears the current context, and the scope forgets
        // it, as getMyContext shows below.
        window.reset();
        EXPECT_EQ(EAGLContext::currentContext(), nullptr);
    }
    EXPECT_EQ(EAGLContext::currentContext(), host);
    EXPECT_EQ(eglGetCurrentContext(), host->eglContextHandle());
    EXPECT_EQ(scope.getMyContext(), nullptr);
    // Clearing the host's context leaves no context current on the thread.
    EAGLContext::setCurrentContext(nullptr);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

}  // namespace
