// The GL back end on the headless GL test bed: call merging, textures, blending, antialiasing,
// clips, text and image commands, and the GL state record after a flush.

#include "runtime/graphics/vector/VectorRenderBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ShadowAudit.h"
#include "SystemFonts.h"
#include "VectorTestTarget.h"
#include "platform/text/TextServices.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/text/FontCache.h"
#include "runtime/graphics/vector/VectorContext.h"
#include "runtime/graphics/vector/VectorRenderer.h"

using namespace velmo;
using S = velmo::GLStateShadow;
using velmo::test::VectorTestTarget;

namespace {

// Pixels come back packed as 0xRRGGBBAA, so red is the top byte; for 0x00FF00FF red gives 0, green
// 255, blue 0 and alpha 255.
int red(uint32_t p) {
    return int(p >> 24);
}
int green(uint32_t p) {
    return int((p >> 16) & 0xff);
}
int blue(uint32_t p) {
    return int((p >> 8) & 0xff);
}
int alpha(uint32_t p) {
    return int(p & 0xff);
}

// Each test gets a fresh target and a renderer made on that target's framebuffer and stencil, so
// no GL objects or counters carry over from one test to the next.
class VectorRenderBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = std::make_unique<VectorTestTarget>();
        renderer = std::make_unique<VectorRenderer>(0, target->framebuffer(), target->stencil());
        ASSERT_TRUE(renderer->valid());
    }
    void TearDown() override {
        // The renderer is released before the target, since it was made with the target's
        // framebuffer and stencil.
        renderer.reset();
        target.reset();
    }
    VectorRenderBackend& backend() {
        // The static_cast relies on the context's back end being a VectorRenderBackend; only
        // through that type can the tests read lastFlush(), the counts (calls, vertices, clears)
        // of the most recent flush.
        return static_cast<VectorRenderBackend&>(renderer->getContext()->backend());
    }
    // One frame drawn into the cleared target.
    void frame(const std::function<void(VectorRenderer&)>& draw, bool flipY = false) {
        // Clearing first means any pixel a case does not draw reads 0. endFrame flushes, so
        // lastFlush() afterwards describes this frame alone.
        target->bindAndClear();
        renderer->beginFrame(VectorTestTarget::kSize, VectorTestTarget::kSize);
        draw(*renderer);
        renderer->endFrame(flipY);
    }

    std::unique_ptr<VectorTestTarget> target;
    std::unique_ptr<VectorRenderer> renderer;
};

// Fills or strokes that share paint and blending become one call only when that cannot change
// the picture.
TEST_F(VectorRenderBackendTest, CallsMergeWhenThePictureStaysTheSame) {
    // Both squares are 50 x 50 at y 10. The first spans x 10..60, so a second at 40 overlaps it
    // over x 40..60, one at 100 is clear of it, and one at 61 leaves only the single-pixel
    // antialiasing fringes to touch. With stroke set, a line width of 4 widens each outline by 2
    // on each side, which is why the stroke cases that stay apart use 120.
    const struct {
        const char* name;
        uint32_t first, second;  // fill colours
        float secondX;           // the second square's left edge; the first spans 10..60
        bool stroke;
        int calls;
    } cases[] = {
        {"two opaque fills of one colour", 0xFF0000FF, 0xFF0000FF, 40, false, 1},
        {"a colour change between them", 0xFF0000FF, 0x00FF00FF, 100, false, 2},
        {"translucent and overlapping", 0xFF000080, 0xFF000080, 40, false, 2},
        {"translucent and apart", 0xFF000080, 0xFF000080, 100, false, 1},
        {"translucent, a fringe apart", 0xFF000080, 0xFF000080, 61, false, 2},
        {"two opaque strokes", 0xFF0000FF, 0xFF0000FF, 40, true, 1},
        {"translucent overlapping strokes", 0xFF000080, 0xFF000080, 40, true, 2},
        {"translucent strokes apart", 0xFF000080, 0xFF000080, 120, true, 1},
    };
    for (const auto& c : cases) {
        // Every case gets its own frame, so the flush count read below covers just its two shapes.
        frame([&](VectorRenderer& r) {
            float xs[2] = {10, c.secondX};
            uint32_t colours[2] = {c.first, c.second};
            for (int i = 0; i < 2; ++i) {
                r.beginPath();
                r.rect(xs[i], 10, 50, 50);
                if (c.stroke) {
                    r.setStrokeColor(colours[i]);
                    r.setLineWidth(4);
                    r.stroke();
                } else {
                    r.setFillColor(colours[i]);
                    r.fill();
                }
            }
        });
        EXPECT_EQ(backend().lastFlush().calls, c.calls) << c.name;
    }
    // Where translucent squares overlap they blend twice, as one after the other.
    frame([](VectorRenderer& r) {
        r.setFillColor(0xFF000080);
        r.fillRect(10, 10, 50, 50);
        r.fillRect(40, 10, 50, 50);
    });
    EXPECT_NEAR(alpha(target->pixel(20, 30)), 128, 1);
    // Each layer has alpha 128/255; two of them give 1 - (127/255)² ≈ 0.752, about 191.7 of 255,
    // hence 192 with a tolerance of 2.
    EXPECT_NEAR(alpha(target->pixel(50, 30)), 192, 2) << "1 - (1 - 0.5)²";
}

