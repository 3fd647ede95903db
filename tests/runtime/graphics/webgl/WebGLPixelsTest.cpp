// WebGL pixel transfers: the unpack flags, the upload size check at the unpack alignment, the
// premultiply and flip copies, read-back into script arrays (kind and extent at the pack
// alignment), the canvas picture copied into textures, and its data URL read a strip at a time.

#include <JavaScriptCore/JavaScript.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "HeadlessGL.h"
#include "WebGLTestHost.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/PixelRows.h"
#include "runtime/graphics/image/ImageEncoder.h"
#include "runtime/graphics/webgl/WebGLContext.h"
#include "runtime/script/TypedArray.h"
#include "runtime/script/ValueWords.h"

namespace velmo::test {
namespace {

TEST(PixelRows, ExtentPremultiplyAndFlip) {
    struct Extent {
        uint64_t rowBytes, height;
        int alignment;
        uint64_t expected;
    };
    const Extent extents[] = {
        {9, 2, 4, 21}, {9, 2, 1, 18}, {9, 2, 8, 25}, {12, 2, 4, 24},
        {9, 1, 8, 9},  {0, 5, 4, 0},  {9, 0, 4, 0},  {uint64_t(1) << 33, 3, 8, (uint64_t(3) << 33)},
    };
    for (const Extent& e : extents)
        EXPECT_EQ(pixelExtent(e.rowBytes, e.height, e.alignment), e.expected)
            << e.rowBytes << " x " << e.height << " at " << e.alignment;

    uint8_t pixels[8] = {255, 255, 255, 128, 200, 100, 50, 0};
    premultiplyAlpha(pixels, pixels, 2, 1, 1);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 8),
              (std::vector<uint8_t>{128, 128, 128, 128, 0, 0, 0, 0}));

    uint8_t rows[9] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
    flipRows(rows, rows, 3, 3);
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + 9),
              (std::vector<uint8_t>{3, 3, 3, 2, 2, 2, 1, 1, 1}));
}

class WebGLPixelsTest : public WebGLTest {
protected:
    void SetUp() override {
        WebGLTest::SetUp();
        canvas = makeCanvas(true);
        gl = makeContext(canvas.get());
        ctx = JSGlobalContextCreate(nullptr);
        initValueWords(ctx);
    }
    void TearDown() override {
        JSGlobalContextRelease(ctx);
        gl = nullptr;
        canvas = nullptr;
        WebGLTest::TearDown();
    }
    // A new script typed array of `kind` and `byteLength` bytes, all 0xEE.
    JSObjectRef makeArray(JSTypedArrayType kind, size_t byteLength) {
        std::vector<uint8_t> fill(byteLength, 0xEE);
        return makeTypedArray(ctx, kind, fill.data(), byteLength, false);
    }
    // A texture of `texture` read back through a framebuffer: w × h RGBA, bottom row first.
    std::vector<uint8_t> readTexture(WebGLTexture* texture, int w, int h) {
        auto fb = gl->createFramebuffer();
        gl->bindFramebuffer(GL_FRAMEBUFFER, fb.get());
        gl->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        std::vector<uint8_t> out(size_t(w * h * 4), 0);
        gl->readPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data(), 1, out.size());
        gl->bindFramebuffer(GL_FRAMEBUFFER, nullptr);
        return out;
    }

    ObjectRef<HTMLCanvasElement> canvas;
    ObjectRef<WebGLContext> gl;
    JSGlobalContextRef ctx = nullptr;
};

TEST_F(WebGLPixelsTest, UploadsAreCheckedAtTheUnpackAlignment) {
    auto texture = gl->createTexture();
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    gl->pixelStorei(GL_UNPACK_ALIGNMENT, 3);  // not an alignment: ignored
    EXPECT_EQ(GLStateShadow::current()->unpackAlignment, 4);
    // A 3 × 2 RGB picture: rows of 9 bytes.
    struct Case {
        int alignment;
        size_t bytes;
        bool accepted;
    };
    const Case cases[] = {
        {4, 18, false}, {4, 20, false}, {4, 21, true}, {1, 18, true}, {8, 21, false}, {8, 25, true},
    };
    std::vector<uint8_t> data(32, 0x55);
    for (const Case& c : cases) {
        clearLog();
        gl->pixelStorei(GL_UNPACK_ALIGNMENT, c.alignment);
        EXPECT_EQ(GLStateShadow::current()->unpackAlignment, c.alignment);
        gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGB, 3, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, data.data(),
                       c.bytes);
        gl->texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, 2, GL_RGB, GL_UNSIGNED_BYTE, data.data(),
                          c.bytes);
        size_t refusals = loggedCount("Error(GL_INVALID_OPERATION): buffer size not big enough");
        EXPECT_EQ(refusals, c.accepted ? 0u : 2u) << c.bytes << " bytes at " << c.alignment;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    clearLog();
    gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_INT, data.data(), 32);
    EXPECT_TRUE(logged("WebGL.texImage2D: Error(GL_INVALID_VALUE): format or type invalid"));
    gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.data(), 3);
    EXPECT_TRUE(logged("WebGL.texImage2D: Error(GL_INVALID_OPERATION): buffer size not big enough"));
}

