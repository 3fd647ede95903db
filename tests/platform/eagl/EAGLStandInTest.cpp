#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>
#include <string>

#include "GLCallCounter.h"
#include "HeadlessGL.h"
#include "platform/eagl/CAEAGLLayer.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "platform/eagl/EAGLContext.h"

using velmo::platform::CAEAGLLayer;
using velmo::platform::EAGLContext;
using velmo::platform::glExtensionListHas;

namespace {

// Makes `context` current, checks that it is an ES 2.0 context and makes a texture in it (0 when
// it cannot be made current).
GLuint textureMadeIn(const std::shared_ptr<EAGLContext>& context) {
    if (!EAGLContext::setCurrentContext(context))
        return 0;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).rfind(
                  "OpenGL ES 2.0", 0),
              0u);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    return texture;
}

TEST(EAGLStandIn, ExtensionNamesMatchWholeWordsOnly) {
    const char* list = "GL_OES_depth24 GL_OES_packed_depth_stencil GL_EXT_discard_framebuffer";
    struct Case {
        const char* name;
        bool has;
    };
    const Case cases[] = {
        {"GL_OES_depth24", true},             {"GL_OES_packed_depth_stencil", true},
        {"GL_EXT_discard_framebuffer", true}, {"GL_OES_depth", false},
        {"depth24", false},                   {"GL_OES_packed_depth_stencil2", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glExtensionListHas(list, c.name), c.has) << c.name;
    EXPECT_FALSE(glExtensionListHas(nullptr, "GL_OES_depth24"));
}

TEST(EAGLStandIn, LayerDrawableSize) {
    CAEAGLLayer layer;
    struct Case {
        float width, height, scale;
        int pixelsWide, pixelsHigh;
    };
    const Case cases[] = {
        {320, 568, 2, 640, 1136}, {320.7f, 10, 3, 962, 30}, {0, 10, 2, 0, 20},
        {10, 10, 0, 0, 0},        {10, 10, NAN, 0, 0},      {-5, 10, 1, 0, 10},
        {1e9f, 10, 1, 0, 10},
    };
    for (const Case& c : cases) {
        layer.setBounds(c.width, c.height);
        layer.setContentsScale(c.scale);
        EXPECT_EQ(layer.drawableWidth(), c.pixelsWide) << c.width << " @" << c.scale;
        EXPECT_EQ(layer.drawableHeight(), c.pixelsHigh) << c.height << " @" << c.scale;
    }
    EXPECT_TRUE(layer.setDrawableProperties(false, velmo::platform::kEAGLColorFormatRGBA8));
    EXPECT_FALSE(layer.setDrawableProperties(true, velmo::platform::kEAGLColorFormatRGBA8));
    EXPECT_FALSE(layer.setDrawableProperties(false, "EAGLColorFormatRGB565"));
}

TEST(EAGLStandIn, ContextsOfOneGroupShareAndOthersDoNot) {
    velmo::test::keepMesaDriverLoaded();
    EXPECT_EQ(EAGLContext::create(velmo::platform::EAGLRenderingAPI(3)), nullptr);
    auto first = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2);
    ASSERT_TRUE(first);
    auto second = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2,
                                      first->sharegroup());
    auto stranger = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2);
    GLuint texture = textureMadeIn(first);
    ASSERT_NE(texture, 0u);
    first.reset();  // the group outlives its first member
    EXPECT_NE(EAGLContext::currentContext(), nullptr) << "the thread still holds it";
    ASSERT_TRUE(EAGLContext::setCurrentContext(second));
    EXPECT_TRUE(glIsTexture(texture));
    auto third = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2,
                                     second->sharegroup());
    ASSERT_TRUE(EAGLContext::setCurrentContext(third));
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(EAGLContext::setCurrentContext(stranger));
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_TRUE(EAGLContext::setCurrentContext(nullptr));
    EXPECT_EQ(EAGLContext::currentContext(), nullptr);
}

