// Drawing through a UIGraphicsContext over a picture: shapes, clips, transforms, images and text.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "LogCapture.h"
#include "platform/uikit/UIGraphicsContext.h"
#include "platform/uikit/UIImageView.h"

namespace velmo::test {
namespace {

using namespace platform;

constexpr UIColor kRed{1, 0, 0, 1};
constexpr UIColor kBlack{0, 0, 0, 1};

// A picture of `width` × `height` pixels showing `points` (scale 1 unless given), filled with one
// colour, drawn over by one context covering the whole of it.
class Canvas {
public:
    // rgba is packed as 0xRRGGBBAA and stored byte by byte in R, G, B, A order, so 0x0000ffff
    // fills every pixel with opaque blue. width and height are pixels; scale only decides how many
    // points draw() hands the renderer.
    Canvas(int width, int height, uint32_t rgba, float scale = 1)
        : width(width), height(height), scale(scale), pixels(size_t(width) * size_t(height) * 4) {
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = uint8_t(rgba >> 24);
            pixels[i + 1] = uint8_t(rgba >> 16);
            pixels[i + 2] = uint8_t(rgba >> 8);
            pixels[i + 3] = uint8_t(rgba);
        }
    }

    // The renderer is opened over this object's own bytes, with points = pixels ÷ scale: an 8 × 4
    // canvas at scale 2 is 4 × 2 points. If opening fails, ASSERT_TRUE records the failure and
    // returns from draw before steps run. Renderer and context are locals, destroyed when draw
    // returns and so before any caller reads pixels.
    void draw(const std::function<void(UIGraphicsContext&)>& steps) {
        UIScreenPicture picture{pixels.data(), width, height};
        CGSize points{width / scale, height / scale};
        auto renderer = UIGraphicsPictureRenderer::open(picture, points);
        ASSERT_TRUE(renderer);
        auto context = renderer->makeContext(CGRect{{0, 0}, points});
        steps(*context);
    }

    // Reverses the constructor's packing so a pixel compares directly with a 0xRRGGBBAA literal; x
    // and y are not checked against the size and must lie inside the canvas.
    uint32_t at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    // c is 0 for red, 1 green, 2 blue, 3 alpha, in the stored byte order.
    int channel(int x, int y, int c) const { return pixels[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)]; }

    // The box around the pixels that match, and their count; empty (right < left) when none do.
    struct Box {
        // left and top start high and right and bottom at -1, so the first match sets all four.
        // The bounds are inclusive: a 2 × 2 patch at (10, 5) gives right 11 and bottom 6.
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
    };
    // Tests every pixel row by row, so count is exact, and a hole inside the box shows as a count
    // below its area.
    Box boxWhere(const std::function<bool(int x, int y)>& matches) const {
        Box box;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (matches(x, y)) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x);
                    box.bottom = std::max(box.bottom, y);
                    ++box.count;
                }
        return box;
    }
    // The pixels that differ from `background`.
    Box inkBox(uint32_t background) const {
        return boxWhere([&](int x, int y) { return at(x, y) != background; });
    }

    int width, height;
    float scale;
    std::vector<uint8_t> pixels;
};

// A Canvas is used here only for its fill: its w × h bytes become the image's pixels, with no
// scale argument given.
std::shared_ptr<UIImage> solidImage(int w, int h, uint32_t rgba) {
    Canvas c(w, h, rgba);
    return UIImage::imageWithRGBA(w, h, c.pixels);
}

// ---- Rectangles -----------------------------------------------------------------------------------

