#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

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
    // A failed make-current returns 0 before any GL call, so callers can check the result with
    // ASSERT_NE against 0.
    if (!EAGLContext::setCurrentContext(context))
        return 0;
    // rfind with start position 0 is a prefix test: it returns 0 only when the version string
    // begins with "OpenGL ES 2.0".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).rfind(
                  "OpenGL ES 2.0", 0),
              0u);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name; binding creates the texture object, and glIsTexture is
    // false for a name never bound, so the sharing checks rely on this bind.
    glBindTexture(GL_TEXTURE_2D, texture);
    return texture;
}

TEST(EAGLStandIn, ExtensionNamesMatchWholeWordsOnly) {
    const char* list = "GL_OES_depth24 GL_OES_packed_depth_stencil GL_EXT_discard_framebuffer";
    struct Case {
        const char* name;
        bool has;
    };
    // A leading part of a listed name ("GL_OES_depth"), a trailing part ("depth24"), a listed name
    // with more appended, and the empty name must all miss, so a match has to cover a whole
    // space-separated entry.
    const Case cases[] = {
        {"GL_OES_depth24", true},             {"GL_OES_packed_depth_stencil", true},
        {"GL_EXT_discard_framebuffer", true}, {"GL_OES_depth", false},
        {"depth24", false},                   {"GL_OES_packed_depth_stencil2", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glExtensionListHas(list, c.name), c.has) << c.name;
    // A null list is not an error: the lookup simply reports false.
    EXPECT_FALSE(glExtensionListHas(nullptr, "GL_OES_depth24"));
}

TEST(EAGLStandIn, LayerDrawableSize) {
    CAEAGLLayer layer;
    struct Case {
        float width, height, scale;
        int pixelsWide, pixelsHigh;
    };
    // Pixels are points times scale in each dimension on its own: 320×2 = 640, 568×2 = 1136, and
    // 320.7×3 = 962.1 gives 962. A zero, NaN, negative or 1e9 input gives 0 in that dimension
    // only; {-5, 10, 1}, for example, still gives a height of 10.
    const Case cases[] = {
        {320, 568, 2, 640, 1136}, {320.7f, 10, 3, 962, 30}, {0, 10, 2, 0, 20},
        {10, 10, 0, 0, 0},        {10, 10, NAN, 0, 0},      {-5, 10, 1, 0, 10},
        {1e9f, 10, 1, 0, 10},
    };
    for (const Case& c : cases) {
        // The one layer is reused, and each case sets both bounds and scale, so no value carries
        // over from the case before.
        layer.setBounds(c.width, c.height);
        layer.setContentsScale(c.scale);
        EXPECT_EQ(layer.drawableWidth(), c.pixelsWide) << c.width << " @" << c.scale;
        EXPECT_EQ(layer.drawableHeight(), c.pixelsHigh) << c.height << " @" << c.scale;
    }
    // Only non-retained backing with the RGBA8 format is accepted; retained backing or the RGB565
    // format name is refused.
    EXPECT_TRUE(layer.setDrawableProperties(false, velmo::platform::kEAGLColorFormatRGBA8));
    EXPECT_FALSE(layer.setDrawableProperties(true, velmo::platform::kEAGLColorFormatRGBA8));
    EXPECT_FALSE(layer.setDrawableProperties(false, "EAGLColorFormatRGB565"));
}

TEST(EAGLStandIn, ContextsOfOneGroupShareAndOthersDoNot) {
    velmo::test::keepMesaDriverLoaded();
    // A rendering API value of 3 is refused: create returns null instead of a context.
    EXPECT_EQ(EAGLContext::create(velmo::platform::EAGLRenderingAPI(3)), nullptr);
    auto first = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2);
    ASSERT_TRUE(first);
    auto second = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2,
                                      first->sharegroup());
    auto stranger = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2);
    GLuint texture = textureMadeIn(first);
    ASSERT_NE(texture, 0u);
    // Only the test's reference is dropped; the thread still holds the context as current, and its
    // texture must stay reachable through `second`.
    first.reset();  // the group outlives its first member
    EXPECT_NE(EAGLContext::currentContext(), nullptr) << "the thread still holds it";
    ASSERT_TRUE(EAGLContext::setCurrentContext(second));
    EXPECT_TRUE(glIsTexture(texture));
    auto third = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2,
                                     second->sharegroup());
    ASSERT_TRUE(EAGLContext::setCurrentContext(third));
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(EAGLContext::setCurrentContext(stranger));
    // `stranger` has a group of its own, so a name from the other group is not a texture there.
    EXPECT_FALSE(glIsTexture(texture));
    // Setting null releases the thread's context and counts as success.
    EXPECT_TRUE(EAGLContext::setCurrentContext(nullptr));
    EXPECT_EQ(EAGLContext::currentContext(), nullptr);
}

