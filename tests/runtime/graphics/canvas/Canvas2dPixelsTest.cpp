// The 2D context's pictures in and out: images and canvases drawn (placement, negative sizes,
// culling, a canvas without a context), pixels put and got (replacing, straight alpha, outside
// the surface, short buffers), the texture copy once a frame, flushToTexture, the temporary file,
// the main canvas presented in the window, a canvas past the memory one call may allocate, the
// data URL read a strip at a time, and a picture that does not decode.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Canvas2dTestHost.h"
#include "MainThreadDrain.h"
#include "TestTempDir.h"
#include "runtime/core/Options.h"
#include "runtime/core/TaskPool.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/image/ImageEncoder.h"
#include "runtime/graphics/image/NativeTexture.h"
#include "runtime/graphics/vector/VectorContext.h"
#include "runtime/graphics/vector/VectorRenderBackend.h"
#include "runtime/graphics/vector/VectorRenderer.h"
#include "runtime/graphics/webgl/WebGLObjects.h"

namespace velmo::test {
namespace {

constexpr uint32_t kRed = 0xFF0000FF, kBlue = 0x0000FFFF, kGreen = 0x00FF00FF;

class Canvas2dPixelsTest : public Canvas2dTest {
protected:
    void SetUp() override {
        Canvas2dTest::SetUp();
        TaskPool::init();
        auto* worker = new TaskWorker;
        ASSERT_TRUE(worker->start());
        TaskPool::shared()->addWorker(worker);
    }
    void TearDown() override {
        TaskPool::shutdown();
        Canvas2dTest::TearDown();
    }

    // Level 0 of the texture `name` read through a framebuffer of `gl`'s GL context: texture row
    // 0 comes last, at the picture's bottom.
    static Picture readTexture(WebGLContext& gl, GLuint name, int w, int h) {
        gl.makeCurrent();
        GLuint fbo = GLStateShadow::genFramebuffer();
        GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, fbo);
        GLStateShadow::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                            name, 0);
        Picture read = readFramebuffer(0, 0, w, h);
        GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, 0);
        GLStateShadow::deleteFramebuffer(fbo);
        return read;
    }

    // A loaded image of the size: the left half `left`, the right half `right`.
    ObjectRef<NativeTexture> image(int w, int h, uint32_t left, uint32_t right) {
        return image(w, h, [&](int x, int) { return x < w / 2 ? left : right; });
    }
    // A loaded image of the size whose texel (x, y) is colourAt(x, y), 0xRRGGBBAA.
    ObjectRef<NativeTexture> image(int w, int h, const std::function<uint32_t(int, int)>& colourAt) {
        return loaded(pictureUrl(w, h, colourAt));
    }
    // The PNG data URL of that picture.
    static std::string pictureUrl(int w, int h, const std::function<uint32_t(int, int)>& colourAt) {
        std::vector<uint8_t> rgba(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t c = colourAt(x, y);
                uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
                p[0] = uint8_t(c >> 24), p[1] = uint8_t(c >> 16), p[2] = uint8_t(c >> 8),
                p[3] = uint8_t(c);
            }
        return encodeDataUrl(rgba.data(), w, h, false, w, h);
    }
    // A new image loaded from the data URL.
    static ObjectRef<NativeTexture> loaded(const std::string& url) {
        auto texture = ObjectRef<NativeTexture>::adopt(new NativeTexture());
        texture->loadByBase64(url);
        NativeTexture* t = texture.get();
        EXPECT_TRUE(drainMainThreadUntil([t] { return t->isLoaded(); }));
        return texture;
    }

    // Every pixel of the row span [x0, x1) at y equals `colour`.
    static bool rowIs(Canvas2dContext& ctx, int x0, int x1, int y, uint32_t colour) {
        for (int x = x0; x < x1; ++x)
            if (pixel(ctx, x, y) != colour)
                return false;
        return true;
    }
};

