// The splash logo on a headless window GL context: nothing made for "velmo.logo" 0; the start-up
// fade read back at the screen's centre; the corner form after a resume; the logo's size; the
// state record equal to GL after a draw, with the game's blend function kept.

#include <gtest/gtest.h>

#include <memory>

#include "HeadlessGL.h"
#include "ShadowAudit.h"
#include "platform/eagl/CAEAGLLayer.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "runtime/core/Options.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/image/system/VelmoSplash.h"
#include "runtime/ios/IOSWindowGLContext.h"

namespace velmo::test {
namespace {

class VelmoSplashTest : public ::testing::Test {
protected:
    void open(int width, int height) {
        keepMesaDriverLoaded();
        layer.setBounds(width, height);
        layer.setContentsScale(1);
        layer.setPresentTarget(&screen);
        ScreenMetrics::reset(nullptr);
        ScreenMetrics::setViewSize(1, width, height);
        window = std::make_unique<IOSWindowGLContext>();
        window->makeCurrent();
        window->attachLayerSurface(&layer);
        surfaceWidth = width;
        surfaceHeight = height;
    }
    void TearDown() override {
        splash.reset();
        window.reset();
        ScreenMetrics::reset(nullptr);
        Options::shared().remove("velmo.logo");
    }
    void makeSplash(int flags) {
        Options::shared().set("velmo.logo", std::to_string(flags));
        splash = std::make_unique<VelmoSplash>();
    }
    // Draws frames of 1/60 s until `seconds` have passed since the splash began.
    void runFor(double seconds) {
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i)
            splash->draw(window.get(), 1.0f / 60);
    }
    Picture windowPixels() {
        GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, window->getFramebuffer());
        return readFramebuffer(0, 0, surfaceWidth, surfaceHeight);
    }
    uint8_t centreAlpha() {
        return uint8_t(windowPixels().at(surfaceWidth / 2, surfaceHeight / 2) & 0xFF);
    }
    // Columns of the centre row where the logo is more than half opaque.
    int logoWidth() {
        Picture p = windowPixels();
        int columns = 0;
        for (int x = 0; x < surfaceWidth; ++x)
            columns += (p.at(x, surfaceHeight / 2) & 0xFF) > 128 ? 1 : 0;
        return columns;
    }

    platform::CAEAGLLayer layer;
    platform::EAGLCaptureBuffer screen;
    std::unique_ptr<IOSWindowGLContext> window;
    std::unique_ptr<VelmoSplash> splash;
    int surfaceWidth = 0, surfaceHeight = 0;
};

TEST_F(VelmoSplashTest, ZeroMakesNothing) {
    open(32, 32);
    makeSplash(0);
    GLStateShadow::clearColor(0, 1, 0, 1);
    GLStateShadow::clear(GL_COLOR_BUFFER_BIT);
    runFor(1.0);
    splash->pause();
    splash->resume();
    runFor(1.0);
    EXPECT_FALSE(splash->hasGLObjects());
    EXPECT_EQ(windowPixels().at(16, 16), 0x00FF00FFu);
}

TEST_F(VelmoSplashTest, TheStartUpLogoFadesInHoldsAndIsGoneAfterTwoSecondsUntilTheGameRuns) {
    open(64, 64);
    makeSplash(VelmoSplash::kShowAtStart);
    runFor(0.5);
    EXPECT_NEAR(centreAlpha(), 128, 6);
    runFor(1.0);  // 1.5 s
    EXPECT_EQ(centreAlpha(), 255);
    runFor(2.5);  // 4 s, and the game has not drawn: the screen stays cleared, the logo gone
    EXPECT_EQ(centreAlpha(), 0);
    EXPECT_TRUE(splash->hasGLObjects());

    // The game's first frame: the logo shows fully, then fades out over a second, and goes.
    splash->finish();
    splash->draw(window.get(), 1.0f / 60);
    EXPECT_GE(centreAlpha(), 250);
    runFor(1.1);
    EXPECT_FALSE(splash->hasGLObjects()) << "without bit 2 nothing is kept";
}