// Sizes and offsets a driver cannot take (Mesa aborts on a side of 2^25; an offset near 2^31
// overflows its copy) are refused with INVALID_VALUE before GL sees them, by every upload and copy.
TEST_F(WebGLPixelsTest, SizesAndOffsetsPastTheLargestTextureAreRefusedBeforeGL) {
    auto texture = gl->createTexture();
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0);
    ASSERT_EQ(gl->getError(), GLenum(GL_NO_ERROR));
    const int32_t max = gl->getMaxTextureSize();
    ASSERT_GT(max, 0);
    std::vector<uint8_t> pixel(16, 0x7F);
    const int32_t huge = 1 << 25;
    const int32_t nearEnd = INT32_MAX - 1;
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"texImage2D 2^25 wide, no data", [&] { gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, huge, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0); }},
        {"texImage2D 2^25 high, data", [&] { gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, huge, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data(), pixel.size()); }},
        {"texImage2D one past the largest", [&] { gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, max + 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0); }},
        {"texImage2D level 1 at the largest", [&] { gl->texImage2D(GL_TEXTURE_2D, 1, GL_RGBA, max, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0); }},
        {"texImage2D level 40", [&] { gl->texImage2D(GL_TEXTURE_2D, 40, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0); }},
        {"texImage2D level -1", [&] { gl->texImage2D(GL_TEXTURE_2D, -1, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0); }},
        {"texSubImage2D x near 2^31", [&] { gl->texSubImage2D(GL_TEXTURE_2D, 0, nearEnd, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data(), pixel.size()); }},
        {"texSubImage2D y near 2^31, no data", [&] { gl->texSubImage2D(GL_TEXTURE_2D, 0, 0, nearEnd, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0); }},
        {"texSubImage2D negative offset", [&] { gl->texSubImage2D(GL_TEXTURE_2D, 0, -1, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data(), pixel.size()); }},
        {"copyTexImage2D 2^25", [&] { gl->copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, huge, 1, 0); }},
        {"copyTexSubImage2D x near 2^31", [&] { gl->copyTexSubImage2D(GL_TEXTURE_2D, 0, nearEnd, 0, 0, 0, 2, 2); }},
        {"copyTexSubImage2D y near 2^31", [&] { gl->copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, nearEnd, 0, 0, 2, 2); }},
        {"compressedTexSubImage2D x near 2^31", [&] { gl->compressedTexSubImage2D(GL_TEXTURE_2D, 0, nearEnd, 0, 4, 4, GL_RGBA, 16, pixel.data()); }},
    };
    for (const Case& c : cases) {
        clearLog();
        c.call();
        EXPECT_EQ(gl->getError(), GLenum(GL_INVALID_VALUE)) << c.what;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what << ": GL saw the call";
        EXPECT_EQ(gl->getError(), GLenum(GL_NO_ERROR)) << c.what << ": one error per refusal";
        EXPECT_EQ(loggedCount("Error(GL_INVALID_VALUE)"), 1u) << c.what;
    }
    // The largest texture itself, and a region ending at its edge, still go to GL.
    gl->texSubImage2D(GL_TEXTURE_2D, 0, 3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data(), pixel.size());
    EXPECT_EQ(gl->getError(), GLenum(GL_NO_ERROR));
}