TEST_F(Canvas2dPixelsTest, ImagePlacementByForm) {
    auto ctx = make2d(128, 128);
    auto red = image(64, 32, kRed, kRed);
    ctx->drawImage(red.get(), 10, 20);
    ctx->flushFrame();
    EXPECT_EQ(pixel(*ctx, 10, 20), kRed);
    EXPECT_EQ(pixel(*ctx, 73, 51), kRed);
    EXPECT_EQ(pixel(*ctx, 9, 20), 0u);
    EXPECT_EQ(pixel(*ctx, 74, 51), 0u);
    EXPECT_EQ(pixel(*ctx, 73, 52), 0u);

    // A negative destination width moves the rectangle and does not mirror the picture.
    auto halves = image(64, 32, kRed, kBlue);
    auto other = make2d(128, 128);
    other->drawImage(halves.get(), 0, 0, 64, 32, 100, 100, -50, 20);
    other->flushFrame();
    EXPECT_TRUE(rowIs(*other, 51, 74, 110, kRed));
    EXPECT_TRUE(rowIs(*other, 76, 99, 110, kBlue));
    EXPECT_EQ(pixel(*other, 49, 110), 0u);
    EXPECT_EQ(pixel(*other, 75, 99), 0u);
    EXPECT_EQ(pixel(*other, 75, 120), 0u);
}

// An image is drawn as its premultiplied texels whatever the fill style: a gradient fill style
// (its ramp a straight-alpha texture) once made translucent image pixels darker.
TEST_F(Canvas2dPixelsTest, ImagePixelsDoNotDependOnTheFillStyle) {
    auto halfRed = image(8, 8, 0xFF000080, 0xFF000080);
    const float linear[4] = {0, 0, 8, 0};
    std::vector<uint8_t> gradient(16 + 2 * 8);
    memcpy(gradient.data(), linear, 16);
    const float offsets[2] = {0, 1};
    const uint32_t colours[2] = {kBlue, kGreen};
    for (int s = 0; s < 2; ++s) {
        memcpy(&gradient[16 + s * 8], &offsets[s], 4);
        memcpy(&gradient[16 + s * 8 + 4], &colours[s], 4);
    }
    auto plain = make2d(8, 8);
    plain->drawImage(halfRed.get(), 0, 0);
    plain->flushFrame();
    auto graded = make2d(8, 8);
    graded->setFillGradient(0, gradient.data(), gradient.size());
    graded->drawImage(halfRed.get(), 0, 0);
    graded->flushFrame();
    EXPECT_NE(pixel(*plain, 4, 4), 0u);
    EXPECT_EQ(pixel(*graded, 4, 4), pixel(*plain, 4, 4));
}

