// [Text] A text command without GL, over the fake font source: what fillText and strokeText
// refuse, the bitmap's geometry and colour, the size limit, and where the bitmap's quad lands for
// each baseline and alignment under the transform.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "LogCapture.h"
#include "platform/text/FakeFontSource.h"
#include "platform/text/TextServices.h"
#include "runtime/graphics/text/FontCache.h"
#include "runtime/graphics/text/TextBitmap.h"
#include "runtime/graphics/text/TextDrawCommand.h"

namespace velmo {
namespace {

constexpr float kNoTransform[6] = {1, 0, 0, 1, 0, 0};
constexpr float kInf = std::numeric_limits<float>::infinity();

class TextCommand : public ::testing::Test {
protected:
    void SetUp() override { info.setTypeface("Fake Latin"); }
    void TearDown() override { FontCache::shared().clear(); }

    platform::ShapedLine shape(const std::string& text, float size) {
        FontKey key;
        key.size = size;
        key.typeface = "Fake Latin";
        return platform::shapeLine(platform::TextServices::fonts(), FontCache::shared().getFont(key)->face, text, size);
    }
    uint32_t pixel(int x, int y) const {
        const uint8_t* p = bitmap.pixels + (size_t(y) * size_t(bitmap.width) + size_t(x)) * 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    platform::FakeTextServices services;
    FontInfo info;
    TextBitmap bitmap;
};

TEST_F(TextCommand, RefusesTextThatCannotBeDrawn) {
    struct Case {
        const char* what;
        std::string text;
        float size, strokeWidth;
        float transform[6];
        bool logged;
    };
    const Case cases[] = {
        {"an empty text", "", 10, 0, {1, 0, 0, 1, 0, 0}, false},
        {"a size below FLT_EPSILON", "x", 1e-8f, 0, {1, 0, 0, 1, 0, 0}, false},
        {"a size of 0", "x", 0, 0, {1, 0, 0, 1, 0, 0}, false},
        {"a size that is not a number", "x", std::nanf(""), 0, {1, 0, 0, 1, 0, 0}, true},
        {"an infinite size", "x", kInf, 0, {1, 0, 0, 1, 0, 0}, true},
        {"a negative size", "x", -10, 0, {1, 0, 0, 1, 0, 0}, true},
        {"a stroke width that is not a number", "x", 10, std::nanf(""), {1, 0, 0, 1, 0, 0}, true},
        {"a negative stroke width", "x", 10, -1, {1, 0, 0, 1, 0, 0}, true},
        {"an infinite transform", "x", 10, 0, {kInf, 0, 0, 1, 0, 0}, true},
        {"a transform that is not a number", "x", 10, 0, {1, 0, 0, 1, std::nanf(""), 0}, true},
        {"a scaled size beyond any float", "x", 1e30f, 0, {1e30f, 0, 0, 1, 0, 0}, true},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        EXPECT_FALSE(makeFillTextCommand(info, c.text, 0xFFFFFFFF, false, false, 0, 0, c.transform, 0, 0, c.size,
                                         c.strokeWidth))
            << c.what;
        EXPECT_FALSE(makeStrokeTextCommand(info, c.text, 0xFFFFFFFF, false, false, 0, 0, c.transform, 0, 0, c.size,
                                           c.strokeWidth))
            << c.what;
        EXPECT_EQ(log.contains("fillText: "), c.logged) << c.what;
        EXPECT_EQ(log.contains("strokeText: "), c.logged) << c.what;
    }
    EXPECT_EQ(FontCache::shared().fontCount(), 0u) << "no font was made for them";
}

TEST_F(TextCommand, CarriesTheCallsStateAndKeysFillTextByTheStrokeWidthToo) {
    const float transform[6] = {3, 0, 0, 2, 7, 9};
    auto fill = makeFillTextCommand(info, "Hi", 0x11223344, true, true, 3, 2, transform, 5, 6, 10, 2);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->colour, 0x00112233u) << "the alpha byte is the renderer's";
    EXPECT_EQ(fill->stroke, 0u);
    EXPECT_EQ(fill->text, "Hi");
    EXPECT_FLOAT_EQ(fill->x, 5);
    EXPECT_FLOAT_EQ(fill->y, 6);
    EXPECT_EQ(fill->baseline, 3u);
    EXPECT_EQ(fill->align, 2u);
    EXPECT_FLOAT_EQ(fill->transform[4], 7);
    EXPECT_FLOAT_EQ(fill->scale, 3);
    EXPECT_FLOAT_EQ(fill->font->size, 30);
    EXPECT_FLOAT_EQ(fill->font->strokeWidth, 6);
    EXPECT_TRUE(fill->font->bold && fill->font->italic);
    auto stroke = makeStrokeTextCommand(info, "Hi", 0x11223344, true, true, 3, 2, transform, 5, 6, 10, 2);
    EXPECT_EQ(stroke->stroke, 1u);
    EXPECT_EQ(stroke->font, fill->font) << "one font for both";
}

TEST_F(TextCommand, TheBitmapHoldsTheLineAndItsStrokePadding) {
    // "Hi" at 20 px: two boxes 10 wide, ascent 15, descent 5.
    platform::ShapedLine line = shape("Hi", 20);
    struct Case {
        float strokeWidth;
        int32_t width, height;
        float baselineOffset;
    };
    const Case cases[] = {{0, 20, 20, 15}, {3, 23, 23, 16.5f}, {0.5f, 21, 21, 15.25f}};
    for (const Case& c : cases) {
        ASSERT_EQ(rasterizeText(line, c.strokeWidth, false, 0x336699, false, 16384, bitmap), TextRaster::Drawn);
        EXPECT_EQ(bitmap.width, c.width) << "W = ceil(width + sw)";
        EXPECT_EQ(bitmap.height, c.height) << "H = ceil(top - origin y + sw)";
        EXPECT_FLOAT_EQ(bitmap.baselineOffset, c.baselineOffset) << "top + sw / 2";
        EXPECT_TRUE(bitmap.valid && bitmap.hasBaseline);
    }
    // Filled with sw 3: ink from 1.5 to 21.5 across and down; colour premultiplied.
    ASSERT_EQ(rasterizeText(line, 3, false, 0x336699, false, 16384, bitmap), TextRaster::Drawn);
    EXPECT_EQ(pixel(5, 10), 0x336699FFu);
    EXPECT_EQ(pixel(0, 10), 0u);
    EXPECT_EQ(pixel(1, 10), 0x1A334D80u) << "half covered: (0x33, 0x66, 0x99) x 128 / 255, alpha 128";
    EXPECT_EQ(pixel(5, 1), 0x1A334D80u) << "the ascent's top is half a pixel down";
    EXPECT_EQ(pixel(22, 10), 0u);
    // Stroked: the boxes' outlines, 3 wide, and nothing inside them.
    ASSERT_EQ(rasterizeText(line, 3, false, 0xFF0000, true, 16384, bitmap), TextRaster::Drawn);
    EXPECT_EQ(pixel(6, 11), 0u) << "stroked text is hollow";
    EXPECT_EQ(pixel(2, 11), 0xFF0000FFu);
    EXPECT_EQ(pixel(11, 2), 0xFF0000FFu) << "where the two boxes' outlines meet";
}

TEST_F(TextCommand, ObliqueTextLeansByTanTenDegrees) {
    platform::ShapedLine line = shape("H", 80);  // a box 40 wide, 60 above the baseline, 20 below
    ASSERT_EQ(rasterizeText(line, 0, true, 0xFFFFFF, false, 16384, bitmap), TextRaster::Drawn);
    auto leftEdge = [&](int y) {
        for (int x = 0; x < bitmap.width; ++x)
            if ((pixel(x, y) & 0xFF) >= 128)
                return x;
        return -1;
    };
    // 40 rows up the left edge moves right by 40 tan 10° = 7.05 px.
    EXPECT_NEAR(leftEdge(10) - leftEdge(50), 40 * platform::kObliqueShear, 1.0);
}

TEST_F(TextCommand, ABitmapBeyondTheLargestTextureIsNotMade) {
    platform::ShapedLine line = shape("Hi", 20);
    test::LogCapture log;
    EXPECT_EQ(rasterizeText(line, 0, false, 0, false, 19, bitmap), TextRaster::TooLarge);
    EXPECT_EQ(bitmap.width, 0);
    EXPECT_EQ(bitmap.height, 0);
    EXPECT_EQ(log.count("a text bitmap of 20 x 20 exceeds the largest texture (19)"), 1u);
    EXPECT_EQ(rasterizeText(line, 0, false, 0, false, 20, bitmap), TextRaster::Drawn);
    EXPECT_EQ(rasterizeText(platform::ShapedLine{}, 0, false, 0, false, 20, bitmap), TextRaster::Nothing);
    EXPECT_EQ(bitmap.width, 0);
}

TEST_F(TextCommand, BitmapSizesAreCountedIn64BitsAndTheStorageNeverShrinks) {
    ASSERT_TRUE(bitmap.resize(100, 50));
    size_t capacity = bitmap.capacity;
    EXPECT_EQ(capacity, 100u * 50 * 4);
    ASSERT_TRUE(bitmap.resize(10, 5));
    EXPECT_EQ(bitmap.capacity, capacity);
    EXPECT_EQ(bitmap.width, 10);
    const int64_t refused[][2] = {{-1, 5}, {5, -1}, {int64_t(INT32_MAX) + 1, 1}, {INT32_MAX, INT32_MAX}};
    for (const auto& size : refused) {
        EXPECT_FALSE(bitmap.resize(size[0], size[1])) << size[0] << " x " << size[1];
        EXPECT_EQ(bitmap.width, 0);
        EXPECT_FALSE(bitmap.valid);
    }
    EXPECT_EQ(bitmap.capacity, capacity);
}

TEST_F(TextCommand, TheQuadIsPlacedByBaselineAndAlignmentThroughTheTransform) {
    // Fake Latin at 20 px splits its em box 15 above and 5 below the baseline; its lines are
    // given taller here (ascent 17.6, descent 6.3, kept as whole pixels 18 and 6), as most
    // fonts' are, so that each baseline shows which of the two it follows. A bitmap 40 x 20
    // with its baseline 15 rows down.
    auto command = makeFillTextCommand(info, "Hi", 0, false, false, 0, 0, kNoTransform, 100, 50, 20, 0);
    ASSERT_TRUE(command);
    ASSERT_FLOAT_EQ(command->font->emAscent, 15);
    ASSERT_FLOAT_EQ(command->font->emDescent, 5);
    command->font->ascent = 17.6f;
    command->font->descent = 6.3f;
    bitmap.resize(40, 20);
    bitmap.baselineOffset = 15;
    struct Case {
        uint32_t baseline, align;
        float left, top;
    };
    const Case cases[] = {
        {0, 0, 100, 35},    // alphabetic: the baseline at y
        {1, 0, 100, 50},    // top: the em box's top at y
        {2, 0, 100, 49.4f}, // hanging: 80 % of the (whole) ascent above the baseline
        {3, 0, 100, 40},    // middle: the em box's middle at y
        {4, 0, 100, 29},    // ideographic: the (whole) descent's bottom at y
        {5, 0, 100, 30},    // bottom: the em box's bottom at y
        {0, 1, 80, 35},     // center
        {0, 2, 60, 35},     // right: ends at x
    };
    for (const Case& c : cases) {
        command->baseline = c.baseline;
        command->align = c.align;
        TextQuad quad = placeTextBitmap(*command, bitmap);
        const TextQuadVertex expected[4] = {{c.left, c.top + 20, 0, 1},
                                            {c.left, c.top, 0, 0},
                                            {c.left + 40, c.top + 20, 1, 1},
                                            {c.left + 40, c.top, 1, 0}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(quad.vertices[i].x, expected[i].x) << "baseline " << c.baseline << " align " << c.align;
            EXPECT_FLOAT_EQ(quad.vertices[i].y, expected[i].y) << "baseline " << c.baseline << " align " << c.align;
            EXPECT_EQ(quad.vertices[i].u, expected[i].u);
            EXPECT_EQ(quad.vertices[i].v, expected[i].v);
        }
    }
    // Under a scale of 2 the bitmap is twice the pixels and drawn at half: the same quad in user
    // space, then mapped.
    const float twice[6] = {2, 0, 0, 2, 10, 20};
    auto scaled = makeFillTextCommand(info, "Hi", 0, false, false, 1, 2, twice, 100, 50, 20, 0);
    bitmap.resize(80, 40);
    bitmap.baselineOffset = 30;
    TextQuad quad = placeTextBitmap(*scaled, bitmap);
    EXPECT_FLOAT_EQ(quad.vertices[1].x, 2 * 60 + 10);
    EXPECT_FLOAT_EQ(quad.vertices[1].y, 2 * 50 + 20);
    EXPECT_FLOAT_EQ(quad.vertices[2].x, 2 * 100 + 10);
    EXPECT_FLOAT_EQ(quad.vertices[2].y, 2 * 70 + 20);
}

}  // namespace
}  // namespace velmo
