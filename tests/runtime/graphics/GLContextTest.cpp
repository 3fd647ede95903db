#include <gtest/gtest.h>

#include <memory>

#include "GLCallCounter.h"
#include "HeadlessGL.h"
#include "ShadowAudit.h"
#include "TestAttachment.h"
#include "platform/eagl/EAGLContext.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"

using velmo::GLBox;
using velmo::GLContext;
using velmo::GLStateShadow;
using velmo::ScreenMetrics;
using velmo::platform::EAGLContext;
using velmo::test::glCalls;

namespace {

// A canvas context with its script-set boxes.
struct FakeAttachment : velmo::test::TestAttachment {
    FakeAttachment() {
        viewport = {0, 0, 100, 50};
        scissor = {1, 2, 30, 40};
    }
};

GLStateShadow::Box box(int x, int y, int w, int h) {
    GLStateShadow::Box b;
    b.x = x, b.y = y, b.width = w, b.height = h;
    return b;
}

bool operator==(const GLStateShadow::Box& a, const GLStateShadow::Box& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

class GLContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        velmo::test::keepMesaDriverLoaded();
        ScreenMetrics::reset(nullptr);
        root = std::make_unique<GLContext>(nullptr, GLContext::kWindowAttributes);
    }
    void TearDown() override {
        child.reset();
        root.reset();
        EXPECT_EQ(GLContext::current(), nullptr);
        EXPECT_EQ(EAGLContext::currentContext(), nullptr);
        ScreenMetrics::reset(nullptr);
    }

    std::unique_ptr<GLContext> root;
    std::unique_ptr<GLContext> child;
};