// An image drawn texel for pixel (axis-aligned, unscaled, on whole pixels, in either direction)
// samples the nearest texel, which is what linear filtering gives at texel centres: every pixel is
// its texel. Any other placement keeps linear filtering and its blend of neighbours.
TEST_F(Canvas2dPixelsTest, ImagesDrawnTexelForPixelSampleTheNearestTexel) {
    constexpr int kSide = 8, kCanvas = 48;
    auto texelColour = [](int x, int y) {
        return uint32_t(40 + x * 25) << 24 | uint32_t(40 + y * 25) << 16 | 0x80FFu;
    };
    auto texels = image(kSide, kSide, texelColour);
    const struct {
        const char* name;
        std::function<void(Canvas2dContext&)> draw;
        bool texelForPixel;
        // Where texel (texelX, texelY) lands and how many texels across and down; flipped: the
        // picture upside down.
        int left, top, texelX, texelY, width, height;
        bool flipped;
    } cases[] = {
        {"at whole pixels", [&](Canvas2dContext& c) { c.drawImage(texels.get(), 12, 20); },
         true, 12, 20, 0, 0, kSide, kSide, false},
        {"a negative size moves the rectangle",
         [&](Canvas2dContext& c) { c.drawImage(texels.get(), 20, 28, -8, -8); },
         true, 12, 20, 0, 0, kSide, kSide, false},
        {"a source rectangle", [&](Canvas2dContext& c) {
             c.drawImage(texels.get(), 2, 3, 4, 5, 14, 23, 4, 5);
         }, true, 14, 23, 2, 3, 4, 5, false},
        {"mirrored vertically", [&](Canvas2dContext& c) {
             c.setTransform(1, 0, 0, -1, 0, kCanvas);
             c.drawImage(texels.get(), 12, 20);
         }, true, 12, 20, 0, 0, kSide, kSide, true},
        {"translated by whole pixels", [&](Canvas2dContext& c) {
             c.translate(2, -3);
             c.drawImage(texels.get(), 10, 23);
         }, true, 12, 20, 0, 0, kSide, kSide, false},
        {"half a pixel off", [&](Canvas2dContext& c) { c.drawImage(texels.get(), 12.5f, 20); },
         false, 0, 0, 0, 0, 0, 0, false},
        {"a quarter pixel off by the transform", [&](Canvas2dContext& c) {
             c.translate(0, 0.25f);
             c.drawImage(texels.get(), 12, 20);
         }, false, 0, 0, 0, 0, 0, 0, false},
        {"scaled", [&](Canvas2dContext& c) { c.drawImage(texels.get(), 12, 20, 16, 16); },
         false, 0, 0, 0, 0, 0, 0, false},
        {"a quarter turn", [&](Canvas2dContext& c) {
             c.translate(20.5f, 20);
             c.rotate(float(M_PI / 2));
             c.drawImage(texels.get(), 0, 0);
         }, false, 0, 0, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        auto ctx = make2d(kCanvas, kCanvas);
        c.draw(*ctx);
        ctx->flushFrame();
        auto& backend =
            static_cast<VectorRenderBackend&>(ctx->getRenderer().getContext()->backend());
        EXPECT_EQ(backend.lastFlush().texelForPixelQuads, c.texelForPixel ? 1 : 0) << c.name;
        if (!c.texelForPixel) {
            // Linear filtering blends neighbours somewhere inside the picture: an opaque pixel
            // whose red or green is no texel's.
            auto texelLevel = [](uint32_t level) { return level >= 40 && (level - 40) % 25 == 0; };
            bool blended = false;
            for (int y = 0; y < kCanvas && !blended; ++y)
                for (int x = 0; x < kCanvas && !blended; ++x) {
                    uint32_t p = pixel(*ctx, x, y);
                    blended = (p & 0xFF) == 0xFF &&
                              (!texelLevel(p >> 24) || !texelLevel((p >> 16) & 0xFF));
                }
            EXPECT_TRUE(blended) << c.name;
            continue;
        }
        auto row = [&](int y) { return c.flipped ? kCanvas - 1 - (c.top + y) : c.top + y; };
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(pixel(*ctx, c.left + x, row(y)), texelColour(c.texelX + x, c.texelY + y))
                    << c.name << " at texel " << c.texelX + x << ", " << c.texelY + y;
        EXPECT_EQ(pixel(*ctx, c.left - 1, row(0)), 0u) << c.name;
        EXPECT_EQ(pixel(*ctx, c.left + c.width, row(c.height - 1)), 0u) << c.name;
    }
}

TEST_F(Canvas2dPixelsTest, ImagesThatDrawNothing) {
    auto ctx = make2d(64, 64);
    auto red = image(8, 8, kRed, kRed);
    ctx->drawImage(nullptr, 0, 0);
    EXPECT_TRUE(logged("nativeDrawImage: image is null"));
    ctx->drawImage(red.get(), 70, 0);                             // right of the surface
    ctx->drawImage(red.get(), 0, 0, 0.5f, 8);                     // sub-pixel width
    ctx->drawImage(red.get(), 0, 0, 8, 8, 0, 0, 8, 0.9f);         // truncates to 0
    ctx->drawImage(red.get(), 0, 0, 8, 8, 0, 0, 8, std::nanf(""));
    auto unloaded = ObjectRef<NativeTexture>::adopt(new NativeTexture());
    ctx->drawImage(unloaded.get(), 0, 0, 8, 8);
    EXPECT_FALSE(ctx->isFrameOpen());
}

// A picture whose header reads but whose pixels do not decode has loaded (the two-step load fires
// onload with the header's size) and draws nothing where it is drawn, frame after frame, as a
// browser draws no picture that is not fully decodable; the failure is logged once.
TEST_F(Canvas2dPixelsTest, APictureThatDoesNotDecodeDrawsNothing) {
    const std::string url = pictureUrl(64, 64, [](int, int) { return kGreen; });
    const std::string png = base64Decode(url.data() + 22, url.size() - 22);
    std::string flipped = png;
    const size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    const size_t idatLength = size_t(uint8_t(png[idat - 2])) << 8 | uint8_t(png[idat - 1]);
    flipped[idat + 4 + idatLength / 2] ^= 0xFF;
    // A 16 × 16 GIF with neither a global nor a local colour table.
    const unsigned char noColourTable[] = {'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0, 0, 0,
                                           0x2C, 0, 0, 0, 0, 16, 0, 16, 0, 0,
                                           2, 2, 0x44, 0x01, 0, 0x3B};
    struct Case {
        const char* name;
        std::string bytes;
        int width, height;
    };
    const Case cases[] = {
        {"a PNG cut in half", png.substr(0, png.size() / 2), 64, 64},
        {"a PNG with an IDAT byte flipped", flipped, 64, 64},
        {"a GIF without a colour table",
         std::string(reinterpret_cast<const char*>(noColourTable), sizeof noColourTable), 16, 16},
    };
    for (const Case& c : cases) {
        auto image = loaded("data:image/png;base64," + base64Encode(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(image->getWidth(), c.width) << c.name;
        EXPECT_EQ(image->getHeight(), c.height) << c.name;
        auto ctx = make2d(80, 80);
        clearLog();
        for (int frame = 0; frame < 2; ++frame) {
            ctx->setFillStyle(kRed);
            ctx->fillRect(0, 0, 80, 80);
            ctx->drawImage(image.get(), 8, 8);
            ctx->drawImage(image.get(), 0, 0, 80, 80);
            ctx->flushFrame();
            EXPECT_EQ(pixel(*ctx, 40, 40), kRed) << c.name << ", frame " << frame;
        }
        EXPECT_EQ(loggedCount("Could not load image"), 1u) << c.name;
        EXPECT_EQ(image->getWidth(), c.width) << c.name << ": the size stays the header's";
    }
}


TEST_F(Canvas2dPixelsTest, CanvasSources) {
    auto source = make2d(100, 50);
    source->setFillStyle(kGreen);
    source->fillRect(0, 0, 100, 50);
    auto ctx = make2d(128, 128);
    ctx->drawCanvas(canvases[0].get(), 5, 5);
    ctx->flushFrame();
    EXPECT_EQ(pixel(*ctx, 5, 5), kGreen);
    EXPECT_EQ(pixel(*ctx, 104, 54), kGreen);
    EXPECT_EQ(pixel(*ctx, 105, 54), 0u);
    EXPECT_EQ(pixel(*ctx, 104, 55), 0u);

    // A canvas without a context clears the destination.
    ctx->setFillStyle(kRed);
    ctx->fillRect(0, 0, 128, 128);
    auto bare = makeCanvas(false, 16, 16);
    ctx->drawCanvas(bare.get(), 0, 0, 10, 10);
    ctx->flushFrame();
    EXPECT_EQ(pixel(*ctx, 5, 5), 0u);
    EXPECT_EQ(pixel(*ctx, 15, 15), kRed);
}

TEST_F(Canvas2dPixelsTest, TextureCopyIsMadeOnceAFrame) {
    auto ctx = make2d(16, 16);
    ctx->setFillStyle(kRed);
    ctx->fillRect(0, 0, 16, 16);
    ObjectRef<WebGLTexture> first = ctx->getTexture();
    ObjectRef<WebGLTexture> again = ctx->getTexture();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), again.get());
    ctx->fillRect(0, 0, 4, 4);  // a new frame
    ObjectRef<WebGLTexture> fresh = ctx->getTexture();
    EXPECT_NE(fresh.get(), first.get());
    EXPECT_NE(fresh->name(), first->name());
}

// A canvas nothing reads draws what it holds once the pictures its open frame keeps alive pass a
// bound, so that images the script dropped can go: new images (their encoded bytes) and copies of
// a canvas redrawn each time. A decoded image, or one copy drawn again, adds nothing. Each source
// holds half a MiB or more; its top rows are one colour, the rest noise, which compresses badly.
TEST_F(Canvas2dPixelsTest, PicturesHeldByAnOpenFrameAreDrawnPastABound) {
    constexpr int kSide = 512;
    constexpr size_t kBound = VectorRenderer::kLongFrameImageBytes;
    const uint32_t colours[2] = {kRed, kBlue};
    auto noisy = [](uint32_t colour) {
        return [colour](int x, int y) {
            uint32_t n = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
            n = (n ^ (n >> 13)) * 0x5bd1e995u;
            return y < 8 ? colour : (n & 0xFFFFFF00u) | 0xFF;
        };
    };
    const std::string urls[2] = {pictureUrl(kSide, kSide, noisy(kRed)), pictureUrl(kSide, kSide, noisy(kBlue))};
    auto source = make2d(kSide, kSide);
    HTMLCanvasElement* sourceCanvas = canvases.back().get();
    auto pending = [](Canvas2dContext& ctx) {
        return static_cast<VectorRenderBackend&>(ctx.getRenderer().getContext()->backend()).pendingImageBytes();
    };
    ObjectRef<NativeTexture> firstImage;
    const struct {
        const char* name;
        size_t each;  // bytes a draw holds
        std::function<void(Canvas2dContext&, int, float)> draw;  // the i-th source's top left at x
    } cases[] = {
        {"new images", 0,
         [&](Canvas2dContext& ctx, int i, float x) {
             ObjectRef<NativeTexture> image = loaded(urls[i % 2]);
             if (i == 0)
                 firstImage = image;
             ctx.drawImage(image.get(), 0, 0, 8, 8, x, 0, 8, 8);
         }},
        {"a canvas redrawn", size_t(kSide) * kSide * 4,
         [&](Canvas2dContext& ctx, int i, float x) {
             source->setFillStyle(colours[i % 2]);
             source->fillRect(0, 0, kSide, kSide);
             ctx.drawCanvas(sourceCanvas, 0, 0, 8, 8, x, 0, 8, 8);
             size_t once = pending(ctx);
             ctx.drawCanvas(sourceCanvas, 0, 0, 8, 8, x, 0, 8, 8);
             EXPECT_LE(pending(ctx), once) << "one copy drawn twice counts once";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t each = c.each ? c.each : loaded(urls[0])->getEncodedBytes().size();
        ASSERT_GE(each, size_t(512) << 10);
        auto ctx = make2d(64, 8);
        const int count = int(kBound / each) * 2 + 3;
        size_t most = 0;
        for (int i = 0; i < count; ++i) {
            c.draw(*ctx, i, float(i % 8 * 8));
            most = std::max(most, pending(*ctx));
        }
        EXPECT_GE(most, kBound - each) << "the bound was reached";
        EXPECT_LE(most, kBound + each) << "and never passed by more than one picture";
        if (firstImage) {
            EXPECT_NE(firstImage->getGLTexture(), NativeTexture::kNoTexture) << "drawn before any read";
            size_t before = pending(*ctx);
            for (int i = 0; i < 64; ++i)
                ctx->drawImage(firstImage.get(), 0, 0, 8, 8, 0, 0, 8, 8);
            EXPECT_EQ(pending(*ctx), before) << "a decoded image holds nothing more";
            firstImage = nullptr;
        }
        // Every cell shows the last source drawn there: red in even cells, blue in odd ones.
        for (int cell = 0; cell < 8; ++cell)
            EXPECT_EQ(pixel(*ctx, cell * 8 + 4, 4), colours[cell % 2]) << cell;
    }
}

TEST_F(Canvas2dPixelsTest, PutImageDataReplacesPixelsAndGetReturnsStraightAlpha) {
    auto ctx = make2d(16, 16);
    ctx->setFillStyle(0xFFFFFFFF);
    ctx->fillRect(0, 0, 16, 16);
    // A short buffer does nothing (2 × 2 needs 16 bytes).
    uint8_t shortBuffer[15] = {};
    ctx->putImageData(shortBuffer, sizeof shortBuffer, 2, 2, 0, 0, 0, 0, 2, 2);
    EXPECT_EQ(pixel(*ctx, 0, 0), 0xFFFFFFFFu);

    // Translucent bytes replace what is there (no blending) and come back within rounding.
    const uint8_t translucent[4] = {200, 100, 50, 128};
    std::vector<uint8_t> data;
    for (int i = 0; i < 4; ++i)
        data.insert(data.end(), translucent, translucent + 4);
    ctx->putImageData(data.data(), data.size(), 2, 2, 3, 4, 0, 0, 2, 2);
    uint8_t got[4];
    ctx->getImageData(4, 5, 1, 1, got);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(int(got[c]), int(translucent[c]), 2) << c;
    EXPECT_EQ(pixel(*ctx, 5, 5), 0xFFFFFFFFu);

    // The dirty rectangle lands at (dx + dirtyX, dy + dirtyY), clamped to the surface; the
    // transform does not apply.
    ctx->translate(5, 5);
    const uint8_t clear[16] = {};
    ctx->putImageData(clear, sizeof clear, 2, 2, 14, -1, 1, 1, 5, 5);
    EXPECT_EQ(pixel(*ctx, 15, 0), 0u);
    EXPECT_EQ(pixel(*ctx, 14, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(*ctx, 15, 1), 0xFFFFFFFFu);
}

// A translucent rectangle on whole pixels paints each of its pixels once, the smallest too: a
// 1 x 1 rectangle at alpha 0.5 stored 0.75 when its antialiasing fringe overlapped itself.
TEST_F(Canvas2dPixelsTest, TranslucentRectanglesOnWholePixelsPaintEachPixelOnce) {
    struct Case {
        float x, y, w, h;
    };
    for (const Case& c : {Case{0, 0, 1, 1}, Case{2, 1, 1, 1}, Case{0, 0, 1, 2}, Case{1, 1, 2, 2},
                          Case{0, 0, 3, 3}}) {
        auto ctx = make2d(4, 4);
        ctx->setFillStyle(0xFF000080);
        ctx->fillRect(c.x, c.y, c.w, c.h);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                uint8_t got[4];
                ctx->getImageData(x, y, 1, 1, got);
                bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                EXPECT_NEAR(int(got[3]), inside ? 128 : 0, 1)
                    << c.w << "x" << c.h << " at (" << x << ", " << y << ")";
            }
    }
}

TEST_F(Canvas2dPixelsTest, GetImageDataOutsideTheSurfaceIsTransparentBlack) {
    auto ctx = make2d(4, 4);
    ctx->setFillStyle(kRed);
    ctx->fillRect(0, 0, 4, 4);
    uint8_t got[2 * 2 * 4];
    memset(got, 0x55, sizeof got);
    ctx->getImageData(-1, -1, 2, 2, got);
    const uint8_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255};
    EXPECT_EQ(memcmp(got, expected, sizeof got), 0);
}

TEST_F(Canvas2dPixelsTest, FlushToTextureHandsTheDrawingOverAndStartsCleared) {
    auto ctx = make2d(8, 8);
    ctx->setFillStyle(kBlue);
    ctx->fillRect(0, 0, 8, 8);
    ObjectRef<WebGLTexture> texture = ctx->flushToTexture(nullptr);
    ASSERT_TRUE(texture);
    EXPECT_EQ(pixel(*ctx, 3, 3), 0u);
    // The texture holds the drawing.
    GLuint fbo = GLStateShadow::genFramebuffer();
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLStateShadow::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                        texture->name(), 0);
    EXPECT_EQ(readFramebuffer(0, 0, 8, 8).at(3, 3), kBlue);
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, 0);
    GLStateShadow::deleteFramebuffer(fbo);
}