TEST(UIGraphicsContextTest, FilledRectanglesBlendOverThePicture) {
    // inside is the expected pixel at (3, 3) as 0xRRGGBBAA; tolerance is the allowed rounding per
    // channel.
    struct Case {
        const char* what;
        uint32_t background;
        UIColor color;
        float alpha;  // the context's
        uint32_t inside;
        int tolerance;
    };
    // Worked cases: half red over opaque blue gives red 0.5 × 255 ≈ 0x80 and blue 0x7f. Over the
    // half-transparent blue, alpha is 0.5 + 0.5 × 0.5 = 0.75 (0xc0), red 0.5 ÷ 0.75 ≈ 0.67 (0xaa)
    // and blue 0.25 ÷ 0.75 ≈ 0.33 (0x55), so stored colours are not premultiplied. Two alphas of
    // 0.5 multiply to 0.25 of white, 0x40. The clamped colour becomes (1, 0, 0.5, 1).
    const Case cases[] = {
        {"opaque over opaque", 0x0000ffff, kRed, 1, 0xff0000ff, 0},
        {"half red over blue", 0x0000ffff, {1, 0, 0, 0.5f}, 1, 0x80007fff, 1},
        {"the context's alpha", 0x0000ffff, kRed, 0.5f, 0x80007fff, 1},
        {"both alphas multiply", 0x000000ff, {1, 1, 1, 0.5f}, 0.5f, 0x404040ff, 1},
        {"clear colour leaves the picture", 0x123456ff, {1, 1, 1, 0}, 1, 0x123456ff, 0},
        {"over a translucent picture", 0x0000ff80, {1, 0, 0, 0.5f}, 1, 0xaa0055c0, 1},
        {"components past 1 are clamped", 0x000000ff, {2, -1, 0.5f, 3}, 1, 0xff0080ff, 1},
    };
    // Each case gets a fresh 8 × 8 canvas. The rectangle covers pixels 2 to 5, so (3, 3) lies
    // inside and (1, 3) and (6, 6) just outside.
    for (const Case& c : cases) {
        Canvas canvas(8, 8, c.background);
        canvas.draw([&](UIGraphicsContext& g) {
            g.setAlpha(c.alpha);
            g.fillRect(CGRectMake(2, 2, 4, 4), c.color);
        });
        // Shifting by 24 − 8·ch picks red for ch 0 down to alpha for ch 3, matching channel()'s
        // order.
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(canvas.channel(3, 3, ch), int((c.inside >> (24 - 8 * ch)) & 0xff), c.tolerance)
                << c.what << ", channel " << ch;
        EXPECT_EQ(canvas.at(1, 3), c.background) << c.what << ": left of the rectangle";
        EXPECT_EQ(canvas.at(6, 6), c.background) << c.what << ": below right of it";
    }
}

TEST(UIGraphicsContextTest, EdgesBetweenPixelsAreCoveredInProportion) {
    // A point is two pixels at 2x, so x = 1.25 points falls half-way through pixel 2.
    Canvas canvas(8, 4, 0x000000ff, 2);
    // At scale 2 the rectangle spans pixels 2.5 to 6.5, so pixel 1 stays black and pixel 3 is
    // fully covered.
    canvas.draw([](UIGraphicsContext& g) { g.fillRect(CGRectMake(1.25f, 0, 2, 2), {1, 1, 1, 1}); });
    EXPECT_EQ(canvas.at(1, 1), 0x000000ffu);
    EXPECT_NEAR(canvas.channel(2, 1, 0), 128, 2);
    EXPECT_EQ(canvas.at(3, 1), 0xffffffffu);
}

// Corner pixels are judged at their centres. For radius 8 the arc's centre is (8, 8); pixel (1,
// 1), centred at (1.5, 1.5), lies about 9.2 away and so outside, while (3, 3) lies about 6.4 away
// and so inside. The canvas one rounds only its top left corner.
TEST(UIGraphicsContextTest, RoundedRectanglesRoundOnlyTheirChosenCorners) {
    Canvas all(20, 20, 0x000000ff), one(20, 20, 0x000000ff), capsule(20, 10, 0x000000ff);
    all.draw([](UIGraphicsContext& g) { g.fillRoundedRect(CGRectMake(0, 0, 20, 20), 8, kRed); });
    one.draw([](UIGraphicsContext& g) { g.fillRoundedRect(CGRectMake(0, 0, 20, 20), 8, kRed, UIRectCornerTopLeft); });
    capsule.draw([](UIGraphicsContext& g) { g.fillRoundedRect(CGRectMake(0, 0, 20, 10), 100, kRed); });

    for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 19}, {19, 19}, {1, 1}})
        EXPECT_EQ(all.at(x, y), 0x000000ffu) << "rounded corner at " << x << "," << y;
    for (auto [x, y] : {std::pair{10, 0}, {0, 10}, {19, 10}, {10, 19}, {10, 10}, {3, 3}})
        EXPECT_EQ(all.at(x, y), 0xff0000ffu) << "inside at " << x << "," << y;

    EXPECT_EQ(one.at(0, 0), 0x000000ffu);
    for (auto [x, y] : {std::pair{19, 0}, {0, 19}, {19, 19}})
        EXPECT_EQ(one.at(x, y), 0xff0000ffu) << "square corner at " << x << "," << y;

    // A radius past half the shorter side makes round ends of that side's diameter.
    EXPECT_EQ(capsule.at(0, 0), 0x000000ffu);
    // With the radius cut to 5, pixel (1, 5) lies 3.5 from the end circle's centre (5, 5) and is
    // inside, while (0, 0) is about 6.4 away.
    EXPECT_EQ(capsule.at(1, 5), 0xff0000ffu);
    EXPECT_EQ(capsule.at(10, 0), 0xff0000ffu);
}