TEST_F(VectorRenderBackendTest, AFrameOfManyShapesDrawsThemAll) {
    // 1,500 circles in one colour: far more vertices than one call's 16-bit indices reach.
    frame([](VectorRenderer& r) {
        r.setFillColor(0x00FF00FF);
        for (int i = 0; i < 1500; ++i) {
            r.beginPath();
            // The circles sit in a grid of 50 columns, 5 apart in x and 8 apart in y. Circle 777
            // is column 27, row 15, so its centre is (140, 125); circle 1499 is column 49, row 29,
            // centre (250, 237).
            r.arc(float(5 + (i % 50) * 5), float(5 + (i / 50) * 8), 2.5f, 0, 2 * std::numbers::pi_v<float>, false);
            r.fill();
        }
    });
    // More than 65536 vertices in one colour can only be drawn if the back end splits them over
    // several calls, which the next check confirms.
    EXPECT_GT(backend().lastFlush().vertices, 65536);
    EXPECT_GT(backend().lastFlush().calls, 1);
    for (int i : {0, 777, 1499})
        EXPECT_EQ(target->pixel(5 + (i % 50) * 5, 5 + (i / 50) * 8), 0x00FF00FFu) << "circle " << i;
}

// A shape a call's 16-bit indices cannot reach is dropped with a line, and the frame goes on.
TEST_F(VectorRenderBackendTest, AShapeBeyondOneCallIsDropped) {
    velmo::test::LogCapture logs;
    frame([](VectorRenderer& r) {
        r.setFillColor(0xFF0000FF);
        r.beginPath();
        // There are 40000 points round (128, 128), and every other point is pulled in to radius
        // 90. The zigzag outline is a single path with more vertices than 16-bit indices can
        // address.
        for (int i = 0; i < 40000; ++i) {
            float a = float(i) / 40000.0f * 2 * std::numbers::pi_v<float>;
            r.lineTo(128 + 100 * std::cos(a) * (i % 2 ? 1.0f : 0.9f), 128 + 100 * std::sin(a));
        }
        r.fill();
        r.setFillColor(0x00FF00FF);
        r.fillRect(0, 0, 10, 10);
    });
    EXPECT_TRUE(logs.contains("Vector shape of"));
    // The centre stays 0 because the dropped shape drew nothing there; the fillRect after it shows
    // the frame carried on.
    EXPECT_EQ(target->pixel(128, 128), 0u);
    EXPECT_EQ(target->pixel(5, 5), 0x00FF00FFu);
}