TEST_F(Canvas2dPixelsTest, TempFileQualityIsAPercentage) {
    TempDir dir;
    host->tempDir = dir.path();
    auto ctx = make2d(16, 16);
    ctx->setFillStyle(0x336699FF);
    ctx->fillRect(0, 0, 8, 16);
    std::vector<uint8_t> pixels(16 * 16 * 4);
    ctx->getImageData(0, 0, 16, 16, pixels.data());
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    for (float quality : {1.0f, 0.5f}) {
        std::string scriptPath = ctx->toTempFilePathSync(0, 0, 16, 16, 16, 16, true, quality);
        ASSERT_EQ(scriptPath.rfind("velmo://", 0), 0u);
        std::string reference = dir.path() + "/reference.jpg";
        ASSERT_TRUE(saveImageFile(reference, pixels.data(), 16, 16, false, 16, 16, 4, true,
                                  quality * 100));
        EXPECT_EQ(bytes(dir.path() + "/" + scriptPath.substr(8)), bytes(reference)) << quality;
    }
    EXPECT_EQ(ctx->toTempFilePathSync(0, 0, 0, 16, 16, 16, false, 1), "");
}

// Without UNPACK_FLIP_Y_WEBGL texture row 0 is the canvas's top row, as a browser uploads it; with
// it, the bottom row (engines that flip their canvas textures draw them upside down otherwise).
TEST_F(Canvas2dPixelsTest, WebGLTakesA2dCanvasAsTextureSourceInTheUnpackOrder) {
    auto gl = makeContext(makeCanvas(true).get());
    auto ctx = make2d(8, 8);
    ctx->setFillStyle(kRed);
    ctx->fillRect(0, 0, 8, 4);  // the top half
    ctx->setFillStyle(kBlue);
    ctx->fillRect(0, 4, 8, 4);
    struct Case {
        int flipY;
        uint32_t textureRow0, textureRow7;
    };
    for (const Case& c : {Case{0, kRed, kBlue}, Case{1, kBlue, kRed}}) {
        gl->pixelStorei(kUnpackFlipYWebGL, c.flipY);
        ObjectRef<WebGLTexture> texture = gl->createTexture();
        gl->bindTexture(GL_TEXTURE_2D, texture.get());
        gl->texImage2DFromCanvas(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE,
                                 canvases[0].get());
        Picture rows = readTexture(*gl.get(), texture->name(), 8, 8);
        EXPECT_EQ(rows.at(2, 7), c.textureRow0) << "flip " << c.flipY;
        EXPECT_EQ(rows.at(2, 0), c.textureRow7) << "flip " << c.flipY;
    }
}