// A 2-point stroke is centred on the outline, one point either side. The left edge at x 4 inks
// pixels 3 and 4 and leaves 2 and 5 black. The square stroke fills the outer corner (3, 3); the
// rounded one, radius 5, leaves it black.
TEST(UIGraphicsContextTest, StrokesStraddleTheOutline) {
    Canvas square(20, 20, 0x000000ff), rounded(20, 20, 0x000000ff);
    square.draw([](UIGraphicsContext& g) { g.strokeRect(CGRectMake(4, 4, 12, 12), kRed, 2); });
    rounded.draw([](UIGraphicsContext& g) { g.strokeRoundedRect(CGRectMake(4, 4, 12, 12), 5, kRed, 2); });
    for (int x : {3, 4})
        EXPECT_EQ(square.at(x, 10), 0xff0000ffu) << "one point each side of the left edge, x " << x;
    EXPECT_EQ(square.at(3, 3), 0xff0000ffu) << "mitred corner";
    for (auto [x, y] : {std::pair{2, 10}, {5, 10}, {10, 10}, {17, 10}})
        EXPECT_EQ(square.at(x, y), 0x000000ffu) << x << "," << y;

    EXPECT_EQ(rounded.at(3, 10), 0xff0000ffu);
    EXPECT_EQ(rounded.at(16, 10), 0xff0000ffu);
    EXPECT_EQ(rounded.at(3, 3), 0x000000ffu) << "the corner is round";
    EXPECT_EQ(rounded.at(10, 10), 0x000000ffu);

    // Zero and negative stroke widths, and rectangles of NaN or zero width, must each leave the
    // canvas untouched.
    Canvas none(8, 8, 0x000000ff);
    none.draw([](UIGraphicsContext& g) {
        g.strokeRect(CGRectMake(1, 1, 6, 6), kRed, 0);
        g.strokeRect(CGRectMake(1, 1, 6, 6), kRed, -3);
        g.fillRect(CGRectMake(1, 1, NAN, 6), kRed);
        g.fillRect(CGRectMake(1, 1, 0, 6), kRed);
    });
    EXPECT_EQ(none.inkBox(0x000000ff).count, 0) << "no width, no number, no area: nothing";
}

// ---- Clips and transforms ---------------------------------------------------------------------------

TEST(UIGraphicsContextTest, ClipsNarrowUntilTheStateIsRestored) {
    Canvas canvas(20, 20, 0x000000ff);
    canvas.draw([](UIGraphicsContext& g) {
        g.saveGState();
        g.clipToRect(CGRectMake(2, 2, 6, 6));
        g.clipToRect(CGRectMake(4, 4, 10, 10));  // the clips intersect: (4, 4) to (8, 8)
        g.fillRect(CGRectMake(0, 0, 20, 20), kRed);
        // Restoring drops both clips, so the green square at (10, 10), outside them, still lands.
        g.restoreGState();
        g.fillRect(CGRectMake(10, 10, 2, 2), {0, 1, 0, 1});
    });
    // Box bounds are inclusive, so the clip's far edge at 8 gives right and bottom 7.
    Canvas::Box red = canvas.boxWhere([&](int x, int y) { return canvas.at(x, y) == 0xff0000ffu; });
    EXPECT_EQ(red.left, 4);
    EXPECT_EQ(red.top, 4);
    EXPECT_EQ(red.right, 7);
    EXPECT_EQ(red.bottom, 7);
    EXPECT_EQ(canvas.at(10, 10), 0x00ff00ffu) << "the restore lifted the clip";

    Canvas rounded(20, 20, 0x000000ff);
    rounded.draw([](UIGraphicsContext& g) {
        // The rounded clip cuts the same corners a radius-8 fill would: (0, 0) stays black while
        // the middle of the top edge turns red.
        g.clipToRoundedRect(CGRectMake(0, 0, 20, 20), 8);
        g.fillRect(CGRectMake(0, 0, 20, 20), kRed);
    });
    EXPECT_EQ(rounded.at(0, 0), 0x000000ffu);
    EXPECT_EQ(rounded.at(10, 0), 0xff0000ffu);
}