// A copy from a framebuffer into the very texture image that is its colour attachment is the
// feedback loop WebGL refuses with INVALID_OPERATION before GL sees it (the software driver copied
// the image over itself, a source rectangle partly outside taking the runtime's own zero-then-copy
// path); another level or another texture still copies.
TEST_F(WebGLPixelsTest, ACopyIntoTheFramebuffersOwnImageIsRefused) {
    auto attached = gl->createTexture();
    gl->bindTexture(GL_TEXTURE_2D, attached.get());
    gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 0);
    auto fb = gl->createFramebuffer();
    gl->bindFramebuffer(GL_FRAMEBUFFER, fb.get());
    gl->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, attached.get(), 0);
    ASSERT_EQ(gl->getError(), GLenum(GL_NO_ERROR));
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    const Case refused[] = {
        {"copyTexImage2D inside", [&] { gl->copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 4, 4, 0); }},
        {"copyTexImage2D partly outside", [&] { gl->copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, -2, -2, 6, 6, 0); }},
        {"copyTexSubImage2D inside", [&] { gl->copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, 4, 4); }},
        {"copyTexSubImage2D partly outside", [&] { gl->copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 6, 6, 4, 4); }},
    };
    for (const Case& c : refused) {
        c.call();
        EXPECT_EQ(gl->getError(), GLenum(GL_INVALID_OPERATION)) << c.what;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what << ": GL saw the call";
    }
    gl->copyTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 0, 0, 4, 4, 0);
    EXPECT_EQ(gl->getError(), GLenum(GL_NO_ERROR)) << "another level of the attached texture";
    auto other = gl->createTexture();
    gl->bindTexture(GL_TEXTURE_2D, other.get());
    gl->copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, -2, -2, 6, 6, 0);
    EXPECT_EQ(gl->getError(), GLenum(GL_NO_ERROR)) << "another texture";
}

TEST_F(WebGLPixelsTest, PremultiplyAndFlipReachTheTexture) {
    auto texture = gl->createTexture();
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    // Two rows of one pixel: half-transparent white over opaque red.
    const uint8_t rows[8] = {255, 255, 255, 128, 255, 0, 0, 255};
    gl->pixelStorei(kUnpackPremultiplyAlphaWebGL, 1);
    gl->pixelStorei(kUnpackFlipYWebGL, 1);
    gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows,
                   sizeof(rows));
    EXPECT_EQ(readTexture(texture.get(), 1, 2),
              (std::vector<uint8_t>{255, 0, 0, 255, 128, 128, 128, 128}));
    // The caller's rows are left as they were.
    EXPECT_EQ(rows[0], 255);

    // Without the flags the rows go as given; a sub-image flips only its own rows.
    gl->pixelStorei(kUnpackPremultiplyAlphaWebGL, 0);
    gl->pixelStorei(kUnpackFlipYWebGL, 0);
    gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows,
                   sizeof(rows));
    EXPECT_EQ(readTexture(texture.get(), 1, 2),
              (std::vector<uint8_t>{255, 255, 255, 128, 255, 0, 0, 255}));
}

// An image source with no pixels gives a 1 × 1 transparent placeholder of the format and type
// asked, whose pixel GL reads whole: 16 bytes for RGBA floats. Sampled, it must be exactly zero
// (opaque black for a format without alpha), not bytes from beside a smaller placeholder.
TEST_F(WebGLPixelsTest, ImagePlaceholderIsOnePixelOfTheFormatAndType) {
    auto vs = gl->createShader(GL_VERTEX_SHADER);
    gl->shaderSource(vs.get(),
                     "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }");
    gl->compileShader(vs.get());
    auto fs = gl->createShader(GL_FRAGMENT_SHADER);
    gl->shaderSource(fs.get(),
                     "precision highp float; uniform sampler2D t; uniform vec4 e; void main() {"
                     "  bool same = texture2D(t, vec2(0.5)) == e;"
                     "  gl_FragColor = same ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0);"
                     "}");
    gl->compileShader(fs.get());
    auto program = gl->createProgram();
    gl->attachShader(program.get(), vs.get());
    gl->attachShader(program.get(), fs.get());
    gl->linkProgram(program.get());
    gl->useProgram(program.get());
    const float triangle[] = {-1, -1, 3, -1, -1, 3};
    auto buffer = gl->createBuffer();
    gl->bindBuffer(GL_ARRAY_BUFFER, buffer.get());
    gl->bufferDataRaw(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
    gl->vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0);
    gl->enableVertexAttribArray(0);
    gl->viewport(0, 0, kWidth, kHeight);

    struct Case {
        GLenum format, type;
        bool opaque;
    } cases[] = {
        {GL_RGBA, GL_FLOAT, false},          {GL_RGB, GL_FLOAT, true},
        {GL_LUMINANCE_ALPHA, GL_FLOAT, false}, {GL_RGBA, GL_UNSIGNED_BYTE, false},
        {GL_RGBA, kHalfFloatOES, false},     {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true},
    };
    auto texture = gl->createTexture();
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    for (const Case& c : cases) {
        gl->texImage2DFromImage(GL_TEXTURE_2D, 0, c.format, c.format, c.type, nullptr);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.format << " " << c.type;
        gl->uniform4f(gl->getUniformLocationRaw(program.get(), "e"), 0, 0, 0, c.opaque ? 1 : 0);
        gl->drawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_EQ(readFramebuffer(0, 0, 1, 1).at(0, 0), 0x00FF00FFu)
            << "format " << c.format << " type " << c.type;
    }
}