// A fill that paints every pixel of the view with one colour, whatever was there, is a clear:
// the same picture, bit for bit, and what the frame drew before it is dropped unseen.
TEST_F(VectorRenderBackendTest, AFillOverTheWholeViewIsAClear) {
    constexpr float kSide = VectorTestTarget::kSize;
    constexpr uint32_t kBackground = 0x336699FF;
    // The ramp bytes are laid out as the canvas hands gradients over: four head floats
    // (0,0)-(256,0), then 8 bytes per stop holding an offset and a 0xRRGGBBAA colour. That is 16 +
    // 2 × 8 = 32 bytes, red at the left fading to blue at the right.
    const std::vector<uint8_t> ramp = [] {
        const float head[4] = {0, 0, 256, 0};
        const float offsets[2] = {0, 1};
        const uint32_t colours[2] = {0xFF0000FF, 0x0000FFFF};
        std::vector<uint8_t> data(16 + 16);
        memcpy(data.data(), head, 16);
        for (int s = 0; s < 2; ++s) {
            memcpy(&data[16 + s * 8], &offsets[s], 4);
            memcpy(&data[16 + s * 8 + 4], &colours[s], 4);
        }
        return data;
    }();
    const struct {
        const char* name;
        std::function<void(VectorRenderer&)> draw;
        bool clear;
        // clear is whether the flush must report exactly one clear for the case.
        uint32_t colour;  // every pixel, premultiplied; 0 when the picture is not one colour
    } cases[] = {
        {"an opaque fillRect of the view", [](VectorRenderer& r) {
             r.setFillColor(0x1D2B53FF);
             r.fillRect(0, 0, kSide, kSide);
         }, true, 0x1D2B53FF},
        {"beyond the view", [](VectorRenderer& r) {
             r.setFillColor(0xF4F0E8FF);
             r.fillRect(-20, -5, kSide + 40, kSide + 9);
         }, true, 0xF4F0E8FF},
        {"scaled onto the view", [](VectorRenderer& r) {
             r.scale(2, 2);
             r.setFillColor(0x00FF00FF);
             r.fillRect(0, 0, kSide / 2, kSide / 2);
         }, true, 0x00FF00FF},
        {"a path of the view's rectangle", [](VectorRenderer& r) {
             r.setFillColor(0x808080FF);
             r.beginPath();
             r.rect(0, 0, kSide, kSide);
             r.fill();
         }, true, 0x808080FF},
        {"clearRect of the view", [](VectorRenderer& r) {
             r.clearRect(0, 0, kSide, kSide);
         }, true, 0},
        {"clearRect under a gradient fill style", [&](VectorRenderer& r) {
             r.setFillGradient(0, ramp.data(), ramp.size());
             r.clearRect(-1, -1, kSide + 2, kSide + 2);
         }, true, 0},
        {"a translucent copy", [](VectorRenderer& r) {
             // Composite code 10 is "copy" in the picture test's table (index 9 + 1). Copy
             // replaces the pixel, so the premultiplied result of 0xFF000080 is 0x80000080.
             r.setCompositeOperation(10);
             r.setFillColor(0xFF000080);
             r.fillRect(0, 0, kSide, kSide);
         }, true, 0x80000080},
        {"over what the frame drew", [](VectorRenderer& r) {
             r.setFillColor(0xFF0000FF);
             r.fillRect(10, 10, 50, 50);
             r.beginPath();
             r.arc(100, 100, 30, 0, 2 * std::numbers::pi_v<float>, false);
             r.stroke();
             r.setFillColor(0x0000FFFF);
             r.fillRect(0, 0, kSide, kSide);
         }, true, 0x0000FFFF},
        {"translucent", [](VectorRenderer& r) {
             r.setFillColor(0xFF000080);
             r.fillRect(0, 0, kSide, kSide);
         }, false, 0},
        {"under a global alpha", [](VectorRenderer& r) {
             r.setGlobalAlpha(0.5f);
             r.setFillColor(0xFF0000FF);
             r.fillRect(0, 0, kSide, kSide);
         }, false, 0},
        {"half a pixel short", [](VectorRenderer& r) {
             r.setFillColor(0xFF0000FF);
             // Starting at x 0.5 leaves column 0 half covered, so its pixels differ from the rest.
             r.fillRect(0.5f, 0, kSide, kSide);
         }, false, 0},
        {"turned", [](VectorRenderer& r) {
             r.translate(kSide / 2, kSide / 2);
             r.rotate(std::numbers::pi_v<float> / 4);
             r.setFillColor(0xFF0000FF);
             // A 512 x 512 square turned 45° about the centre still covers every pixel. The
             // picture is one colour, but it must not be reported as a clear.
             r.fillRect(-kSide, -kSide, 2 * kSide, 2 * kSide);
         }, false, 0xFF0000FF},
        {"a gradient", [&](VectorRenderer& r) {
             r.setFillGradient(0, ramp.data(), ramp.size());
             r.fillRect(0, 0, kSide, kSide);
         }, false, 0},
        {"inside a clip", [](VectorRenderer& r) {
             r.beginPath();
             r.rect(0, 0, 100, 100);
             // A clip of 0..100 leaves the rest of the background band from the earlier frame
             // showing.
             r.clip();
             r.setFillColor(0xFF0000FF);
             r.fillRect(0, 0, kSide, kSide);
         }, false, 0},
        {"destination-over", [](VectorRenderer& r) {
             // Composite code 5 is destination-over (index 4 + 1). The red goes under the
             // background band drawn in the frame before, so the top half keeps the background.
             r.setCompositeOperation(5);
             r.setFillColor(0xFF0000FF);
             r.fillRect(0, 0, kSide, kSide);
         }, false, 0},
    };
    for (const auto& c : cases) {
        // The first frame paints the top half (y 0..128) with kBackground. Any case that only
        // partly covers the view, or blends with what is there, therefore leaves more than one
        // colour. Only the second frame's flush is checked.
        target->bindAndClear();
        renderer->beginFrame(kSide, kSide);
        renderer->setFillColor(kBackground);
        renderer->fillRect(0, 0, kSide, 128);
        renderer->endFrame(false);
        renderer->beginFrame(kSide, kSide);
        c.draw(*renderer);
        renderer->endFrame(false);
        EXPECT_EQ(backend().lastFlush().clears, c.clear ? 1 : 0) << c.name;
        velmo::test::Picture picture = target->readCanvas();
        // Every pixel is compared with the top-left one, and the scan stops at the first mismatch.
        bool one = true;
        for (int y = 0; y < picture.height && one; ++y)
            for (int x = 0; x < picture.width && one; ++x)
                one = picture.at(x, y) == picture.at(0, 0);
        // Cases expected to end in one colour, whether cleared or painted flat, are checked for
        // that exact premultiplied value. All others must show more than one colour.
        if (c.clear || c.colour) {
            EXPECT_TRUE(one) << c.name;
            EXPECT_EQ(picture.at(0, 0), c.colour) << c.name;
        } else {
            EXPECT_FALSE(one) << c.name;
        }
    }
}