TEST(UIGraphicsContextTest, TransformsMoveScaleAndTurnWhatIsDrawnAfter) {
    struct Case {
        const char* what;
        std::function<void(UIGraphicsContext&)> transform;
        CGRect rect;
        Canvas::Box expected;  // left, top, right, bottom
    };
    // Expected boxes are inclusive pixel bounds. The turn maps (x, y) to (10 − y, x), so the 4 × 2
    // rectangle covers x 8 to 10 and y 0 to 4, which is pixels 8–9 by 0–3. Scaling by (2, 3) takes
    // (1, 1, 1, 1) to x 2–4 and y 3–6, pixels 2–3 by 3–5. Translating first and then halving puts
    // (0, 0, 4, 4) at 4 to 6, pixels 4–5.
    const Case cases[] = {
        {"translate", [](UIGraphicsContext& g) { g.translateBy(10, 5); }, CGRectMake(0, 0, 2, 2), {10, 5, 11, 6}},
        {"scale", [](UIGraphicsContext& g) { g.scaleBy(2, 3); }, CGRectMake(1, 1, 1, 1), {2, 3, 3, 5}},
        {"rotate a quarter turn clockwise",
         [](UIGraphicsContext& g) {
             g.translateBy(10, 0);
             g.rotateBy(float(M_PI / 2));
         },
         CGRectMake(0, 0, 4, 2), {8, 0, 9, 3}},
        {"translate, then scale about the new origin",
         [](UIGraphicsContext& g) {
             g.translateBy(4, 4);
             g.scaleBy(0.5f, 0.5f);
         },
         CGRectMake(0, 0, 4, 4), {4, 4, 5, 5}},
    };
    for (const Case& c : cases) {
        Canvas canvas(16, 16, 0x000000ff);
        canvas.draw([&](UIGraphicsContext& g) {
            c.transform(g);
            g.fillRect(c.rect, {1, 1, 1, 1});
        });
        Canvas::Box box = canvas.inkBox(0x000000ff);
        EXPECT_EQ(box.left, c.expected.left) << c.what;
        EXPECT_EQ(box.top, c.expected.top) << c.what;
        EXPECT_EQ(box.right, c.expected.right) << c.what;
        EXPECT_EQ(box.bottom, c.expected.bottom) << c.what;
        // Every pixel in the box is inked, so the transformed shape is a solid rectangle with no
        // gaps.
        EXPECT_EQ(box.count, (box.right - box.left + 1) * (box.bottom - box.top + 1)) << c.what << ": whole pixels";
    }
}

TEST(UIGraphicsContextTest, DegenerateStatesDrawNothingAndRecover) {
    Canvas canvas(8, 8, 0x000000ff);
    LogCapture log;
    // Trace: the unmatched restore is logged and ignored. The first fill runs under a zero-width
    // scale and draws nothing. The NaN and infinite steps are undone by their restore, back to the
    // zero scale, so the second fill draws nothing too. The last restore returns to the identity,
    // and the 2 × 2 fill inks exactly 4 pixels.
    canvas.draw([](UIGraphicsContext& g) {
        g.restoreGState();  // nothing saved
        g.saveGState();
        g.scaleBy(0, 1);
        g.fillRect(CGRectMake(0, 0, 8, 8), kRed);
        g.saveGState();
        g.scaleBy(NAN, 1);
        g.translateBy(INFINITY, 0);
        g.restoreGState();
        g.fillRect(CGRectMake(0, 0, 8, 8), kRed);
        g.restoreGState();
        g.fillRect(CGRectMake(1, 1, 2, 2), kRed);
    });
    // Exactly one warning, because the matched restores log nothing.
    EXPECT_EQ(log.count("restoreGState without a saved state"), 1u);
    Canvas::Box box = canvas.inkBox(0x000000ff);
    EXPECT_EQ(box.count, 4) << "only the draw after the scale to nothing was restored away";
    EXPECT_EQ(canvas.at(1, 1), 0xff0000ffu);
}

// ---- Images ---------------------------------------------------------------------------------------

