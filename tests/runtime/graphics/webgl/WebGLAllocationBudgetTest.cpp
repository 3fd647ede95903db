// WebGL's calls that allocate, against the memory one call may allocate: refused with
// GL_OUT_OF_MEMORY before GL allocates anything, the object keeping what it had; the drawing
// buffer made smaller in proportion instead; a read-back's copies refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HeadlessGL.h"
#include "WebGLTestHost.h"
#include "runtime/core/Options.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/AllocationBudget.h"
#include "runtime/graphics/image/ImageEncoder.h"
#include "runtime/graphics/webgl/WebGLContext.h"

namespace velmo::test {
namespace {

// One mebibyte, 1,048,576 bytes. With graphicsAllocationMiB set to "1" this is the whole budget,
// and each case's size is compared against it.
constexpr int64_t kMiB = int64_t(1) << 20;
// This is the same value the browser script gives COMPRESSED_RGB_ETC1_WEBGL (36196), as the
// bindings test shows. ETC1 stores each 4 x 4 block in 8 bytes.
constexpr GLenum kCompressedEtc1 = 0x8D64;

class WebGLAllocationBudgetTest : public WebGLTest {
protected:
    // Tests change the shared option to "1", "2" or "0". Removing it here keeps a later test from
    // inheriting a budget and falling back to the default of 256 MiB.
    void TearDown() override {
        Options::shared().remove("graphicsAllocationMiB");
        WebGLTest::TearDown();
    }
};

// The sizes a hostile page asked for, at the default budget.
TEST_F(WebGLAllocationBudgetTest, AbsurdAllocationsAreRefusedAndLoseNothing) {
    // Nothing is drawn at 16 x 16, so the canvas's own drawing buffer stays well inside any budget
    // tried here.
    auto canvas = makeCanvas(false, 16, 16);
    auto gl = makeContext(canvas.get());

    auto buffer = gl->createBuffer();
    gl->bindBuffer(GL_ARRAY_BUFFER, buffer.get());
    const float vertices[4] = {1, 2, 3, 4};
    gl->bufferDataRaw(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    ASSERT_EQ(gl->getError(), GLenum(GL_NO_ERROR));
    // INT32_MAX bytes is 2^31 - 1, which the log reports as 2048 MiB. That is eight times the 256
    // MiB default.
    gl->bufferDataRaw(GL_ARRAY_BUFFER, INT32_MAX, nullptr, GL_STATIC_DRAW);
    EXPECT_EQ(gl->getError(), GLenum(GL_OUT_OF_MEMORY));
    EXPECT_TRUE(logged("WebGL.bufferData: Error(GL_OUT_OF_MEMORY): 2048 MiB is more than the 256 MiB "
                       "one call may allocate"));
    // The refused call left the buffer's earlier 16 bytes (four floats) in place. The size check
    // comes before anything reaches GL.
    EXPECT_EQ(gl->getBufferParameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE), int32_t(sizeof vertices));

    auto texture = gl->createTexture();
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    const uint8_t red[4] = {255, 0, 0, 255};
    gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red, sizeof red);
    // 16384 x 16384 texels x 4 bytes is 1 GiB, four times the default budget.
    gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16384, 16384, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0);
    EXPECT_EQ(gl->getError(), GLenum(GL_OUT_OF_MEMORY));
    // The texel is still the red one from the 1 x 1 upload, so the level's contents survived the
    // refusal as well as its size.
    EXPECT_EQ(texel(texture.get(), 0, 0), 0xFF0000FFu);
    ASSERT_NE(texture->findImage(GL_TEXTURE_2D, 0), nullptr);
    EXPECT_EQ(texture->findImage(GL_TEXTURE_2D, 0)->width, 1);

    auto renderbuffer = gl->createRenderbuffer();
    gl->bindRenderbuffer(GL_RENDERBUFFER, renderbuffer.get());
    gl->renderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 4, 4);
    // RGBA4 takes 2 bytes a pixel, so 16384 x 16384 asks for 512 MiB.
    gl->renderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 16384, 16384);
    EXPECT_EQ(gl->getError(), GLenum(GL_OUT_OF_MEMORY));
    EXPECT_EQ(gl->getRenderbufferParameter(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH), 4);
    // The error flag was read and cleared at the getError above. The parameter query that follows
    // raises nothing of its own.
    EXPECT_EQ(gl->getError(), GLenum(GL_NO_ERROR));
}

