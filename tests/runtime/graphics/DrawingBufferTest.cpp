#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "HeadlessGL.h"
#include "ShadowAudit.h"
#include "TestAttachment.h"
#include "platform/foundation/SystemLog.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/DrawingBuffer.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"

using velmo::DrawingBuffer;
using velmo::GLContext;
using velmo::GLStateShadow;
using velmo::ScreenMetrics;
using velmo::test::Picture;

namespace {

constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF,
                   kWhite = 0xFFFFFFFF, kClear = 0x00000000;

// A root context whose default framebuffer has a colour renderbuffer of the surface size, as the
// window's has, and a 2 x 2 texture: red, green in its first row (v = 0), blue, white in its
// second.
class DrawingBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmo::test::keepMesaDriverLoaded();
        ScreenMetrics::reset(nullptr);
        root = std::make_unique<GLContext>(nullptr, GLContext::kWindowAttributes);
        texture = GLStateShadow::genTexture();
        GLStateShadow::bindTexture(GL_TEXTURE_2D, texture);
        const uint8_t texels[16] = {255, 0, 0,   255, 0,   255, 0,   255,
                                    0,   0, 255, 255, 255, 255, 255, 255};
        GLStateShadow::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                                  texels);
        GLStateShadow::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GLStateShadow::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        GLStateShadow::resetDrawCalls();
    }
    void TearDown() override {
        root.reset();
        ScreenMetrics::reset(nullptr);
    }

    // Surface of width x height pixels at scale 1 with the picture offset by (x, y) points.
    void setSurface(int width, int height, float offsetX, float offsetY) {
        ScreenMetrics::setViewSize(1, float(width), float(height));
        ScreenMetrics::setCanvasStyleTransform(1, 0, 0, 1, offsetX, offsetY);
        root->makeCurrent();
        GLuint colour = GLStateShadow::genRenderbuffer();
        GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, root->getFramebuffer());
        GLStateShadow::bindRenderbuffer(GL_RENDERBUFFER, colour);
        GLStateShadow::renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
        GLStateShadow::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                               GL_RENDERBUFFER, colour);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        surfaceWidth = width;
        surfaceHeight = height;
    }

    Picture presentAndRead(bool flip, velmo::PresentPlacement where =
                                          velmo::PresentPlacement::BetweenMargins) {
        root->setPresentTexture(texture, flip, 0, 0, where);
        root->getDrawingBuffer()->present();
        return velmo::test::readFramebuffer(0, 0, surfaceWidth, surfaceHeight);
    }

    // The viewport the present left in the record.
    void expectViewport(const GLStateShadow::Box& expected) {
        const GLStateShadow::Box& v = root->getStateShadow()->viewportBox;
        EXPECT_EQ(v.x, expected.x);
        EXPECT_EQ(v.y, expected.y);
        EXPECT_EQ(v.width, expected.width);
        EXPECT_EQ(v.height, expected.height);
    }

    std::unique_ptr<GLContext> root;
    GLuint texture = 0;
    int surfaceWidth = 0, surfaceHeight = 0;
};