TEST(UIGraphicsContextTest, ImagesTakeTheirPlaceByContentMode) {
    // A 4 × 2 red image into the rectangle (5, 5, 12, 10) of a blue picture.
    struct Case {
        UIViewContentMode mode;
        CGRect expected;  // in points
    };
    // The image is 4 × 2 points drawn into 12 × 10. Fit scales it by min(12/4, 10/2) = 3 to 12 × 6
    // and centres it at y 5 + (10 − 6)/2 = 7. Fill scales it by 5 to 20 × 10 and keeps only the 12
    // × 10 inside the rectangle.
    const Case cases[] = {
        {UIViewContentMode::ScaleToFill, CGRectMake(5, 5, 12, 10)},
        {UIViewContentMode::ScaleAspectFit, CGRectMake(5, 7, 12, 6)},    // three times its size, centred
        {UIViewContentMode::ScaleAspectFill, CGRectMake(5, 5, 12, 10)},  // five times, cut to the rectangle
    };
    auto image = solidImage(4, 2, 0xff0000ff);
    for (const Case& c : cases) {
        // At scale 2 the 24-point canvas is 48 pixels, so each expected point coordinate doubles
        // in pixels.
        for (int scale : {1, 2}) {
            Canvas canvas(24 * scale, 24 * scale, 0x0000ffff, float(scale));
            canvas.draw([&](UIGraphicsContext& g) { g.drawImage(*image, CGRectMake(5, 5, 12, 10), c.mode); });
            Canvas::Box box = canvas.inkBox(0x0000ffff);
            int mode = int(c.mode);
            EXPECT_EQ(box.left, int(c.expected.origin.x) * scale) << "mode " << mode << " at " << scale << "x";
            EXPECT_EQ(box.top, int(c.expected.origin.y) * scale) << "mode " << mode << " at " << scale << "x";
            // Box right and bottom are inclusive and the expected far edges exclusive, hence the +
            // 1.
            EXPECT_EQ(box.right + 1, int(c.expected.origin.x + c.expected.size.width) * scale) << "mode " << mode;
            EXPECT_EQ(box.bottom + 1, int(c.expected.origin.y + c.expected.size.height) * scale) << "mode " << mode;
            EXPECT_EQ(box.count, (box.right - box.left + 1) * (box.bottom - box.top + 1))
                << "red up to the edges, mode " << mode;
            // The corner pixel is pure red, so no edge blends with the blue picture.
            EXPECT_EQ(canvas.at(box.left, box.top), 0xff0000ffu) << "mode " << mode;
        }
    }
}

TEST(UIGraphicsContextTest, ShrunkImagesAverageAndEnlargedOnesStaySmooth) {
    // A one-pixel checkerboard shrunk to a quarter of its pixels is grey, never black or white;
    // at the edges, where the edge pixels stand in for what lies past them, nearly so.
    Canvas board(8, 8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 4; ++c)
                board.pixels[(size_t(y) * 8 + size_t(x)) * 4 + size_t(c)] = c == 3 || (x + y) % 2 ? 255 : 0;
    auto checker = UIImage::imageWithRGBA(8, 8, board.pixels);
    Canvas small(4, 4, 0x000000ff);
    // An 8 × 8 image drawn into a 4 × 4 canvas is halved, so each output pixel covers two white
    // and two black pixels and should come out near 128.
    small.draw([&](UIGraphicsContext& g) { g.drawImage(*checker, CGRectMake(0, 0, 4, 4)); });
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            bool edge = x == 0 || y == 0 || x == 3 || y == 3;
            // Edge pixels get 10 of slack, inner ones 3.
            EXPECT_NEAR(small.channel(x, y, 0), 128, edge ? 10 : 3) << x << "," << y;
        }
    }

    // A black-to-white ramp of two pixels enlarged eight times rises from black to white
    // without a step back.
    auto ramp = UIImage::imageWithRGBA(2, 1, {0, 0, 0, 255, 255, 255, 255, 255});
    // Sixteen pixels are drawn from two. The ends stay near black and white, and pixels 7 and 8,
    // either side of the middle, must sit between them rather than jump to an end.
    Canvas wide(16, 1, 0x000000ff);
    wide.draw([&](UIGraphicsContext& g) { g.drawImage(*ramp, CGRectMake(0, 0, 16, 1)); });
    EXPECT_LE(wide.channel(0, 0, 0), 2);
    EXPECT_GE(wide.channel(15, 0, 0), 253);
    EXPECT_GT(wide.channel(8, 0, 0), 64);
    EXPECT_LT(wide.channel(7, 0, 0), 192);
}