// Each allocating call at the budget (1 MiB) and a little past it.
TEST_F(WebGLAllocationBudgetTest, EachCallThatAllocatesIsHeldToTheBudget) {
    // The option is set before makeContext, so the context's drawing buffer is also made under the
    // 1 MiB budget.
    Options::shared().set("graphicsAllocationMiB", "1");
    auto canvas = makeCanvas(false, 16, 16);
    auto gl = makeContext(canvas.get());
    auto buffer = gl->createBuffer();
    auto elements = gl->createBuffer();
    auto texture = gl->createTexture();
    auto renderbuffer = gl->createRenderbuffer();
    gl->bindBuffer(GL_ARRAY_BUFFER, buffer.get());
    gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements.get());
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    gl->bindRenderbuffer(GL_RENDERBUFFER, renderbuffer.get());
    // This makes a new canvas for each call, so the two texImage2DFromCanvas cases differ only in
    // the canvas's size.
    auto bareCanvas = [this](int w, int h) { return makeCanvas(false, w, h); };
    // ETC1 at 8 bytes per 4 x 4 block gives 2048 x 1024 -> 512 x 256 blocks x 8 = 1 MiB. It gives
    // 2048 x 1032 -> 512 x 258 x 8 = 1 MiB + 8192, which is this vector's size, so one zero-filled
    // vector serves both cases.
    const std::vector<uint8_t> etc1(size_t(kMiB) + 8192);

    struct Case {
        const char* call;
        std::function<void(WebGLContext&)> run;
        bool refused;
    };
    // Each pair sits exactly at 1 MiB and just past it. RGBA 512 x 512 x 4 and LUMINANCE 1024 x
    // 1024 x 1 are both 1 MiB, and 512 x 513 adds one 2 KiB row. RGBA4 512 x 1024 x 2 is 1 MiB. An
    // element buffer counts twice, so 512 KiB is its limit. copyTexImage2D is judged by the size
    // asked, not by the 16 x 16 canvas it copies from.
    const Case cases[] = {
        {"bufferData 1 MiB", [](WebGLContext& g) { g.bufferDataRaw(GL_ARRAY_BUFFER, kMiB, nullptr, GL_STATIC_DRAW); }, false},
        {"bufferData 1 MiB + 1", [](WebGLContext& g) { g.bufferDataRaw(GL_ARRAY_BUFFER, kMiB + 1, nullptr, GL_STATIC_DRAW); }, true},
        // An element array buffer is also copied for the draw checks.
        {"element bufferData 512 KiB", [](WebGLContext& g) { g.bufferDataRaw(GL_ELEMENT_ARRAY_BUFFER, kMiB / 2, nullptr, GL_STATIC_DRAW); }, false},
        {"element bufferData 512 KiB + 1", [](WebGLContext& g) { g.bufferDataRaw(GL_ELEMENT_ARRAY_BUFFER, kMiB / 2 + 1, nullptr, GL_STATIC_DRAW); }, true},
        {"texImage2D RGBA 512 x 512", [](WebGLContext& g) { g.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 512, 512, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0); }, false},
        {"texImage2D RGBA 512 x 513", [](WebGLContext& g) { g.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 512, 513, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0); }, true},
        {"texImage2D LUMINANCE 1024 x 1024", [](WebGLContext& g) { g.texImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 1024, 1024, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr, 0); }, false},
        {"texImage2D LUMINANCE 1024 x 1025", [](WebGLContext& g) { g.texImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 1024, 1025, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr, 0); }, true},
        {"texImage2D of a bare 512 x 512 canvas", [&](WebGLContext& g) { g.texImage2DFromCanvas(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, bareCanvas(512, 512).get()); }, false},
        {"texImage2D of a bare 512 x 513 canvas", [&](WebGLContext& g) { g.texImage2DFromCanvas(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, bareCanvas(512, 513).get()); }, true},
        {"copyTexImage2D 512 x 512", [](WebGLContext& g) { g.copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 512, 512, 0); }, false},
        {"copyTexImage2D 512 x 513", [](WebGLContext& g) { g.copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 512, 513, 0); }, true},
        {"compressedTexImage2D 1 MiB", [&](WebGLContext& g) { g.compressedTexImage2D(GL_TEXTURE_2D, 0, kCompressedEtc1, 2048, 1024, 0, uint64_t(kMiB), etc1.data()); }, false},
        {"compressedTexImage2D 1 MiB + 8 KiB", [&](WebGLContext& g) { g.compressedTexImage2D(GL_TEXTURE_2D, 0, kCompressedEtc1, 2048, 1032, 0, etc1.size(), etc1.data()); }, true},
        {"renderbufferStorage RGBA4 512 x 1024", [](WebGLContext& g) { g.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 512, 1024); }, false},
        {"renderbufferStorage RGBA4 513 x 1024", [](WebGLContext& g) { g.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 513, 1024); }, true},
    };
    // The log is cleared before each case, so the logged check sees only that case's message.
    // getError both reports and resets the flag, so no error carries over into the next case.
    for (const Case& c : cases) {
        clearLog();
        c.run(*gl);
        EXPECT_EQ(gl->getError(), GLenum(c.refused ? GL_OUT_OF_MEMORY : GL_NO_ERROR)) << c.call;
        EXPECT_EQ(logged("more than the 1 MiB one call may allocate"), c.refused) << c.call;
    }

    // No budget: the size past it is GL's to allocate.
    Options::shared().set("graphicsAllocationMiB", "0");
    // The context was made under 1 MiB, yet this 512 x 513 upload is now allowed. The option is
    // read at the call itself, not when the context is made.
    gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 512, 513, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0);
    EXPECT_EQ(gl->getError(), GLenum(GL_NO_ERROR));
}