// A browser hands WebGL a canvas's colours straight unless UNPACK_PREMULTIPLY_ALPHA_WEBGL asks for
// them multiplied by their alpha, whole or into part of a texture; the canvas keeps its own
// picture premultiplied either way.
TEST_F(Canvas2dPixelsTest, WebGLTakesA2dCanvasStraightUnlessAskedToPremultiply) {
    auto gl = makeContext(makeCanvas(true).get());
    auto ctx = make2d(8, 8);
    ctx->setFillStyle(0xFF000080);
    ctx->fillRect(0, 0, 8, 8);
    struct Case {
        int premultiply;
        bool sub;
        int red;
    };
    for (const Case& c : {Case{0, false, 255}, Case{1, false, 128}, Case{0, true, 255},
                          Case{1, true, 128}}) {
        gl->pixelStorei(kUnpackPremultiplyAlphaWebGL, c.premultiply);
        ObjectRef<WebGLTexture> texture = gl->createTexture();
        gl->bindTexture(GL_TEXTURE_2D, texture.get());
        if (c.sub) {
            gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 12, 12, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           nullptr, 0);
            gl->texSubImage2DFromCanvas(GL_TEXTURE_2D, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE,
                                        canvases[0].get());
        } else {
            gl->texImage2DFromCanvas(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE,
                                     canvases[0].get());
        }
        uint32_t texel = readTexture(*gl.get(), texture->name(), 12, 12).at(6, 6);
        EXPECT_NEAR(int(texel >> 24), c.red, 1) << "premultiply " << c.premultiply << " sub " << c.sub;
        EXPECT_NEAR(int(texel & 0xFF), 128, 1) << "premultiply " << c.premultiply;
    }
    std::vector<uint8_t> kept(4);
    ctx->getImageData(0, 0, 1, 1, kept.data());
    EXPECT_NEAR(kept[0], 255, 1) << "the canvas reads back straight as before";
}