TEST_F(DrawingBufferTest, ViewportCentresThePictureWithTheScreenOffsets) {
    struct Case {
        int width, height;
        float offsetX, offsetY;
        GLStateShadow::Box expected;
    };
    const Case cases[] = {
        {1000, 600, 10.7f, 0, {10, 0, 980, 600}},
        {40, 24, 4.7f, 2.2f, {4, 2, 32, 20}},
        {40, 24, -3.5f, 0, {-3, 0, 46, 24}},  // truncated toward zero, margins outside
        {40, 24, 0, 0, {0, 0, 40, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        setSurface(c.width, c.height, c.offsetX, c.offsetY);
        presentAndRead(true);
        expectViewport(c.expected);
    }
}

// A page's canvas is shown in its box: one without a CSS size at its buffer size from the
// surface's top-left corner, cropped on the right and at the bottom when it is larger; a
// mini-game's screen canvas fills the surface whatever its size.
TEST_F(DrawingBufferTest, APagesCanvasIsShownInItsBoxFromTheTopLeft) {
    using velmo::PresentPlacement;
    struct Case {
        int canvasWidth, canvasHeight;
        PresentPlacement where;
        GLStateShadow::Box expected;
    };
    const Case cases[] = {
        {20, 12, PresentPlacement::CanvasBox, {0, 12, 20, 12}},
        {80, 48, PresentPlacement::CanvasBox, {0, -24, 80, 48}},
        {20, 12, PresentPlacement::BetweenMargins, {0, 0, 40, 24}},
        {80, 48, PresentPlacement::BetweenMargins, {0, 0, 40, 24}},
    };
    for (const Case& c : cases) {
        const bool inBox = c.where == PresentPlacement::CanvasBox;
        SCOPED_TRACE(std::to_string(c.canvasWidth) + (inBox ? " in its box" : " between margins"));
        setSurface(40, 24, 0, 0);  // no style size: the box is the canvas's own size
        ScreenMetrics::setCanvasWidth(c.canvasWidth);
        ScreenMetrics::setCanvasHeight(c.canvasHeight);
        Picture picture = presentAndRead(true, c.where);
        expectViewport(c.expected);
        if (!inBox || c.canvasWidth != 20)
            continue;
        // Top-first read-back: the texture's four texels over 20 x 12 pixels at the top left.
        EXPECT_EQ(picture.at(0, 0), kRed);
        EXPECT_EQ(picture.at(19, 0), kGreen);
        EXPECT_EQ(picture.at(0, 11), kBlue);
        EXPECT_EQ(picture.at(19, 11), kWhite);
        EXPECT_EQ(picture.at(20, 0), kClear);
        EXPECT_EQ(picture.at(0, 12), kClear);
    }
}

// Flip true shows the texture's first row at the top of the screen; flip false, the usual
// orientation of a render target, shows it at the bottom. The margins are cleared.
TEST_F(DrawingBufferTest, PresentReadBackWithOffsetAndFlip) {
    setSurface(40, 24, 4.7f, 2.2f);  // picture at x 4..35, y 2..21 (from the bottom)
    Picture flipped = presentAndRead(true);
    // Top-first read-back: the picture spans rows 2..21 and columns 4..35.
    EXPECT_EQ(flipped.at(0, 12), kClear);
    EXPECT_EQ(flipped.at(39, 12), kClear);
    EXPECT_EQ(flipped.at(20, 0), kClear);
    EXPECT_EQ(flipped.at(20, 23), kClear);
    EXPECT_EQ(flipped.at(5, 3), kRed);
    EXPECT_EQ(flipped.at(34, 3), kGreen);
    EXPECT_EQ(flipped.at(5, 20), kBlue);
    EXPECT_EQ(flipped.at(34, 20), kWhite);
    EXPECT_TRUE(velmo::test::matchesGolden(flipped, "drawing_buffer_flip.png", 2));
    EXPECT_EQ(GLStateShadow::drawCallsThisFrame, 1u);
    // Everything present set went through the record.
    EXPECT_EQ(velmo::test::auditShadow(*root->getStateShadow()), "");
}

TEST_F(DrawingBufferTest, UnflippedBufferShowsTheRenderTargetOrientation) {
    setSurface(40, 24, 4.7f, 2.2f);
    Picture picture = presentAndRead(false);
    EXPECT_EQ(picture.at(5, 3), kBlue);
    EXPECT_EQ(picture.at(34, 20), kGreen);
    EXPECT_TRUE(velmo::test::matchesGolden(picture, "drawing_buffer_noflip.png", 2));
    // The quad is chosen once: a later flip request changes nothing.
    Picture again = presentAndRead(true);
    EXPECT_FALSE(root->getDrawingBuffer()->isFlipped());
    EXPECT_EQ(again.at(5, 3), kBlue);
}

TEST_F(DrawingBufferTest, TextureZeroStillDrawsAndCounts) {
    setSurface(8, 8, 0, 0);
    root->setPresentTexture(0, true);
    root->getDrawingBuffer()->present();
    EXPECT_EQ(GLStateShadow::drawCallsThisFrame, 1u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawingBufferTest, EndFramePresentsTheAttachedTextureAndRollsTheCount) {
    setSurface(16, 16, 0, 0);
    velmo::test::TestAttachment owner;
    root->setPresentTexture(texture, true);
    EXPECT_TRUE(root->getHasContent());
    root->endFrame();  // nothing attached yet: nothing drawn
    EXPECT_EQ(velmo::test::readFramebuffer(0, 0, 16, 16).at(0, 0), kClear);
    root->setAttached(&owner);
    root->endFrame();
    Picture picture = velmo::test::readFramebuffer(0, 0, 16, 16);
    EXPECT_EQ(picture.at(0, 0), kRed);
    EXPECT_EQ(picture.at(15, 15), kWhite);
    EXPECT_EQ(GLStateShadow::drawCallsLastFrame, 1u);
    EXPECT_EQ(GLStateShadow::drawCallsThisFrame, 0u);
}

TEST_F(DrawingBufferTest, ProgramIsSharedByTheWholeTree) {
    GLContext child(root.get(), GLContext::kShared2dAttributes);
    velmo::DrawingBufferProgram* program = child.getPresentProgram();
    EXPECT_EQ(program, root->getPresentProgram());
    EXPECT_NE(program->program, 0u);
    EXPECT_GE(program->positionLocation, 0);
    EXPECT_GE(program->coordLocation, 0);
}

TEST_F(DrawingBufferTest, ShaderFailureLogsAtMost200BytesOfItsLog) {
    std::mutex mutex;
    std::vector<std::string> lines;
    velmo::platform::setSystemLogSink([&](std::string_view line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(line);
    });
    std::string source = "void main() {";
    for (int i = 0; i < 40; ++i)
        source += " undeclared_" + std::to_string(i) + " = 1;";
    source += " }";
    GLuint shader = velmo::DrawingBufferProgram::createShader(GL_VERTEX_SHADER, source.c_str());
    velmo::platform::setSystemLogSink(nullptr);
    EXPECT_EQ(shader, 0u);
    const std::string prefix = "WARNING:DrawingBuffer::createShader fail: ";
    std::string log;
    for (const std::string& line : lines) {
        if (size_t at = line.find(prefix); at != std::string::npos)
            log = line.substr(at + prefix.size());
    }
    EXPECT_GT(log.size(), 100u);
    EXPECT_LE(log.size(), 200u);
}

}  // namespace