TEST(UIGraphicsContextTest, TranslucentAndTurnedImagesBlendInPlace) {
    // An alpha of 0x80 is about half, so over blue it gives red about 128 and blue about 127, and
    // the picture stays opaque.
    auto halfRed = solidImage(2, 2, 0xff000080);
    Canvas canvas(10, 10, 0x0000ffff);
    canvas.draw([&](UIGraphicsContext& g) {
        g.drawImage(*halfRed, CGRectMake(0, 0, 5, 5));
        // The second image is opaque white, halved by the context alpha, giving red about 128 with
        // blue still 255.
        g.setAlpha(0.5f);
        g.drawImage(*solidImage(2, 2, 0xffffffff), CGRectMake(5, 5, 5, 5));
    });
    EXPECT_NEAR(canvas.channel(2, 2, 0), 128, 1);
    EXPECT_NEAR(canvas.channel(2, 2, 2), 127, 1);
    EXPECT_EQ(canvas.channel(2, 2, 3), 255);
    EXPECT_NEAR(canvas.channel(7, 7, 0), 128, 1);
    EXPECT_NEAR(canvas.channel(7, 7, 2), 255, 1);

    // A turned image is scaled by cairo itself; it lands where the turn puts it, edges clamped.
    Canvas turned(16, 16, 0x000000ff);
    // The turn maps the 8 × 4 rectangle to x 6 to 10 and y 0 to 8. Pixels (7, 1) and (9, 6) are
    // inside, while (5, 4) and (10, 4) are the pixels just past its left and right edges.
    turned.draw([&](UIGraphicsContext& g) {
        g.translateBy(10, 0);
        g.rotateBy(float(M_PI / 2));
        g.drawImage(*solidImage(2, 1, 0xffffffff), CGRectMake(0, 0, 8, 4));
    });
    EXPECT_EQ(turned.at(7, 1), 0xffffffffu);
    EXPECT_EQ(turned.at(9, 6), 0xffffffffu);
    EXPECT_EQ(turned.at(10, 4), 0x000000ffu);
    EXPECT_EQ(turned.at(5, 4), 0x000000ffu);
}

// ---- Text -----------------------------------------------------------------------------------------

UITextAttributes textOf(float size, NSTextAlignment alignment = NSTextAlignment::Left) {
    // Black text in the system font of the given size.
    UITextAttributes a;
    a.font = UIFont::systemFontOfSize(size);
    a.color = kBlack;
    a.alignment = alignment;
    return a;
}

TEST(UIGraphicsContextTest, TextLeavesInkInsideItsRectangleOnly) {
    Canvas canvas(200, 60, 0xffffffff);
    // Ink must stay within 10 to 110 across and 10 to 40 down.
    CGRect rect = CGRectMake(10, 10, 100, 30);
    canvas.draw([&](UIGraphicsContext& g) { g.drawText("Hello, 世界! A long line that wraps", rect, textOf(16)); });
    Canvas::Box ink = canvas.inkBox(0xffffffff);
    ASSERT_GT(ink.count, 100);
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 10);
    EXPECT_LT(ink.right, 110);
    EXPECT_LT(ink.bottom, 40);
    // A single 16-point line starting at y 10 would end near 26, so ink below that means a second
    // line.
    EXPECT_GT(ink.bottom, 10 + 16) << "the text wrapped to a second line";
}

TEST(UIGraphicsContextTest, ChineseTextDrawsItsOwnGlyphs) {
    // A missing glyph draws the same box for every character: two different characters must
    // leave different ink.
    auto inkOf = [](const char* text) {
        Canvas canvas(40, 40, 0xffffffff);
        canvas.draw([&](UIGraphicsContext& g) { g.drawText(text, CGRectMake(0, 0, 40, 40), textOf(24)); });
        return canvas;
    };
    Canvas shi = inkOf("世"), jie = inkOf("界");
    EXPECT_GT(shi.inkBox(0xffffffff).count, 40);
    EXPECT_GT(jie.inkBox(0xffffffff).count, 40);
    // The whole pixel vectors are compared, so any difference shows the two glyphs are distinct.
    EXPECT_NE(shi.pixels, jie.pixels);
    // Han characters are one em wide in the system font.
    EXPECT_NEAR(boundingSizeOfText("世界", 0, textOf(16)).width, 32, 0.5);
}