// The context made beside the driver's load goes to the first new group only, and works on the
// thread that takes it: a second group gets a context of its own, not the same one again.
TEST(EAGLStandIn, ContextMadeWhileTheDriverLoadsGoesToOneGroup) {
    velmo::test::keepMesaDriverLoaded();
    EAGLContext::prepareInBackground();
    auto first = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2);
    auto member = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2, first->sharegroup());
    auto stranger = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2);
    ASSERT_TRUE(first && member && stranger);
    EXPECT_NE(first->eglContextHandle(), stranger->eglContextHandle());
    GLuint texture = textureMadeIn(first);
    ASSERT_NE(texture, 0u);
    ASSERT_TRUE(EAGLContext::setCurrentContext(member));
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(EAGLContext::setCurrentContext(stranger));
    EXPECT_FALSE(glIsTexture(texture));
    EAGLContext::setCurrentContext(nullptr);
}

TEST(EAGLStandIn, StorageAndPresentNeedTheirPreconditions) {
    velmo::test::keepMesaDriverLoaded();
    auto context = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2);
    CAEAGLLayer layer;
    velmo::platform::EAGLCaptureBuffer screen;
    layer.setBounds(8, 8);
    layer.setPresentTarget(&screen);
    EXPECT_FALSE(context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer))
        << "not current";
    ASSERT_TRUE(EAGLContext::setCurrentContext(context));
    EXPECT_FALSE(context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer))
        << "no renderbuffer bound";
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    EXPECT_FALSE(context->renderbufferStorageFromDrawable(GL_TEXTURE_2D, &layer));
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER)) << "no layer storage yet";
    ASSERT_TRUE(context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
    EXPECT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(screen.presentCount(), 1u);
    EXPECT_EQ(screen.width(), 8);
    {
        CAEAGLLayer other;  // a second layer takes over the renderbuffer, then goes away
        other.setBounds(4, 4);
        ASSERT_TRUE(context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, &other));
    }
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER)) << "its layer is gone";
    EXPECT_EQ(screen.presentCount(), 1u);
    EAGLContext::setCurrentContext(nullptr);
}

TEST(EAGLStandIn, PresentHandsTheFramesCommandsOnEvenUnread) {
    // A frame nobody reads back (a headless run between dumps, a layer on no screen) is still
    // flushed: otherwise the driver keeps every draw of every frame.
    velmo::test::keepMesaDriverLoaded();
    auto context = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2);
    ASSERT_TRUE(EAGLContext::setCurrentContext(context));
    velmo::platform::EAGLCaptureBuffer screen;
    screen.setCapturing(false);
    CAEAGLLayer onScreen, offScreen;
    onScreen.setBounds(8, 8);
    onScreen.setPresentTarget(&screen);
    offScreen.setBounds(8, 8);
    GLuint renderbuffers[2] = {0, 0};
    glGenRenderbuffers(2, renderbuffers);
    CAEAGLLayer* layers[2] = {&onScreen, &offScreen};
    for (int i = 0; i < 2; ++i) {
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[i]);
        ASSERT_TRUE(context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, layers[i]));
        velmo::test::resetGLCalls();
        EXPECT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
        EXPECT_EQ(velmo::test::glCalls.glFlush, 1) << (i == 0 ? "uncaptured" : "on no screen");
    }
    EXPECT_EQ(screen.presentCount(), 1u);
    EXPECT_EQ(screen.width(), 0) << "nothing read back";
    glDeleteRenderbuffers(2, renderbuffers);
    EAGLContext::setCurrentContext(nullptr);
}

struct RefusingHost : velmo::platform::EAGLHostContext {
    bool makeCurrent() override { return false; }
    void releaseCurrent() override {}
};

TEST(EAGLStandIn, HostThatRefusesLeavesNoContextCurrent) {
    auto host = EAGLContext::wrapHostContext(std::make_unique<RefusingHost>());
    EXPECT_FALSE(host->sharegroup());
    EXPECT_FALSE(EAGLContext::setCurrentContext(host));
    EXPECT_EQ(EAGLContext::currentContext(), nullptr);
    EXPECT_FALSE(host->renderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr));
}

}  // namespace