// As WebGL 1.0 allows, a drawing buffer that cannot be had at the canvas's size is smaller, and
// drawingBufferWidth and drawingBufferHeight say how large.
TEST_F(WebGLAllocationBudgetTest, ADrawingBufferPastTheBudgetIsSmallerInProportion) {
    // At 1 MiB, a 2000 x 500 canvas (a million pixels) and a 1000000 x 1000000 one both need a
    // smaller drawing buffer.
    Options::shared().set("graphicsAllocationMiB", "1");
    struct Case {
        int width, height;
    };
    // The two cases have aspect ratios of 4:1 and 1:1. The second also has sides far past anything
    // that could be allocated.
    for (const Case c : {Case{2000, 500}, Case{1000000, 1000000}}) {
        clearLog();
        auto canvas = makeCanvas(false, c.width, c.height);
        auto gl = makeContext(canvas.get());
        gl->clearColor(1, 0, 0, 1);
        gl->clear(GL_COLOR_BUFFER_BIT);
        // The context reports the size it actually got, which may not be the canvas's.
        const uint32_t w = uint32_t(gl->getWidth()), h = uint32_t(gl->getHeight());
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        // Together, these two checks say the size is the largest one that fits. w x h fits the
        // budget, and one more pixel on each side would not.
        EXPECT_LE(pictureBytes(w, h, kPictureBytesPerPixel), uint64_t(kMiB)) << size;
        EXPECT_GT(pictureBytes(w + 1, h + 1, kPictureBytesPerPixel), uint64_t(kMiB)) << size;
        // The tolerance is 2% of the asked ratio: 0.08 for 2000 x 500 and 0.02 for the square.
        EXPECT_NEAR(double(w) / h, double(c.width) / c.height, 0.02 * c.width / c.height) << size;
        EXPECT_TRUE(logged("is more than one call may allocate (1 MiB); it is " + size)) << size;
        // The storage is of that size, whole and drawn.
        const WebGLTexture::Image* image = gl->getColorTexture()->findImage(GL_TEXTURE_2D, 0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, int32_t(w));
        EXPECT_EQ(image->height, int32_t(h));
        EXPECT_EQ(gl->checkFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        uint8_t corner[4] = {};
        // The top-right pixel is read after clearing to red. A red value there shows the smaller
        // storage was cleared to its far corner.
        gl->readPixels(int32_t(w) - 1, int32_t(h) - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner, 1,
                       sizeof corner);
        EXPECT_EQ(corner[0], 255) << size;
        EXPECT_EQ(gl->getError(), GLenum(GL_NO_ERROR));

        // Back within the budget, the size asked.
        HTMLCanvasElement::setWidth(canvas.get(), 300);
        // The width and height are set one at a time. After the second, 300 x 200 fits the budget,
        // so the context's size follows the canvas again exactly.
        HTMLCanvasElement::setHeight(canvas.get(), 200);
        EXPECT_EQ(gl->getWidth(), 300);
        EXPECT_EQ(gl->getHeight(), 200);
    }
}

// The window's picture of a canvas shown at another scale is read at the window's pixels and
// resized to the canvas's for its data URL: both copies at once, held to the budget.
TEST_F(WebGLAllocationBudgetTest, AWindowPictureResizedForItsDataUrlIsHeldToTheBudget) {
    // Per the assert below, this leaves a horizontal screen scale of 2, so a 300 x 300 canvas
    // covers 600 x 600 window pixels.
    setCanvasBox(300, 300, 600, 600, 0, 0);
    ASSERT_FLOAT_EQ(ScreenMetrics::getScaleX(), 2);
    auto canvas = makeCanvas(true, 300, 300);
    auto gl = makeContext(canvas.get());
    // Because the context draws into the window, toDataURL has to read its picture back from the
    // window at window scale.
    ASSERT_TRUE(gl->drawsIntoWindow());
    gl->clear(GL_COLOR_BUFFER_BIT);
    // 600 x 600 read and 300 x 300 resized: 1.7 MiB.
    Options::shared().set("graphicsAllocationMiB", "1");
    // At 4 bytes a pixel, 600 x 600 is 1,440,000 bytes and 300 x 300 is 360,000. Together that is
    // 1,800,000, past 1 MiB but under 2. A refused read-back answers the bare "data:," URL.
    EXPECT_EQ(gl->toDataURL(), "data:,");
    EXPECT_TRUE(logged("WebGL.toDataURL: 600x600 read and resized is more than one call may allocate"));
    Options::shared().set("graphicsAllocationMiB", "2");
    // rfind with a position of 0 matches only at the start, so this checks that the URL begins
    // with the PNG data-URL prefix.
    EXPECT_EQ(gl->toDataURL().rfind(kPngDataUrlPrefix, 0), 0u);
}

}  // namespace
}  // namespace velmo::test