TEST(UIGraphicsContextTest, MeasuringFollowsWidthLinesAndFont) {
    UITextAttributes plain = textOf(16);
    // A width of 0 is the unlimited case that the wrapped, capped and huge-width measurements are
    // compared against.
    CGSize line = boundingSizeOfText("Hello", 0, plain);
    EXPECT_GT(line.width, 20);
    EXPECT_GT(line.height, 16);
    EXPECT_LT(line.height, 32);

    std::string longText = "一二三四五六七八九十 and some English words to wrap as well";
    CGSize wrapped = boundingSizeOfText(longText, 100, plain);
    EXPECT_LE(wrapped.width, 100);
    // The text must be at most 100 wide and at least three lines high, allowing 0.5 for rounding.
    EXPECT_GE(wrapped.height, 3 * line.height - 0.5f);

    UITextAttributes twoLines = plain;
    // A limit of two lines caps the height at two lines, with and without tail truncation.
    twoLines.numberOfLines = 2;
    EXPECT_NEAR(boundingSizeOfText(longText, 100, twoLines).height, 2 * line.height, 0.5);
    twoLines.lineBreakMode = NSLineBreakMode::ByTruncatingTail;
    EXPECT_NEAR(boundingSizeOfText(longText, 100, twoLines).height, 2 * line.height, 0.5);

    UITextAttributes bold = plain;
    bold.font = UIFont::boldSystemFontOfSize(16);
    EXPECT_GT(boundingSizeOfText("Hello", 0, bold).width, line.width);
    // Doubling the font size doubles the width to within a point.
    EXPECT_NEAR(boundingSizeOfText("Hello", 0, textOf(32)).width, 2 * line.width, 1);

    CGSize empty = boundingSizeOfText("", 0, plain);
    EXPECT_EQ(empty.width, 0);
    EXPECT_NEAR(empty.height, line.height, 0.01) << "the empty text is one line high";
    EXPECT_EQ(boundingSizeOfText("\xff\xfe", 0, plain).width, boundingSizeOfText("\uFFFD\uFFFD", 0, plain).width)
        << "bytes that are not UTF-8 measure as U+FFFD";
    // A zero size measures zero wide, and a NaN size zero high.
    EXPECT_EQ(boundingSizeOfText("Hello", 0, textOf(0)).width, 0) << "no size, no text";
    EXPECT_EQ(boundingSizeOfText("Hello", 0, textOf(NAN)).height, 0);
}

TEST(UIGraphicsContextTest, WidthsPastWhatTheLayoutHoldsWrapNothing) {
    UITextAttributes plain = textOf(16);
    const std::string text = "Hello there, a few words";
    // This is the unwrapped size, which each huge width must match exactly.
    CGSize line = boundingSizeOfText(text, 0, plain);
    // 4194304.5 points is 2^32 + 512 layout units: cut to an int it is half a point wide.
    for (float width : {4194304.5f, 2.2e6f, 1e9f, 3e38f}) {
        CGSize size = boundingSizeOfText(text, width, plain);
        EXPECT_EQ(size.height, line.height) << width;
        EXPECT_EQ(size.width, line.width) << width;
    }
    // A point far past the end gives the index just after the last character, text.size().
    EXPECT_EQ(caretIndexAtPoint(text, CGPoint{1e30f, 0}, 0, plain), text.size());
}

TEST(UIGraphicsContextTest, TextAlignsInItsRectangleAtAnyScale) {
    const char* text = "Ab中";
    for (float scale : {1.0f, 2.0f}) {
        for (NSTextAlignment alignment : {NSTextAlignment::Left, NSTextAlignment::Center, NSTextAlignment::Right}) {
            Canvas canvas(int(120 * scale), int(30 * scale), 0xffffffff, scale);
            canvas.draw([&](UIGraphicsContext& g) { g.drawText(text, CGRectMake(10, 5, 100, 20), textOf(16, alignment)); });
            Canvas::Box ink = canvas.inkBox(0xffffffff);
            // Width is the unwrapped width in points. The expected left edge is 10, or 10 + (100 −
            // width)/2 when centred, or 110 − width on the right; with a width of 40, centred text
            // would start at 40.
            float width = boundingSizeOfText(text, 0, textOf(16)).width;
            // Pixel bounds are converted back to points; right gets + 1 because the box is
            // inclusive.
            float left = ink.left / scale, right = (ink.right + 1) / scale;
            float expectedLeft = alignment == NSTextAlignment::Left     ? 10
                                 : alignment == NSTextAlignment::Center ? 10 + (100 - width) / 2
                                                                        : 110 - width;
            // Ink sits within its glyphs' advances, a little inside the measured box.
            EXPECT_NEAR(left, expectedLeft, 2.5) << "alignment " << int(alignment) << " at " << scale << "x";
            EXPECT_NEAR(right, expectedLeft + width, 2.5) << "alignment " << int(alignment) << " at " << scale << "x";
        }
    }
}