// Texel for pixel, the present samples each texel alone (what linear filtering gives there); a
// canvas of another size is filtered. Either way the canvas texture keeps its linear filter for
// its other uses (drawn scaled into another canvas, handed to WebGL).
TEST_F(Canvas2dPixelsTest, ThePresentSamplesTexelForPixelAndLeavesTheFilter) {
    for (int side : {kWidth, kWidth / 2}) {
        auto canvas = makeCanvas(true, side, side);
        auto ctx = make2d(canvas.get());
        ctx->setFillStyle(kRed);
        for (int x = 0; x < 8; x += 2)
            ctx->fillRect(float(x), 0, 1, float(side));  // one-pixel stripes
        ASSERT_TRUE(canvas->prepareFrame());
        host->window->endFrame();
        host->window->makeCurrent();
        GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, host->window->getFramebuffer());
        Picture screen = readFramebuffer(0, 0, kWidth, kHeight);
        if (side == kWidth) {
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(screen.at(x, 5), x % 2 ? 0u : kRed) << x;
        } else {
            uint32_t between = screen.at(2, 5);  // between a red texel and a clear one
            EXPECT_NE(between, 0u);
            EXPECT_NE(between, kRed);
        }
        GLint filters[2] = {0, 0};
        GLStateShadow::bindTexture(GL_TEXTURE_2D, ctx->getTextureId());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filters[0]);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filters[1]);
        EXPECT_EQ(filters[0], GL_LINEAR) << side;
        EXPECT_EQ(filters[1], GL_LINEAR) << side;
        host->mainCanvas = nullptr;
    }
}