TEST_F(WebGLPixelsTest, ReadPixelsChecksKindAndExtentAtThePackAlignment) {
    gl->clearColor(1, 0, 0, 1);
    gl->clear(GL_COLOR_BUFFER_BIT);
    struct Case {
        GLenum format, type;
        JSTypedArrayType kind;
        size_t bytes;
        int alignment;
        const char* error;  // null: read
    };
    // A 3 × 2 rectangle.
    const Case cases[] = {
        {GL_RGBA, GL_UNSIGNED_BYTE, kJSTypedArrayTypeUint8Array, 24, 4, nullptr},
        {GL_RGBA, GL_UNSIGNED_BYTE, kJSTypedArrayTypeUint8ClampedArray, 24, 4, nullptr},
        {GL_RGBA, GL_UNSIGNED_BYTE, kJSTypedArrayTypeUint8Array, 23, 4, "buffer size not enough"},
        // Rows of 9 bytes padded to 12: 21 bytes, not the 18 that width × height × 3 gives.
        {GL_RGB, GL_UNSIGNED_BYTE, kJSTypedArrayTypeUint8Array, 18, 4, "buffer size not enough"},
        {GL_RGB, GL_UNSIGNED_BYTE, kJSTypedArrayTypeUint8Array, 21, 4, nullptr},
        {GL_RGB, GL_UNSIGNED_BYTE, kJSTypedArrayTypeUint8Array, 18, 1, nullptr},
        {GL_ALPHA, GL_UNSIGNED_BYTE, kJSTypedArrayTypeUint8Array, 6, 8, "buffer size not enough"},
        {GL_ALPHA, GL_UNSIGNED_BYTE, kJSTypedArrayTypeUint8Array, 11, 8, nullptr},
        {GL_RGBA, GL_UNSIGNED_BYTE, kJSTypedArrayTypeFloat32Array, 96, 4, "need Uint8Array for type"},
        {GL_RGBA, GL_FLOAT, kJSTypedArrayTypeUint8Array, 96, 4, "need Float32Array for type"},
        {GL_RGBA, GL_FLOAT, kJSTypedArrayTypeFloat32Array, 92, 4, "buffer size not big enough"},
        {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, kJSTypedArrayTypeUint8Array, 14, 4,
         "need Uint16Array for type"},
        {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, kJSTypedArrayTypeUint16Array, 12, 4,
         "buffer size not big enough"},
        {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, kJSTypedArrayTypeUint16Array, 14, 4, nullptr},
        {GL_RGB, kHalfFloatOES, kJSTypedArrayTypeUint16Array, 30, 4, "buffer size not big enough"},
    };
    for (const Case& c : cases) {
        clearLog();
        gl->pixelStorei(GL_PACK_ALIGNMENT, c.alignment);
        JSObjectRef array = makeArray(c.kind, c.bytes);
        TypedArrayView view = TypedArrayView::fromValueForWrite(ctx, array);
        std::vector<uint8_t> before(static_cast<uint8_t*>(view.data()),
                                    static_cast<uint8_t*>(view.data()) + c.bytes);
        gl->readPixelsToView(0, 0, 3, 2, c.format, c.type, view);
        std::vector<uint8_t> after(static_cast<uint8_t*>(view.data()),
                                   static_cast<uint8_t*>(view.data()) + c.bytes);
        std::string what = std::to_string(c.bytes) + " bytes, format 0x" +
                           std::to_string(c.format) + ", type " + std::to_string(c.type);
        if (c.error) {
            EXPECT_TRUE(logged(std::string("WebGL.readPixels: Error(GL_INVALID_OPERATION): ") +
                               c.error))
                << what;
            EXPECT_EQ(after, before) << "a refused read writes nothing: " << what;
        } else {
            EXPECT_FALSE(logged("WebGL.readPixels")) << what;
        }
        glGetError();
    }
    gl->pixelStorei(GL_PACK_ALIGNMENT, 4);
    // A format outside the three does nothing, silently.
    clearLog();
    TypedArrayView tiny = TypedArrayView::fromValueForWrite(ctx, makeArray(kJSTypedArrayTypeUint8Array, 1));
    gl->readPixelsToView(0, 0, 3, 2, GL_LUMINANCE, GL_UNSIGNED_BYTE, tiny);
    EXPECT_FALSE(logged("readPixels"));
    // The first RGBA case read the red clear.
    TypedArrayView ok = TypedArrayView::fromValueForWrite(ctx, makeArray(kJSTypedArrayTypeUint8Array, 4));
    gl->readPixelsToView(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, ok);
    EXPECT_EQ(std::vector<uint8_t>(ok.as<uint8_t>(), ok.as<uint8_t>() + 4),
              (std::vector<uint8_t>{255, 0, 0, 255}));

    // The native form checks its kind and its size too.
    uint8_t small[4];
    gl->readPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, small, 1, sizeof(small));
    EXPECT_TRUE(logged("WebGL.readPixels: Error(GL_INVALID_OPERATION): buffer size not big enough"));
    gl->readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, small, 1, sizeof(small));
    EXPECT_TRUE(logged("ArrayBufferView was the wrong type for the pixel format"));
    gl->readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, 1, 0);
    EXPECT_TRUE(logged("WebGL.readPixels: Error(GL_INVALID_VALUE): no destination ArrayBufferView"));
}