TEST_F(VectorRenderBackendTest, EdgesFadeAcrossOnePixel) {
    frame([](VectorRenderer& r) {
        r.setFillColor(0xFFFFFFFF);
        // The rectangle's left edge at 100.3 covers 0.7 of pixel 100, which is about 178 of 255 in
        // alpha; hence the bounds 100 and 255 checked below.
        r.fillRect(100.3f, 50, 100, 20);
        r.beginPath();
        r.arc(128, 180, 40, 0, 2 * std::numbers::pi_v<float>, false);
        r.fill();
    });
    // Across the left edge at x = 100.3: nothing, part of pixel 100, then all.
    EXPECT_EQ(alpha(target->pixel(98, 60)), 0);
    int partial = alpha(target->pixel(100, 60));
    EXPECT_GT(partial, 100);
    EXPECT_LT(partial, 255);
    EXPECT_EQ(alpha(target->pixel(102, 60)), 255);
    // Along a radius of the circle the alpha never falls as it goes in, and passes through
    // values between.
    int previous = 0, between = 0;
    // The circle has centre (128, 180) and radius 40, so its left edge is at x 88. Walking x from
    // 80 to 100 goes from outside to 12 pixels inside, where alpha must have reached 255.
    for (int x = 80; x <= 100; ++x) {
        int a = alpha(target->pixel(x, 180));
        EXPECT_GE(a, previous) << "x " << x;
        between += a > 0 && a < 255;
        previous = a;
    }
    EXPECT_GE(between, 1);
    EXPECT_EQ(previous, 255);
}

TEST_F(VectorRenderBackendTest, FlipYTurnsThePictureAndTheFrontFace) {
    // The five points outline a 32-high band whose top edge is notched down to (128, 16). Being
    // concave, it takes the stencil path rather than a direct fill.
    auto topBand = [](VectorRenderer& r) {
        r.setFillColor(0xFF0000FF);
        r.beginPath();
        r.moveTo(0, 0);
        r.lineTo(0, 32);
        r.lineTo(256, 32);
        r.lineTo(256, 0);
        r.lineTo(128, 16);  // concave: drawn through the stencil
        r.fill();
    };
    frame(topBand, false);
    EXPECT_EQ(target->pixel(10, 10), 0xFF0000FFu);
    EXPECT_EQ(target->pixel(10, 250), 0u);
    GLint face = 0;
    glGetIntegerv(GL_FRONT_FACE, &face);
    // Without a flip, the front face the renderer leaves set is GL_CW.
    EXPECT_EQ(face, GL_CW);
    // With flipY the same band lands at the opposite end of the picture. The front face turns to
    // GL_CCW, and the state record must agree with GL.
    frame(topBand, true);
    EXPECT_EQ(target->pixel(10, 10), 0u);
    EXPECT_EQ(target->pixel(10, 250), 0xFF0000FFu);
    glGetIntegerv(GL_FRONT_FACE, &face);
    EXPECT_EQ(face, GL_CCW);
    EXPECT_EQ(S::current()->frontFaceMode, GLenum(GL_CCW));

    // Clipped drawing comes back through the clip texture the same way up.
    auto clippedBand = [](VectorRenderer& r) {
        // The clip keeps only x 0..128. After the flip, the blue band must appear at the far end
        // and only in its left half.
        r.rect(0, 0, 128, 256);
        r.clip();
        r.setFillColor(0x0000FFFF);
        r.fillRect(0, 0, 256, 32);
    };
    frame(clippedBand, true);
    EXPECT_EQ(target->pixel(10, 250), 0x0000FFFFu);
    EXPECT_EQ(target->pixel(200, 250), 0u);
    EXPECT_EQ(target->pixel(10, 10), 0u);
}

TEST_F(VectorRenderBackendTest, ABlendFactorOutsideTheTableFallsBackToSourceOver) {
    frame([](VectorRenderer& r) {
        r.setFillColor(0x0000FFFF);
        r.fillRect(0, 0, 100, 100);
        r.setFillColor(0xFF000080);
        // Two bits in one factor: not a factor the table knows.
        r.getContext()->top().composite = {kBlendOne | kBlendZero, kBlendZero, kBlendOne, kBlendZero};
        r.fillRect(0, 0, 100, 100);
    });
    uint32_t p = target->pixel(50, 50);
    // Source-over of red at alpha 128/255 over opaque blue leaves red 128 and blue 255 × (1 -
    // 128/255) = 127, with alpha staying at 255.
    EXPECT_NEAR(red(p), 128, 1);
    EXPECT_NEAR(blue(p), 127, 1) << "the blue below shows through: source-over";
    EXPECT_EQ(alpha(p), 255);
}