TEST_F(Canvas2dPixelsTest, MainCanvasIsPresentedThroughTheDrawingBuffer) {
    auto canvas = makeCanvas(true);
    auto ctx = make2d(canvas.get());
    ctx->setFillStyle(kRed);
    ctx->fillRect(0, 0, kWidth, kHeight / 2);  // the top half
    ASSERT_TRUE(canvas->prepareFrame());
    EXPECT_EQ(host->window->getAttached(), ctx.get());
    host->window->endFrame();
    host->window->makeCurrent();
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, host->window->getFramebuffer());
    Picture screen = readFramebuffer(0, 0, kWidth, kHeight);
    EXPECT_EQ(screen.at(3, 3), kRed);
    EXPECT_EQ(screen.at(3, kHeight - 3), 0u);
}

// A canvas whose picture would be more than one call may allocate (a 16384 × 16384 canvas is a
// gigabyte) has none: drawn on, it shows nothing and reads back transparent, as "data:,", and
// as a source it gives nothing; at a size within the budget it has a picture again.
TEST_F(Canvas2dPixelsTest, ACanvasPastTheBudgetHasNoPicture) {
    auto gl = makeContext(makeCanvas(true).get());
    auto ctx = make2d(16384, 16384);
    EXPECT_TRUE(logged("Canvas: a picture of 16384x16384 is more than one call may allocate (256 MiB); "
                       "the canvas has none"));
    ctx->setFillStyle(kRed);
    ctx->fillRect(0, 0, 100, 100);
    // A clip's target is made at the storage's size, not the canvas's (a gigabyte, and on this
    // driver a target the one-pixel stencil leaves incomplete).
    ctx->save();
    ctx->beginPath();
    ctx->rect(0, 0, 50, 50);
    ctx->clip();
    ctx->fillRect(0, 0, 100, 100);
    ctx->restore();
    ctx->flushFrame();
    EXPECT_FALSE(logged("Vector clip dropped"));
    EXPECT_EQ(ctx->toDataURL(), "data:,");
    EXPECT_EQ(pixel(*ctx, 5, 5), 0u);

    auto texture = gl->createTexture();
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    gl->texImage2DFromCanvas(GL_TEXTURE_2D, 0, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, canvases[0].get());
    EXPECT_EQ(gl->getError(), GLenum(GL_OUT_OF_MEMORY));
    EXPECT_TRUE(logged("WebGL.texImage2D: Error(GL_OUT_OF_MEMORY): the canvas has no picture"));
    auto other = make2d(16, 16);
    other->setFillStyle(kBlue);
    other->fillRect(0, 0, 16, 16);
    other->drawCanvas(canvases[0].get(), 0, 0);
    other->flushFrame();
    EXPECT_EQ(pixel(*other, 5, 5), kBlue);

    HTMLCanvasElement::setWidth(canvases[0].get(), 64);
    HTMLCanvasElement::setHeight(canvases[0].get(), 64);
    ctx->setFillStyle(kRed);
    ctx->fillRect(0, 0, 100, 100);
    EXPECT_EQ(pixel(*ctx, 5, 5), kRed);
    EXPECT_EQ(ctx->toDataURL().rfind(kPngDataUrlPrefix, 0), 0u);
}