// The contexts made beside the driver's load: the first goes to the first new group only, the
// second (made in that group by its own worker) to that group's first new member; each works on
// the thread that takes it, and other groups and later members get contexts of their own. The
// member's first step names its objects before the first context is handed out; its second runs
// while the first context is in use.
TEST(EAGLStandIn, ContextsMadeWhileTheDriverLoadsGoToOneGroup) {
    velmo::test::keepMesaDriverLoaded();
    // Written on the member's worker, read once the member's `create` has waited for it.
    void* prepared = nullptr;
    GLuint madeAhead = 0;
    bool workSawFirstInUse = false;
    // Atomic because the member's worker thread reads it while this thread writes it.
    std::atomic<bool> firstInUse{false};
    velmo::platform::EAGLMemberPreparation ahead;
    // The member's reserve step receives its context's handle, kept to compare with
    // member->eglContextHandle(). It binds and then unbinds a texture so the name becomes an
    // object that later glIsTexture calls can see.
    ahead.reserve = [&](void* context) {
        prepared = context;
        glGenTextures(1, &madeAhead);
        glBindTexture(GL_TEXTURE_2D, madeAhead);
        glBindTexture(GL_TEXTURE_2D, 0);
    };
    ahead.work = [&](void*) {
        // Bounded, so that a first context held until this step ends fails instead of hanging.
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Spins until the test thread marks the first context in use, so `work` can only see true
        // if it is still running while that context is in use.
        while (!firstInUse && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        workSawFirstInUse = firstInUse;
    };
    // From here on, the next create with no group and the next create in that group take the
    // contexts made in the background.
    EAGLContext::prepareInBackground({}, ahead);
    constexpr auto kES2 = velmo::platform::kEAGLRenderingAPIOpenGLES2;
    auto first = EAGLContext::create(kES2);
    ASSERT_TRUE(first);
    GLuint texture = textureMadeIn(first);
    // Set only after the first context is current and holds a texture, so the worker seeing true
    // shows its second step overlapped real use of the first context.
    firstInUse = true;
    auto member = EAGLContext::create(kES2, first->sharegroup());
    auto later = EAGLContext::create(kES2, first->sharegroup());
    auto stranger = EAGLContext::create(kES2);
    auto strangersMember = EAGLContext::create(kES2, stranger->sharegroup());
    ASSERT_TRUE(member && later && stranger && strangersMember);
    ASSERT_NE(prepared, nullptr);
    EXPECT_TRUE(workSawFirstInUse);
    // Only the first member of the first group got the prepared handle; later members and any
    // other group got contexts of their own.
    EXPECT_EQ(member->eglContextHandle(), prepared);
    for (const auto& other : {first, later, stranger, strangersMember})
        EXPECT_NE(other->eglContextHandle(), prepared);
    EXPECT_NE(first->eglContextHandle(), stranger->eglContextHandle());
    ASSERT_NE(texture, 0u);
    ASSERT_TRUE(EAGLContext::setCurrentContext(first));
    EXPECT_TRUE(glIsTexture(madeAhead)) << "the member's worker made it in the first context's group";
    EXPECT_LT(madeAhead, texture) << "its name came before the first context's user's";
    for (const auto& sharing : {member, later}) {
        ASSERT_TRUE(EAGLContext::setCurrentContext(sharing));
        EXPECT_TRUE(glIsTexture(texture));
    }
    ASSERT_TRUE(EAGLContext::setCurrentContext(stranger));
    EXPECT_FALSE(glIsTexture(texture));
    // The stranger's group sees neither the test's texture nor the one made ahead.
    EXPECT_FALSE(glIsTexture(madeAhead));
    EAGLContext::setCurrentContext(nullptr);
}

TEST(EAGLStandIn, StorageAndPresentNeedTheirPreconditions) {
    velmo::test::keepMesaDriverLoaded();
    auto context = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2);
    CAEAGLLayer layer;
    velmo::platform::EAGLCaptureBuffer screen;
    layer.setBounds(8, 8);
    layer.setPresentTarget(&screen);
    // Each refusal below checks one precondition: a current context, a bound renderbuffer, the
    // GL_RENDERBUFFER target, and storage before a present.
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
    // The capture buffer read this present back, so its width is the layer's 8 points at the
    // default scale.
    EXPECT_EQ(screen.presentCount(), 1u);
    EXPECT_EQ(screen.width(), 8);
    {
        // Attaching another layer moves the bound renderbuffer's storage to it; once that layer is
        // destroyed, present has no layer and fails without reaching the screen.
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
    // With capturing off, a present reaches the screen without its pixels being read back.
    screen.setCapturing(false);
    CAEAGLLayer onScreen, offScreen;
    onScreen.setBounds(8, 8);
    onScreen.setPresentTarget(&screen);
    // offScreen gets no present target, so its present reaches no screen.
    offScreen.setBounds(8, 8);
    GLuint renderbuffers[2] = {0, 0};
    glGenRenderbuffers(2, renderbuffers);
    CAEAGLLayer* layers[2] = {&onScreen, &offScreen};
    for (int i = 0; i < 2; ++i) {
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[i]);
        ASSERT_TRUE(context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, layers[i]));
        // Counts are reset just before the present, so the flush counted comes from the present
        // alone.
        velmo::test::resetGLCalls();
        EXPECT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
        EXPECT_EQ(velmo::test::glCalls.glFlush, 1) << (i == 0 ? "uncaptured" : "on no screen");
    }
    // Only the on-screen present reached the screen, and since nothing was captured it holds no
    // picture.
    EXPECT_EQ(screen.presentCount(), 1u);
    EXPECT_EQ(screen.width(), 0) << "nothing read back";
    glDeleteRenderbuffers(2, renderbuffers);
    EAGLContext::setCurrentContext(nullptr);
}