TEST(UIGraphicsContextTest, LinesPastTheLimitAreNotDrawn) {
    // Three lines are split by newlines. With a one-line limit only the first may leave ink, so
    // the ink must end above one line's height in both modes.
    std::string text = "第一行\n第二行\n第三行";
    UITextAttributes one = textOf(16);
    one.numberOfLines = 1;
    float lineHeight = boundingSizeOfText("第", 0, one).height;
    for (NSLineBreakMode mode : {NSLineBreakMode::ByClipping, NSLineBreakMode::ByTruncatingTail}) {
        one.lineBreakMode = mode;
        Canvas canvas(100, 80, 0xffffffff);
        canvas.draw([&](UIGraphicsContext& g) { g.drawText(text, CGRectMake(0, 0, 100, 80), one); });
        Canvas::Box ink = canvas.inkBox(0xffffffff);
        EXPECT_GT(ink.count, 20);
        EXPECT_LT(ink.bottom, lineHeight) << "mode " << int(mode);
    }
}

// ---- Pictures -------------------------------------------------------------------------------------

TEST(UIGraphicsPictureRendererTest, OpeningAndClosingKeepsThePicture) {
    // Opaque pixels come back exactly, translucent ones within the round trip's bound.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 64; ++i)
        pixels.insert(pixels.end(), {uint8_t(i * 4), uint8_t(255 - i), uint8_t(i), uint8_t(i < 40 ? 255 : i * 3)});
    std::vector<uint8_t> original = pixels;
    UIScreenPicture picture{pixels.data(), 8, 8};
    // The renderer is a temporary, opened and destroyed within this check, so the pixels have been
    // through one open and close.
    ASSERT_TRUE(UIGraphicsPictureRenderer::open(picture, CGSize{8, 8}));
    for (size_t p = 0; p < 64; ++p) {
        int a = original[p * 4 + 3];
        // The allowed error shrinks as alpha rises: at alpha 120 it is 127.5/120 + 0.5 ≈ 1.56, so
        // one step either way is allowed. Opaque pixels must match exactly.
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(pixels[p * 4 + size_t(c)], original[p * 4 + size_t(c)], a == 255 ? 0 : 127.5 / a + 0.5)
                << "pixel " << p << " channel " << c;
    }

    // An empty picture, a zero size and a NaN size each fail to open.
    UIScreenPicture none{};
    EXPECT_FALSE(UIGraphicsPictureRenderer::open(none, CGSize{8, 8}));
    EXPECT_FALSE(UIGraphicsPictureRenderer::open(picture, CGSize{0, 8}));
    EXPECT_FALSE(UIGraphicsPictureRenderer::open(picture, CGSize{NAN, 8}));
}

TEST(UIGraphicsPictureRendererTest, EachContextStartsFreshAtItsFrameAndIsClippedToIt) {
    Canvas canvas(20, 20, 0x000000ff);
    {
        UIScreenPicture picture{canvas.pixels.data(), 20, 20};
        // 20 pixels for 10 points is scale 2, so the first frame (2, 3, 4, 2) is pixels x 4 to 11
        // and y 6 to 9.
        auto renderer = UIGraphicsPictureRenderer::open(picture, CGSize{10, 10});  // 2x
        ASSERT_TRUE(renderer);
        auto first = renderer->makeContext(CGRectMake(2, 3, 4, 2));
        first->setAlpha(0.1f);
        first->saveGState();
        // The fill reaches far past the frame at alpha 0.1 (red about 25), with a save left
        // unmatched; only pixels inside the frame may change.
        first->fillRect(CGRectMake(-10, -10, 100, 100), kRed);
        // The first context is destroyed before the second is made.
        first.reset();
        auto second = renderer->makeContext(CGRectMake(0, 0, 1, 1));
        // At alpha 1 this fill must give pure green; a carried-over 0.1 alpha or saved state would
        // not.
        second->fillRect(CGRectMake(0, 0, 1, 1), {0, 1, 0, 1});
    }
    // The block ends the renderer before the pixels are read, and red > 0 finds every pixel the
    // faint red touched.
    Canvas::Box red = canvas.boxWhere([&](int x, int y) { return canvas.channel(x, y, 0) > 0; });
    EXPECT_EQ(red.left, 4);
    EXPECT_EQ(red.top, 6);
    EXPECT_EQ(red.right, 11);
    EXPECT_EQ(red.bottom, 9);
    EXPECT_EQ(canvas.at(0, 0), 0x00ff00ffu) << "the second context has alpha 1 again";
}

}  // namespace
}  // namespace velmo::test