// The picture leaves a strip of rows at a time, never held whole: the data URL is the one the
// whole picture read at once encodes to (bands that cross the strips, translucent ones read back
// straight).
TEST_F(Canvas2dPixelsTest, ToDataUrlReadsAStripAtATimeAndEncodesTheWholePicture) {
    const int w = 1024, h = 600;  // 256 rows a strip
    auto ctx = make2d(w, h);
    const uint32_t colours[] = {kRed, kGreen, 0x0000FF80, 0x336699FF};
    for (int band = 0; band * 100 < h; ++band) {
        ctx->setFillStyle(colours[band % 4]);
        ctx->fillRect(0, float(band * 100), float(w), 100);
    }
    std::vector<uint8_t> whole(size_t(w) * h * 4);
    ctx->getImageData(0, 0, w, h, whole.data());
    EXPECT_EQ(ctx->toDataURL(), encodeDataUrl(whole.data(), w, h, false, w, h));
}

// toTempFilePathSync refuses a part whose read and resized copies together are past the budget.
TEST_F(Canvas2dPixelsTest, TempFileCopiesAreHeldToTheBudget) {
    Options::shared().set("graphicsAllocationMiB", "1");
    TempDir dir;
    host->tempDir = dir.path();
    auto ctx = make2d(512, 512);
    EXPECT_NE(ctx->toTempFilePathSync(0, 0, 512, 512, 512, 512, false, 1), "");
    EXPECT_NE(ctx->toTempFilePathSync(0, 0, 256, 256, 128, 128, false, 1), "");
    EXPECT_EQ(ctx->toTempFilePathSync(0, 0, 512, 512, 256, 256, false, 1), "");
    EXPECT_TRUE(logged("toTempFilePathSync: 512 x 512 to 256 x 256 is more than one call may allocate (1 MiB)"));
    Options::shared().remove("graphicsAllocationMiB");
}

}  // namespace
}  // namespace velmo::test