// A screen that reads only the presents it is asked for still shows the last one: asked for the
// picture of a frame without a present, it reads the layer's drawable, from any thread state.
TEST(EAGLStandIn, AnUncapturedPresentIsReadWhenTheScreenCatchesUp) {
    velmo::test::keepMesaDriverLoaded();
    auto context = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2);
    auto stranger = EAGLContext::create(velmo::platform::kEAGLRenderingAPIOpenGLES2);
    ASSERT_TRUE(context && stranger);
    velmo::platform::EAGLCaptureBuffer screen;
    CAEAGLLayer layer;
    layer.setBounds(8, 4);
    layer.setPresentTarget(&screen);
    // With nothing presented, catching up succeeds and leaves the width at 0.
    EXPECT_TRUE(screen.catchUp(layer)) << "nothing presented: nothing to read";
    EXPECT_EQ(screen.width(), 0);

    ASSERT_TRUE(EAGLContext::setCurrentContext(context));
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    ASSERT_TRUE(context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The renderbuffer is attached so that the red clear writes into the layer's storage.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    screen.setCapturing(false);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(screen.width(), 0);

    struct Case {
        const char* current;
        std::shared_ptr<EAGLContext> context;
    };
    // The same read is tried with the layer's own context current, with none, and with a context
    // of another group.
    for (const Case& c : {Case{"the layer's own", context}, Case{"none", nullptr},
                          Case{"another group's", stranger}}) {
        SCOPED_TRACE(c.current);
        // A new buffer for each case, so its 8 by 4 picture can only come from this case's
        // catch-up.
        velmo::platform::EAGLCaptureBuffer fresh;
        fresh.setCapturing(false);
        layer.setPresentTarget(&fresh);
        ASSERT_TRUE(EAGLContext::setCurrentContext(context));
        ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
        ASSERT_TRUE(EAGLContext::setCurrentContext(c.context));
        EXPECT_TRUE(fresh.catchUp(layer));
        EXPECT_EQ(fresh.width(), 8);
        EXPECT_EQ(fresh.height(), 4);
        // Pixel (7, 3) is the far corner of the 8 by 4 drawable, still holding the red clear.
        EXPECT_EQ(fresh.pixel(7, 3), 0xFF0000FFu);
        // Catching up must restore the thread's current context and, for the layer's own context,
        // its framebuffer binding.
        EXPECT_EQ(EAGLContext::currentContext(), c.context) << "the thread's context is kept";
        if (c.context == context) {
            GLint bound = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            EXPECT_EQ(GLuint(bound), framebuffer) << "the caller's binding is kept";
        }
    }
    layer.setPresentTarget(&screen);

    // A present that was captured is not read again: the held picture is that present's.
    ASSERT_TRUE(EAGLContext::setCurrentContext(context));
    // Capturing is on again: this present is read at present time, and the blue clear after it
    // must not show up in the catch-up.
    screen.setCapturing(true);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);  // drawn after the present, never presented
    EXPECT_TRUE(screen.catchUp(layer));
    EXPECT_EQ(screen.pixel(0, 0), 0xFF0000FFu);

    // `bare` never got storage, so catching up from it fails and leaves the screen without a
    // picture.
    CAEAGLLayer bare;
    bare.setPresentTarget(&screen);
    screen.setCapturing(false);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_FALSE(screen.catchUp(bare)) << "a layer without storage";
    EXPECT_EQ(screen.width(), 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    EAGLContext::setCurrentContext(nullptr);
}

}  // namespace