TEST_F(VelmoSplashTest, AfterAResumeTheLogoFadesInTheCornerOverTheGame) {
    open(64, 32);
    makeSplash(VelmoSplash::kShowAfterResume);
    GLStateShadow::clearColor(0, 0, 1, 1);
    GLStateShadow::clear(GL_COLOR_BUFFER_BIT);
    runFor(0.5);
    EXPECT_FALSE(splash->hasGLObjects()) << "nothing at start";
    splash->pause();
    splash->resume();
    splash->draw(window.get(), 1.0f / 60);
    Picture p = windowPixels();
    EXPECT_EQ(p.at(63, 0), 0x0000FFFFu) << "the game's picture stays (no clear)";
    EXPECT_NE(p.at(2, 30), 0x0000FFFFu) << "the logo's lower-left corner, at the screen's";
    // Half faded: the premultiplied logo is blended over the game (ONE, ONE_MINUS_SRC_ALPHA),
    // whatever blend function the game left (here GL's ONE, ZERO, which would drop the game's
    // blue under the logo).
    runFor(0.5);
    GLStateShadow::clear(GL_COLOR_BUFFER_BIT);  // the game's next frame
    splash->draw(window.get(), 1.0f / 60);
    EXPECT_GT(windowPixels().at(2, 30) >> 8 & 0xFF, 180u);
    runFor(0.6);
    EXPECT_TRUE(splash->hasGLObjects()) << "bit 2 keeps them for the next resume";
    GLStateShadow::clear(GL_COLOR_BUFFER_BIT);
    runFor(0.2);
    EXPECT_EQ(windowPixels().at(2, 30), 0x0000FFFFu) << "faded out";
}

TEST_F(VelmoSplashTest, TheLogoIsThirtyPercentOfTheShorterSide) {
    for (auto [w, h] : {std::pair{200, 100}, std::pair{100, 200}}) {
        open(w, h);
        makeSplash(VelmoSplash::kShowAtStart);
        runFor(1.5);
        EXPECT_NEAR(logoWidth(), 30, 2) << w << "x" << h;
        splash.reset();
        window.reset();
    }
}

TEST_F(VelmoSplashTest, ADrawPutsBackEveryPieceOfStateItTouched) {
    open(32, 32);
    GLStateShadow* record = window->getStateShadow();
    // A game's state: a program with two attributes from a buffer, blending with its own
    // function, depth and stencil tests, another unit, a viewport, a clear colour, unpack 8.
    const char* vs = "attribute vec4 p; attribute vec4 q; void main() { gl_Position = p + q; }";
    const char* fs = "precision mediump float; void main() { gl_FragColor = vec4(1.0); }";
    GLuint program = velmo::test::linkProgram(vs, fs, {"p", "q"});
    GLStateShadow::useProgram(program);
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    GLStateShadow::bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    GLStateShadow::vertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, reinterpret_cast<void*>(4));
    GLStateShadow::enableVertexAttribArray(0);
    GLStateShadow::vertexAttribPointer(1, 2, GL_FLOAT, GL_TRUE, 8, nullptr);
    GLStateShadow::bindBuffer(GL_ARRAY_BUFFER, buffers[1]);  // attribute 0 still reads buffer 0
    GLStateShadow::enable(GL_BLEND);
    GLStateShadow::blendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
    GLStateShadow::enable(GL_DEPTH_TEST);
    GLStateShadow::enable(GL_STENCIL_TEST);
    GLStateShadow::activeTexture(GL_TEXTURE3);
    GLStateShadow::viewport(1, 2, 20, 10);
    GLStateShadow::clearColor(0.25f, 0.5f, 0.75f, 1);
    GLStateShadow::pixelStorei(GL_UNPACK_ALIGNMENT, 8);
    ASSERT_EQ(auditShadow(*record), "");

    for (int flags : {VelmoSplash::kShowAtStart, VelmoSplash::kShowAfterResume}) {
        makeSplash(flags);
        if (flags == VelmoSplash::kShowAfterResume) {
            splash->pause();
            splash->resume();
        }
        runFor(0.5);  // the first draw makes the GL objects too
        EXPECT_TRUE(splash->hasGLObjects());
        EXPECT_EQ(auditShadow(*record), "") << "flags " << flags;
        GLint buffer = 0;
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        EXPECT_EQ(GLuint(buffer), buffers[0]) << "the attribute reads its own buffer again";
        GLint blend = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &blend);
        EXPECT_EQ(blend, GL_SRC_ALPHA);
        splash.reset();
    }
    glDeleteBuffers(2, buffers);
    glDeleteProgram(program);
}

}  // namespace
}  // namespace velmo::test