TEST_F(VectorRenderBackendTest, Textures) {
    VectorBackend& b = backend();
    // Sizes out of range give no texture.
    velmo::test::LogCapture logs;
    // A width of 0 and a height of 1 << 20 are both out of range; each returns 0 and logs one
    // line, giving the count of 2.
    EXPECT_EQ(b.createTexture(kTextureRGBA, 0, 4, 0, nullptr), 0);
    EXPECT_EQ(b.createTexture(kTextureRGBA, 4, 1 << 20, 0, nullptr), 0);
    EXPECT_EQ(logs.count("Vector texture of"), 2u);

    // Ids count up and are never reused.
    int first = b.createTexture(kTextureRGBA, 4, 4, 0, nullptr);
    EXPECT_TRUE(b.deleteTexture(first));
    // A second delete of the same id returns false, and the size lookup for it fails below.
    EXPECT_FALSE(b.deleteTexture(first));
    int second = b.createTexture(kTextureAlpha, 8, 2, 0, nullptr);
    EXPECT_GT(second, first);
    int w = 0, h = 0;
    EXPECT_TRUE(b.getTextureSize(second, w, h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(b.getTextureSize(first, w, h));

    // Repeat and mipmaps need power-of-two sizes: dropped with a line on standard output.
    testing::internal::CaptureStdout();
    // A 3 x 5 texture with repeat and mipmaps is still created (a non-zero id); only the two lines
    // are printed. A 4 x 8 texture is a power of two on both sides, so nothing is printed for it.
    int npot = b.createTexture(kTextureRGBA, 3, 5,
                               kTextureRepeatX | kTextureRepeatY | kTextureGenerateMipmaps, nullptr);
    int pot = b.createTexture(kTextureRGBA, 4, 8, kTextureRepeatX, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Repeat X/Y is not supported for non power-of-two textures (3 x 5)\n"),
              std::string::npos);
    EXPECT_NE(out.find("Mip-maps is not support for non power-of-two textures (3 x 5)\n"),
              std::string::npos);
    EXPECT_EQ(out.find("(4 x 8)"), std::string::npos);
    EXPECT_NE(npot, 0);
    EXPECT_NE(pot, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(VectorRenderBackendTest, UpdateTextureReplacesWholeRows) {
    VectorBackend& b = backend();
    // Texture data is 4 bytes per texel, so a 4 x 4 texture takes 64 bytes.
    std::vector<uint8_t> zero(4 * 4 * 4, 0), full(4 * 4 * 4, 0xff);
    int id = b.createTexture(kTextureRGBA, 4, 4, kTextureNearest, zero.data());
    // Asked for one texel at (2, 1) to (2, 2): rows 1 and 2 go up whole, from x 0.
    ASSERT_TRUE(b.updateTexture(id, 2, 1, 1, 2, full.data()));
    // Draw the texture as a 4 x 4 image paint at the top left and read it.
    frame([&](VectorRenderer& r) {
        VectorPaint& paint = r.getContext()->top().fill;
        // The paint is filled in by hand: an identity transform and a 4 x 4 extent map one texel
        // onto one pixel, kTextureNearest stops neighbours blending, and white inner and outer
        // colours leave the texel's own alpha.
        paint = {};
        const float xform[6] = {1, 0, 0, 1, 0, 0};
        memcpy(paint.xform, xform, sizeof(xform));
        paint.extent[0] = paint.extent[1] = 4;
        paint.innerColor = paint.outerColor = {1, 1, 1, 1};
        paint.image = id;
        r.fillRect(0, 0, 4, 4);
    });
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(alpha(target->pixel(x, y)), y == 1 || y == 2 ? 255 : 0) << x << "," << y;
}

TEST_F(VectorRenderBackendTest, GLErrorsAreLoggedByStep) {
    velmo::test::LogCapture logs;
    // 0x1234 is not a valid texture target, so GL_INVALID_ENUM (0x0500) is left pending. The new
    // renderer's initialisation reports it under the step name "init" and still counts as valid.
    glBindTexture(0x1234, 0);  // an error left pending before the renderer is made
    VectorRenderer second(0, target->framebuffer(), target->stencil());
    EXPECT_TRUE(second.valid());
    EXPECT_TRUE(logs.contains("Error 00000500 after init")) << "GL_INVALID_ENUM named by step";
}

// Clips intersect; a restore returns to the clips below; a frame ends every clip.
TEST_F(VectorRenderBackendTest, NestedClipsIntersect) {
    frame([](VectorRenderer& r) {
        r.setFillColor(0xFF0000FF);
        r.save();
        // This path becomes the first clip, x 0..100 over the full height.
        r.rect(0, 0, 100, 256);
        r.clip();
        r.save();
        r.beginPath();
        r.rect(50, 0, 206, 100);
        r.clip();
        r.fillRect(0, 0, 256, 256);  // inside both: x 50..100, y 0..100
        r.restore();
        r.setFillColor(0x0000FFFF);
        r.fillRect(0, 200, 256, 56);  // inside the first: x 0..100
        r.restore();
        r.setFillColor(0x00FF00FF);
        r.fillRect(200, 200, 56, 56);  // no clip left
        r.beginPath();
        r.rect(0, 120, 20, 20);
        // This clip is never restored. The next frame's fillRect at (200, 0) lies outside it and
        // would vanish if the clip carried over.
        r.clip();  // left active at the frame's end
    });
    EXPECT_EQ(target->pixel(75, 50), 0xFF0000FFu);
    EXPECT_EQ(target->pixel(25, 50), 0u) << "outside the second clip";
    EXPECT_EQ(target->pixel(150, 50), 0u) << "outside the first clip";
    EXPECT_EQ(target->pixel(25, 220), 0x0000FFFFu);
    EXPECT_EQ(target->pixel(150, 220), 0u);
    EXPECT_EQ(target->pixel(230, 230), 0x00FF00FFu);
    frame([](VectorRenderer& r) {
        r.setFillColor(0xFFFFFFFF);
        r.fillRect(200, 0, 56, 56);
    });
    EXPECT_EQ(target->pixel(230, 30), 0xFFFFFFFFu) << "the next frame starts without a clip";
}

struct FakeText : TextDrawCommand {
    // destroyed is counted up in the destructor, so a test can see when the back end deletes the
    // command. drawnWith, if given, records the view size and orientation the back end passed in.
    explicit FakeText(int* destroyed, std::string* drawnWith = nullptr)
        : destroyed(destroyed), drawnWith(drawnWith) {}
    ~FakeText() override { ++*destroyed; }
    // A white square at (100, 100)-(140, 140) through the renderer's program.
    void draw(int viewWidth, int viewHeight, bool yDown) override {
        // The text is recorded as, for example, "256x256" for an unflipped 256 x 256 view, with "
        // y down" appended only when yDown is set.
        if (drawnWith)
            *drawnWith = std::to_string(viewWidth) + "x" + std::to_string(viewHeight) +
                         (yDown ? " y down" : "");
        // All GL work goes through the GLStateShadow wrappers, so the state record stays equal to
        // GL after this foreign draw.
        GLuint texture = S::genTexture();
        const uint8_t white[4] = {255, 255, 255, 255};
        S::bindTexture(GL_TEXTURE_2D, texture);
        S::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Front-facing as the renderer culls: clockwise with y up.
        static const float quad[] = {100, 100, 0, 0, 100, 140, 0, 1, 140, 100, 1, 0, 140, 140, 1, 1};
        // Each vertex is 16 bytes: a position (x, y) for attribute 0 and a texture coordinate (u,
        // v) for attribute 1.
        S::vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, quad);
        S::vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
        S::drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        S::bindTexture(GL_TEXTURE_2D, 0);
        S::deleteTexture(texture);
    }
    int* destroyed;
    std::string* drawnWith;
};

struct CountedTexture : CountedGLTexture {
    // references goes up on retain and down on release, so a balanced command leaves it at 0.
    GLuint name = 0;
    int references = 0;
    void retainTexture() override { ++references; }
    void releaseTexture() override { --references; }
    GLuint textureName() const override { return name; }
};

// A new 1 x 1 opaque texture of one colour, sampled nearest; nothing left bound.
GLuint solidTexture(uint8_t r, uint8_t g, uint8_t b) {
    // The texture is made through the state record, so binding it and unbinding to 0 keeps the
    // record equal to GL.
    GLuint name = S::genTexture();
    const uint8_t texel[4] = {r, g, b, 255};
    S::bindTexture(GL_TEXTURE_2D, name);
    S::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    S::bindTexture(GL_TEXTURE_2D, 0);
    return name;
}

GLuint blueTexture() { return solidTexture(0, 0, 255); }

TEST_F(VectorRenderBackendTest, TextAndImagesDrawInCallOrder) {
    int destroyed = 0;
    std::string drawnWith;
    CountedTexture canvasTexture;
    canvasTexture.name = blueTexture();

    frame([&](VectorRenderer& r) {
        r.setFillColor(0xFF0000FF);
        // The red square spans 90..120 and is drawn before the text square at 100..140, so the two
        // overlap at (110, 110).
        r.fillRect(90, 90, 30, 30);  // under the text
        r.setFillColor(0x00000080);  // the commands take the fill's alpha
        r.drawText(std::make_unique<FakeText>(&destroyed, &drawnWith));
        auto image = std::make_unique<ImageDrawCommand>();
        image->setCanvasTexture(&canvasTexture);
        const VectorVertex quad[4] = {{10, 50, 0, 1}, {10, 10, 0, 0}, {50, 50, 1, 1}, {50, 10, 1, 0}};
        memcpy(image->vertices, quad, sizeof(quad));
        r.drawImage(std::move(image));
        // The texture is retained for as long as the command is queued and released once it has
        // been drawn.
        EXPECT_EQ(canvasTexture.references, 1);
        r.setFillColor(0x00FF00FF);
        r.fillRect(130, 130, 20, 20);  // over the text
    });
    EXPECT_EQ(drawnWith, "256x256");
    EXPECT_EQ(destroyed, 1) << "the back end destroys the command it drew";
    EXPECT_EQ(canvasTexture.references, 0) << "the image command released its texture";
    // White at half alpha over opaque red gives red 255 and green 255 × 0.5, about 128.
    uint32_t underText = target->pixel(110, 110);  // half white over red
    EXPECT_NEAR(red(underText), 255, 1);
    EXPECT_NEAR(green(underText), 128, 2);
    EXPECT_EQ(target->pixel(135, 135), 0x00FF00FFu) << "the later fill covers the text";
    // This pixel has only the image at half alpha over a cleared target, so premultiplied blue and
    // alpha are both about 128.
    uint32_t image = target->pixel(30, 30);
    EXPECT_NEAR(blue(image), 128, 2);
    EXPECT_NEAR(alpha(image), 128, 2);
    S::deleteTexture(canvasTexture.name);
}

// Image calls in a row of one texture and paint go to GL as one draw, overlapping quads blending
// as they did one by one; another texture or alpha starts a new draw, and a command owning its
// texture keeps it until its quad is drawn.
TEST_F(VectorRenderBackendTest, ImagesInARowOfOneTextureDrawAsOne) {
    CountedTexture canvasTexture;
    canvasTexture.name = blueTexture();
    // The corners are (x, y) to (x + 40, y + 40), with u, v running 0..1 across the quad.
    auto quad = [](ImageDrawCommand& command, float x, float y) {
        const VectorVertex corners[4] = {{x, y + 40, 0, 1}, {x, y, 0, 0}, {x + 40, y + 40, 1, 1}, {x + 40, y, 1, 0}};
        memcpy(command.vertices, corners, sizeof(corners));
    };
    auto shared = [&](float x, float y) {
        auto command = std::make_unique<ImageDrawCommand>();
        command->setCanvasTexture(&canvasTexture);
        quad(*command, x, y);
        return command;
    };
    GLuint redName = solidTexture(255, 0, 0);
    // The draw-call counter is zeroed so that only this frame's draws are counted.
    S::resetDrawCalls();
    frame([&](VectorRenderer& r) {
        r.setFillColor(0x00000080);
        // The first three quads, at x 10, 30 and 50, share one texture and alpha and so become one
        // draw. The owned red texture, the switch back to blue, and the change to opaque alpha
        // each start a further draw, giving the four counted below.
        r.drawImage(shared(10, 10));
        r.drawImage(shared(30, 10));  // over the right half of the first
        r.drawImage(shared(50, 10));
        auto own = std::make_unique<ImageDrawCommand>();
        own->texture = int32_t(redName);  // deleted with the command, after its draw
        quad(*own, 10, 100);
        r.drawImage(std::move(own));
        r.drawImage(shared(10, 150));
        r.setFillColor(0x000000FF);
        r.drawImage(shared(60, 150));
    });
    EXPECT_EQ(S::drawCallsThisFrame, 4u) << "three blue in a row, the red, then two alphas";
    EXPECT_NEAR(blue(target->pixel(20, 20)), 128, 2) << "one layer";
    // Two half-alpha layers give 1 - (127/255)² ≈ 0.75, about 191. Premultiplied blue equals alpha
    // here, since the texture is pure blue.
    EXPECT_NEAR(blue(target->pixel(40, 20)), 191, 2) << "two layers blend in order";
    EXPECT_NEAR(alpha(target->pixel(40, 20)), 191, 2);
    EXPECT_NEAR(red(target->pixel(30, 120)), 128, 2) << "the owned texture drew before it went";
    EXPECT_EQ(blue(target->pixel(30, 120)), 0);
    EXPECT_NEAR(blue(target->pixel(20, 160)), 128, 2);
    // The opaque quad spans x 60..100 and the half-alpha one x 10..50, so x 80 sees the opaque one
    // alone.
    EXPECT_EQ(target->pixel(80, 160), 0x0000FFFFu) << "the opaque one in a draw of its own";
    EXPECT_EQ(canvasTexture.references, 0);
    EXPECT_FALSE(glIsTexture(redName)) << "the command deleted its texture";
    EXPECT_EQ(velmo::test::auditShadow(*S::current()), "");
    S::deleteTexture(canvasTexture.name);
}

// Canvas text's own command drawn by the renderer: its bitmap lands where the command places it,
// in the text's colour times the fill's alpha; the image after it draws its own texture again,
// though the text left the text texture bound.
TEST_F(VectorRenderBackendTest, CanvasTextDrawsThroughTheRenderer) {
    // The system font source is installed so the text command can find DejaVu Sans; it is reset at
    // the end of the test so later tests do not see it.
    platform::TextServices::install(velmo::test::makeSystemFontSource());
    CountedTexture canvasTexture;
    canvasTexture.name = blueTexture();
    auto image = [&](float x) {
        auto command = std::make_unique<ImageDrawCommand>();
        command->setCanvasTexture(&canvasTexture);
        const VectorVertex quad[4] = {{x, 50, 0, 1}, {x, 10, 0, 0}, {x + 40, 50, 1, 1}, {x + 40, 10, 1, 0}};
        memcpy(command->vertices, quad, sizeof(quad));
        return command;
    };
    FontInfo info;
    info.setTypeface("DejaVu Sans");
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    // A full block, red, its em box's top at y = 100 ("top"): the block reaches the line's
    // ascent, above that.
    auto text = makeFillTextCommand(info, "\u2588\u2588", 0xFF0000FF, false, false, 1, 0, identity, 100, 100, 40, 0);
    ASSERT_TRUE(text);
    // The command is placed with its em box's top at y 100, so the baseline sits emAscent below
    // that. The block glyph reaches the font's ascent above the baseline.
    float baseline = 100 + text->font->emAscent;
    float blockTop = baseline - text->font->ascent;
    frame([&](VectorRenderer& r) {
        r.drawImage(image(10));
        r.setFillColor(0x00000080);  // half the alpha
        r.drawText(std::move(text));
        r.drawImage(image(60));
    });
    // Ten pixels above the baseline lies inside the block at x 120. The text's red is multiplied
    // by the fill's alpha of half, giving red and alpha of about 128.
    uint32_t ink = target->pixel(120, int(baseline) - 10);
    EXPECT_NEAR(red(ink), 128, 2);
    EXPECT_EQ(green(ink), 0);
    EXPECT_EQ(blue(ink), 0);
    EXPECT_NEAR(alpha(ink), 128, 2);
    EXPECT_EQ(target->pixel(120, int(blockTop) - 2), 0u) << "nothing above the block's top";
    EXPECT_NE(target->pixel(120, int(blockTop) + 2), 0u) << "the block above the em box's top";
    EXPECT_EQ(target->pixel(30, 30), 0x0000FFFFu) << "the image before the text";
    EXPECT_NEAR(blue(target->pixel(80, 30)), 128, 2) << "the image after, with its own texture, at the fill's alpha";
    EXPECT_EQ(red(target->pixel(80, 30)), 0);
    // The font cache is cleared before the text services go, so no cached font outlives the source
    // it came from.
    FontCache::shared().clear();
    platform::TextServices::reset();
    S::deleteTexture(canvasTexture.name);
}

TEST_F(VectorRenderBackendTest, TheStateRecordEqualsGLAfterAFlush) {
    // Each ramp is a linear gradient running from x0 to x0 + 100, going from colour to white, in
    // the same 32-byte layout as above.
    auto ramp = [](float x0, uint32_t colour) {
        std::vector<uint8_t> data(16 + 16);
        const float head[4] = {x0, 0, x0 + 100, 0};
        memcpy(data.data(), head, 16);
        const float offsets[2] = {0, 1};
        const uint32_t colours[2] = {colour, 0xFFFFFFFF};
        for (int i = 0; i < 2; ++i) {
            memcpy(&data[16 + i * 8], &offsets[i], 4);
            memcpy(&data[16 + i * 8 + 4], &colours[i], 4);
        }
        return data;
    };
    int destroyed = 0;
    // The frame touches most of the back end's state: a gradient fill, a circular clip, a
    // translucent stroke with cap code 1 (round), a foreign text draw inside the clip, a restore,
    // and composite code 9 (lighter) under a clearRect. After the flush, the state record must
    // still equal GL and no GL error may be pending.
    frame([&](VectorRenderer& r) {
        auto g = ramp(0, 0xFF0000FF);
        r.setFillGradient(0, g.data(), g.size());
        r.fillRect(0, 0, 128, 128);
        r.save();
        r.beginPath();
        r.arc(128, 128, 60, 0, 2 * std::numbers::pi_v<float>, false);
        r.clip();
        r.setStrokeColor(0x00FF0080);
        r.setLineWidth(8);
        r.setLineCap(1);
        r.beginPath();
        r.moveTo(10, 10);
        r.lineTo(240, 200);
        r.lineTo(30, 240);
        r.stroke();
        r.drawText(std::make_unique<FakeText>(&destroyed));
        r.restore();
        r.setCompositeOperation(9);
        r.clearRect(0, 0, 10, 10);
    });
    EXPECT_EQ(velmo::test::auditShadow(*S::current()), "");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