TEST_F(WebGLPixelsTest, CanvasPicturesCopyIntoTextures) {
    // The source: a 2 × 2 canvas drawing into its own child context, cleared green.
    auto sourceCanvas = makeCanvas(false, 2, 2);
    auto source = makeContext(sourceCanvas.get());
    source->clearColor(0, 1, 0, 1);
    source->clear(GL_COLOR_BUFFER_BIT);

    auto texture = gl->createTexture();
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    gl->texImage2DFromCanvas(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE,
                             sourceCanvas.get());
    EXPECT_EQ(readTexture(texture.get(), 2, 2),
              (std::vector<uint8_t>{0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0,
                                    255}));

    // The window-drawing context reads at alignment 4 and leaves the record's 8.
    gl->clearColor(0, 0, 1, 1);
    gl->clear(GL_COLOR_BUFFER_BIT);
    gl->pixelStorei(GL_PACK_ALIGNMENT, 8);
    ObjectRef<WebGLTexture> a = gl->getTexture();
    ObjectRef<WebGLTexture> b = gl->getTexture();
    EXPECT_NE(a->name(), b->name());
    EXPECT_EQ(GLStateShadow::current()->packAlignment, 8);
    GLint pack = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    EXPECT_EQ(pack, 8);
    std::vector<uint8_t> picture = readTexture(a.get(), 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(picture.begin(), picture.begin() + 4),
              (std::vector<uint8_t>{0, 0, 255, 255}));

    // No canvas: a 1 × 1 definition; no image: a 1 × 1 placeholder.
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    gl->texImage2DFromCanvas(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    gl->texImage2DFromImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(readTexture(texture.get(), 1, 1), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// The picture leaves a strip of rows at a time, never held whole: the data URL is the one the
// whole picture read at once encodes to, a child context's as GL holds it, the window's read from
// its top row (a canvas taller than the window: its rows past the window read as zeros).
TEST_F(WebGLTest, ToDataUrlReadsAStripAtATimeAndEncodesTheWholePicture) {
    struct Case {
        bool main;
        int width, height;  // rows of a strip: 256 and 8192
    };
    for (const Case& c : {Case{false, 1024, 600}, Case{true, kWidth, 9000}}) {
        auto canvas = makeCanvas(c.main, c.width, c.height);
        auto gl = makeContext(canvas.get());
        ASSERT_EQ(gl->drawsIntoWindow(), c.main);
        gl->enable(GL_SCISSOR_TEST);
        for (int band = 0; band * 10 < c.height; ++band) {
            gl->scissor(0, band * 10, c.width, 10);
            gl->clearColor(band % 3 == 0, band % 3 == 1, band % 3 == 2, 1);
            gl->clear(GL_COLOR_BUFFER_BIT);
        }
        gl->disable(GL_SCISSOR_TEST);
        std::vector<uint8_t> whole(size_t(c.width) * size_t(c.height) * 4);
        gl->readPixels(0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, whole.data(), 1,
                       whole.size());
        EXPECT_EQ(gl->toDataURL(), encodeDataUrl(whole.data(), c.width, c.height, c.main, c.width,
                                                 c.height))
            << (c.main ? "the window" : "a child");
    }
}

}  // namespace
}  // namespace velmo::test
