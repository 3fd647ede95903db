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

// Leaving a child, the main thread does not wait for its drawing: the next context waits for a
// fence in the driver. GL ES promises another context of the group the child's results only after
// a finish or a waited fence; a flush alone holds on this driver only.
TEST_F(GLContextTest, SwitchingCostsNothingWhenCurrentAndHandsAChildsWorkOverByAFence) {
    child = std::make_unique<GLContext>(root.get(), GLContext::kShared2dAttributes);
    velmo::test::resetGLCalls();
    child->makeCurrent();
    EXPECT_EQ(glCalls.total, 0);

    root->makeCurrent();
    EXPECT_EQ(glCalls.eglCreateSync, 1);
    EXPECT_EQ(glCalls.glFlush, 1);
    EXPECT_EQ(glCalls.eglMakeCurrent, 1);
    EXPECT_EQ(glCalls.eglWaitSync, 1);
    EXPECT_EQ(glCalls.eglDestroySync, 1);
    EXPECT_EQ(glCalls.glFinish, 0);
    EXPECT_EQ(GLStateShadow::current(), root->getStateShadow());
    EXPECT_EQ(EAGLContext::currentContext(), root->getEAGLContext());

    velmo::test::resetGLCalls();
    child->makeCurrent();
    EXPECT_EQ(glCalls.eglCreateSync, 0);  // leaving the root hands nothing over
    EXPECT_EQ(glCalls.glFlush, 0);
    // Each context has its own EAGL context, so no state is re-issued on a switch.
    EXPECT_EQ(glCalls.glUseProgram, 0);
}

// A context made while a child is current takes the child's work over as a switch does, once.
TEST_F(GLContextTest, AContextMadeAfterAChildWaitsForItsWork) {
    child = std::make_unique<GLContext>(root.get(), GLContext::kShared2dAttributes);
    velmo::test::resetGLCalls();
    GLContext second(root.get(), GLContext::kShared2dAttributes);
    EXPECT_EQ(glCalls.eglCreateSync, 1);
    EXPECT_EQ(glCalls.eglWaitSync, 1);
    EXPECT_EQ(glCalls.eglDestroySync, 1);
    EXPECT_EQ(glCalls.glFinish, 0);
    EXPECT_EQ(GLContext::current(), &second);
    root->makeCurrent();
}

// A driver without fences: the main thread waits for the child's work as it leaves it.
TEST_F(GLContextTest, LeavingAChildFinishesItsWorkWhereTheDriverHasNoFence) {
    child = std::make_unique<GLContext>(root.get(), GLContext::kShared2dAttributes);
    velmo::test::resetGLCalls();
    velmo::test::refuseFences = true;
    root->makeCurrent();
    velmo::test::refuseFences = false;
    EXPECT_EQ(glCalls.eglCreateSync, 1);
    EXPECT_EQ(glCalls.glFinish, 1);
    EXPECT_EQ(glCalls.eglWaitSync, 0);
    EXPECT_EQ(glCalls.eglDestroySync, 0);
}

// Left without a finish, a child's long drawing is still what the parent reads and draws with:
// 200 blended passes over a texture, each adding 1, read back in the parent through a framebuffer
// of its own, and copied there into another texture.
TEST_F(GLContextTest, WhatAChildDrewIsWhatItsParentReadsAfterTheSwitch) {
    constexpr int kSide = 256, kPasses = 200;
    child = std::make_unique<GLContext>(root.get(), GLContext::kShared2dAttributes);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint childTarget = 0;
    glGenFramebuffers(1, &childTarget);
    glBindFramebuffer(GL_FRAMEBUFFER, childTarget);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    const char* vertexSource = "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }";
    const char* fragmentSource =
        "precision mediump float; void main() { gl_FragColor = vec4(1.0 / 255.0); }";
    GLuint program = velmo::test::linkProgram(vertexSource, fragmentSource, {"p"});
    glUseProgram(program);
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glViewport(0, 0, kSide, kSide);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    for (int i = 0; i < kPasses; ++i)
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glDisable(GL_BLEND);
    glUseProgram(0);
    glDeleteProgram(program);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &childTarget);
    glBindTexture(GL_TEXTURE_2D, 0);

    root->makeCurrent();
    GLuint rootTarget = 0;
    glGenFramebuffers(1, &rootTarget);
    glBindFramebuffer(GL_FRAMEBUFFER, rootTarget);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    uint8_t read[4] = {};
    glReadPixels(kSide / 2, kSide / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, read);
    EXPECT_EQ(int(read[0]), kPasses);
    EXPECT_EQ(int(read[3]), kPasses);
    GLuint copy = 0;
    glGenTextures(1, &copy);
    glBindTexture(GL_TEXTURE_2D, copy);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, kSide, kSide, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy, 0);
    read[0] = 0;
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, read);
    EXPECT_EQ(int(read[0]), kPasses);
    glDeleteTextures(1, &copy);
    glDeleteTextures(1, &texture);
    glDeleteFramebuffers(1, &rootTarget);
    // Raw GL above: the records are put back to what GL holds.
    glBindTexture(GL_TEXTURE_2D, root->getStateShadow()->unitBindings[0].names[0]);
    glBindFramebuffer(GL_FRAMEBUFFER, root->getStateShadow()->framebuffer);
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