TEST_F(GLContextTest, ConstructionLeavesTheNewContextCurrentWithItsFramebufferBound) {
    EXPECT_EQ(GLContext::current(), root.get());
    EXPECT_NE(root->getFramebuffer(), 0u);
    EXPECT_EQ(root->getStateShadow()->framebuffer, root->getFramebuffer());
    EXPECT_GE(root->getMaxTextureSize(), 2048);
    EXPECT_TRUE(root->hasPackedDepthStencil());
    EXPECT_EQ(velmo::test::auditShadow(*root->getStateShadow()), "");

    child = std::make_unique<GLContext>(root.get(), GLContext::kShared2dAttributes);
    EXPECT_EQ(GLContext::current(), child.get());
    EXPECT_EQ(child->getId(), root->getId() + 1);
    EXPECT_EQ(child->getMaxTextureSize(), root->getMaxTextureSize());
    EXPECT_FALSE(child->hasPackedDepthStencil());  // asked by a root only
    const GLStateShadow& r = *child->getStateShadow();
    EXPECT_EQ(r.blendSrcRGB, GLenum(GL_ONE));
    EXPECT_EQ(r.blendDstRGB, GLenum(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_NE(r.renderbuffer, 0u);  // its stencil renderbuffer, bound without storage
    EXPECT_EQ(velmo::test::auditShadow(r), "");
}

TEST_F(GLContextTest, SwitchingCostsNothingWhenCurrentAndFinishesOnlyWhenLeavingAChild) {
    child = std::make_unique<GLContext>(root.get(), GLContext::kShared2dAttributes);
    velmo::test::resetGLCalls();
    child->makeCurrent();
    EXPECT_EQ(glCalls.total, 0);

    root->makeCurrent();
    EXPECT_EQ(glCalls.glFinish, 1);
    EXPECT_EQ(glCalls.eglMakeCurrent, 1);
    EXPECT_EQ(GLStateShadow::current(), root->getStateShadow());
    EXPECT_EQ(EAGLContext::currentContext(), root->getEAGLContext());

    child->makeCurrent();
    EXPECT_EQ(glCalls.glFinish, 1);
    // Each context has its own EAGL context, so no state is re-issued on a switch.
    EXPECT_EQ(glCalls.glUseProgram, 0);
}

TEST_F(GLContextTest, ContextsShareObjectsThroughTheRoot) {
    child = std::make_unique<GLContext>(root.get(), GLContext::kShared2dAttributes);
    GLuint texture = GLStateShadow::genTexture();
    GLStateShadow::bindTexture(GL_TEXTURE_2D, texture);
    root->makeCurrent();
    EXPECT_TRUE(glIsTexture(texture));
    GLContext stranger(nullptr, GLContext::kWindowAttributes);  // a tree of its own
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(GLContextTest, DestroyingTheCurrentChildHandsOverToItsParent) {
    child = std::make_unique<GLContext>(root.get(), GLContext::kShared2dAttributes);
    child.reset();
    EXPECT_EQ(GLContext::current(), root.get());
    EXPECT_EQ(GLStateShadow::current(), root->getStateShadow());
    EXPECT_EQ(EAGLContext::currentContext(), root->getEAGLContext());
}

TEST_F(GLContextTest, BufferSizeMarksTheViewportForTheNextStencilResize) {
    child = std::make_unique<GLContext>(root.get(), GLContext::kShared2dAttributes);
    child->setBufferSize(0, 0);
    EXPECT_FALSE(child->isViewportDirty());
    child->setBufferSize(64, 32);
    EXPECT_TRUE(child->isViewportDirty());
    child->resizeStencilBuffer(64, 32);
    EXPECT_FALSE(child->isViewportDirty());
    EXPECT_TRUE(child->getStateShadow()->viewportBox == box(0, 0, 64, 32));
    GLint width = 0, height = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);

    child->setBufferSize(64, 32);  // the same size again: the viewport is left alone
    GLStateShadow::viewport(1, 1, 2, 2);
    child->resizeStencilBuffer(64, 32);
    EXPECT_TRUE(child->getStateShadow()->viewportBox == box(1, 1, 2, 2));
    EXPECT_EQ(velmo::test::auditShadow(*child->getStateShadow()), "");
}

TEST_F(GLContextTest, RootStencilBufferTakesTheSurfaceSize) {
    ScreenMetrics::setViewSize(2, 30, 20);
    GLuint stencil = root->getStencilBuffer();
    ASSERT_NE(stencil, 0u);
    EXPECT_EQ(root->getStencilBuffer(), stencil);
    GLint width = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    EXPECT_EQ(width, 60);
}

// Scale 2 and offset (10, 0): a canvas box drawn into the window lands on screen pixels; drawn
// into anything else it stays in canvas pixels.
TEST_F(GLContextTest, ViewportIsMappedOnlyIntoTheWindowFramebuffer) {
    ScreenMetrics::setViewSize(2, 100, 100);
    ScreenMetrics::setCanvasWidth(100);
    ScreenMetrics::setCanvasHeight(50);
    ScreenMetrics::setCanvasStyleLeft(5);
    ASSERT_EQ(ScreenMetrics::getScaleX(), 2.0f);
    ASSERT_EQ(ScreenMetrics::getScaleY(), 2.0f);
    ASSERT_EQ(ScreenMetrics::getOffsetX(), 10.0f);
    FakeAttachment owner;

    root->applyViewport(false);  // nothing attached: nothing done
    EXPECT_EQ(root->getStateShadow()->viewportBox.width, -1);

    root->setAttached(&owner);
    root->applyViewport(false);
    const GLStateShadow& r = *root->getStateShadow();
    // The canvas's box, 200 x 100 pixels, hangs from the top of the 200-pixel surface: GL, which
    // counts rows up from the bottom, has it from row 100.
    EXPECT_TRUE(r.viewportBox == box(10, 100, 200, 100));
    EXPECT_TRUE(r.scissorBox == box(12, 104, 60, 80));
    velmo::test::resetGLCalls();
    root->applyViewport(false);  // already mapped
    EXPECT_EQ(glCalls.glViewport + glCalls.glScissor, 0);
    root->applyViewport(true);
    EXPECT_EQ(glCalls.glViewport, 1);

    // Another framebuffer bound on the window context: canvas pixels again.
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, GLStateShadow::genFramebuffer());
    root->applyViewport(false);
    EXPECT_TRUE(r.viewportBox == box(0, 0, 100, 50));
    EXPECT_TRUE(r.scissorBox == box(1, 2, 30, 40));

    child = std::make_unique<GLContext>(root.get(), GLContext::kShared2dAttributes);
    child->setAttached(&owner);
    child->applyViewport(true);
    EXPECT_TRUE(child->getStateShadow()->viewportBox == box(0, 0, 100, 50));
    EXPECT_EQ(velmo::test::auditShadow(*child->getStateShadow()), "");
}

TEST_F(GLContextTest, FramebufferRestoreScopePutsTheWindowFramebufferBack) {
    ScreenMetrics::setViewSize(1, 40, 30);
    ScreenMetrics::setCanvasWidth(40);
    ScreenMetrics::setCanvasHeight(30);
    FakeAttachment owner;
    owner.viewport = {0, 0, 40, 30};
    root->setAttached(&owner);
    GLuint other = GLStateShadow::genFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, other);  // behind the record's back
    { velmo::FramebufferRestoreScope scope(root.get()); }
    GLint bound = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(GLuint(bound), root->getFramebuffer());
    EXPECT_EQ(viewport[2], 40);
    EXPECT_EQ(velmo::test::auditShadow(*root->getStateShadow()), "");
}

TEST_F(GLContextTest, EndFrameRollsDrawCountsOnlyForAnAttachedContextWithContent) {
    FakeAttachment owner;
    GLStateShadow::resetDrawCalls();
    GLStateShadow::drawArrays(GL_POINTS, 0, 0);
    root->endFrame();  // no owner
    root->setAttached(&owner);
    root->endFrame();  // no content
    EXPECT_EQ(GLStateShadow::drawCallsThisFrame, 1u);
    root->setHasContent(true);
    root->endFrame();  // content without a drawing buffer (WebGL straight into the window)
    EXPECT_EQ(GLStateShadow::drawCallsThisFrame, 0u);
    EXPECT_EQ(GLStateShadow::drawCallsLastFrame, 1u);
}

}  // namespace
