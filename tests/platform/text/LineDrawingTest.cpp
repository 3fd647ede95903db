// [Text] Drawing a shaped line into coverage: glyphs at their pen positions to a fraction of a
// pixel, each run in its face, overlapping ink composed, clipping, and the styles reaching the
// rasteriser. The fake's glyphs are boxes filling their cells, so ink is known exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/text/FakeFontSource.h"
#include "platform/text/LineDrawing.h"
#include "platform/text/TextServices.h"

namespace velmo::platform {
namespace {

struct Mask {
    Mask(int32_t width, int32_t height) : pixels(size_t(width) * size_t(height)), view{pixels.data(), width, height, size_t(width)} {}
    uint8_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(view.width) + size_t(x)]; }
    // Each row as text: '#' full, '+' partial, '.' empty.
    std::string picture() const {
        std::string rows;
        for (int32_t y = 0; y < view.height; ++y) {
            for (int32_t x = 0; x < view.width; ++x)
                rows += at(x, y) == 255 ? '#' : at(x, y) ? '+' : '.';
            rows += '\n';
        }
        return rows;
    }
    // The smallest rectangle holding every inked pixel: left, top, right, bottom (exclusive).
    std::vector<int32_t> inkBox() const {
        std::vector<int32_t> box = {view.width, view.height, 0, 0};
        for (int32_t y = 0; y < view.height; ++y)
            for (int32_t x = 0; x < view.width; ++x)
                if (at(x, y))
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        return box;
    }

    std::vector<uint8_t> pixels;
    CoverageMask view;
};

class TextLineDrawing : public ::testing::Test {
protected:
    ShapedLine shape(const std::shared_ptr<FontFace>& face, std::string_view text, float size) {
        return shapeLine(TextServices::fonts(), face, text, size);
    }

    FakeTextServices services;
    FakeFontSource& fake = services.source();
};

TEST_F(TextLineDrawing, GlyphsLandAtTheirPenPositions) {
    // "Hi" at 8 px: two boxes 4 wide, 6 above the baseline and 2 below.
    ShapedLine line = shape(fake.latin(), "Hi", 8);
    struct Case {
        float x, y;
        const char* picture;
    };
    const Case cases[] = {
        {1, 6,
         ".########.\n"
         ".########.\n"
         ".########.\n"
         ".########.\n"
         ".########.\n"
         ".########.\n"
         ".########.\n"
         ".########.\n"
         "..........\n"},
        {1.5f, 6,  // the boxes meet inside column 5: half over half
         ".+###+###+\n"
         ".+###+###+\n"
         ".+###+###+\n"
         ".+###+###+\n"
         ".+###+###+\n"
         ".+###+###+\n"
         ".+###+###+\n"
         ".+###+###+\n"
         "..........\n"},
        {0, 6.5f,
         "++++++++..\n"
         "########..\n"
         "########..\n"
         "########..\n"
         "########..\n"
         "########..\n"
         "########..\n"
         "########..\n"
         "++++++++..\n"},
    };
    for (const Case& c : cases) {
        Mask mask(10, 9);
        EXPECT_TRUE(drawLine(line, {}, c.x, c.y, mask.view));
        EXPECT_EQ(mask.picture(), c.picture) << "at " << c.x << ", " << c.y;
    }
    Mask half(10, 9);
    drawLine(line, {}, 1.5f, 6, half.view);
    EXPECT_NEAR(half.at(1, 0), 128, 1) << "half a pixel inked is half coverage";
}

TEST_F(TextLineDrawing, EachRunIsDrawnInItsFaceFromTheSameBaseline) {
    // "a中" at 16 px: the Latin box is 8 wide, 12 up, 4 down; the CJK box 16 wide, 14 up, 2 down.
    ShapedLine line = shape(fake.latin(), "a中", 16);
    Mask mask(30, 24);
    ASSERT_TRUE(drawLine(line, {}, 2, 16, mask.view));
    EXPECT_EQ(mask.inkBox(), (std::vector<int32_t>{2, 2, 26, 20})) << "from x to x + the measured width";
    EXPECT_EQ(mask.at(9, 4), 255);
    EXPECT_EQ(mask.at(9, 3), 0) << "Latin ink starts 12 above the baseline";
    EXPECT_EQ(mask.at(10, 2), 255) << "CJK ink starts 14 above and right after the Latin advance";
    EXPECT_EQ(mask.at(9, 19), 255);
    EXPECT_EQ(mask.at(10, 18), 0) << "CJK ink ends 2 below the baseline";
}

TEST_F(TextLineDrawing, OverlappingInkIsComposedNotAdded) {
    // "AV" at 16 px kerns by 2: the boxes overlap in columns 6 and 7.
    ShapedLine line = shape(fake.latin(), "AV", 16);
    Mask full(16, 16);
    drawLine(line, {}, 0, 12, full.view);
    EXPECT_EQ(full.at(6, 5), 255) << "full over full stays full";
    EXPECT_EQ(full.inkBox(), (std::vector<int32_t>{0, 0, 14, 16}));

    Mask half(16, 16);
    drawLine(line, {}, 0, 12.5f, half.view);  // the first row half covered by each box
    EXPECT_NEAR(half.at(2, 0), 128, 1);
    EXPECT_NEAR(half.at(6, 0), 192, 2) << "half over half is three quarters";

    Mask twice(16, 16);
    drawLine(line, {}, 0, 12, twice.view);
    drawLine(line, {}, 0, 12, twice.view);
    EXPECT_EQ(twice.pixels, full.pixels) << "drawing over full ink changes nothing";
}

TEST_F(TextLineDrawing, InkOutsideTheMaskIsClipped) {
    ShapedLine line = shape(fake.cjk(), "中文", 16);
    Mask mask(20, 10);
    EXPECT_TRUE(drawLine(line, {}, -8, 20, mask.view));
    EXPECT_EQ(mask.inkBox(), (std::vector<int32_t>{0, 6, 20, 10}));

    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float unreachable[][2] = {{1e30f, 5}, {-1e30f, 5}, {5, 1e30f}, {-3e9f, -3e9f}};
    for (const auto& at : unreachable) {
        Mask far(20, 10);
        EXPECT_TRUE(drawLine(line, {}, at[0], at[1], far.view)) << at[0] << ", " << at[1];
        EXPECT_EQ(far.inkBox(), (std::vector<int32_t>{20, 10, 0, 0}));
    }
    Mask nowhere(20, 10);
    EXPECT_FALSE(drawLine(line, {}, std::nanf(""), 5, nowhere.view)) << "a position that is no number";
    EXPECT_FALSE(drawLine(line, {}, 5, kInfinity, nowhere.view));
    EXPECT_EQ(nowhere.inkBox(), (std::vector<int32_t>{20, 10, 0, 0}));
}

TEST_F(TextLineDrawing, StrokedAndObliqueStylesReachTheGlyphs) {
    ShapedLine line = shape(fake.cjk(), "中", 16);  // a box 16 wide, 14 up, 2 down
    Mask stroked(24, 24);
    ASSERT_TRUE(drawLine(line, {2, false}, 4, 18, stroked.view));
    EXPECT_EQ(stroked.inkBox(), (std::vector<int32_t>{3, 3, 21, 21})) << "1 px of stroke outside the box";
    EXPECT_EQ(stroked.at(4, 10), 255);
    EXPECT_EQ(stroked.at(12, 10), 0) << "a stroked glyph is hollow";

    Mask oblique(24, 24);
    ASSERT_TRUE(drawLine(line, {0, true}, 2, 18, oblique.view));
    // Sheared about the baseline: the top row moves right by 14 tan 10° (2.5), the bottom row
    // left by 2 tan 10° (0.35).
    EXPECT_EQ(oblique.at(3, 17), 255);
    EXPECT_EQ(oblique.at(2, 4), 0);
    EXPECT_EQ(oblique.at(19, 4), 255);
    EXPECT_EQ(oblique.inkBox(), (std::vector<int32_t>{1, 4, 21, 20}));
}

TEST_F(TextLineDrawing, AGlyphThatCannotBeRasterisedIsReportedAndTheRestDrawn) {
    ShapedLine line = shape(fake.latin(), "ab", 8);
    ASSERT_EQ(line.runs.size(), 1u);
    line.runs[0].glyphs[0].glyph = uint32_t(U'中');  // an id the Latin face does not have
    Mask mask(10, 9);
    EXPECT_FALSE(drawLine(line, {}, 0, 6, mask.view));
    EXPECT_EQ(mask.inkBox(), (std::vector<int32_t>{4, 0, 8, 8})) << "the second glyph is still drawn";

    ShapedLine invalid = shape(fake.latin(), "\xFF", 8);
    Mask untouched(10, 9);
    EXPECT_TRUE(drawLine(invalid, {}, 0, 6, untouched.view)) << "a line that was not shaped has nothing to draw";
    EXPECT_EQ(untouched.inkBox(), (std::vector<int32_t>{10, 9, 0, 0}));
}

TEST_F(TextLineDrawing, SizesNoTextureCouldHoldDrawNothing) {
    struct Case {
        const char* label;
        float size;
        float strokeWidth;
    };
    const Case cases[] = {
        {"size beyond the largest texture", 2 * kMaxGlyphSize, 0},
        {"stroke beyond the largest texture", 8, 2 * kMaxGlyphSize},
        {"stroke that is no number", 8, std::nanf("")},
        {"negative stroke", 8, -1},
    };
    for (const Case& c : cases) {
        ShapedLine line = shape(fake.latin(), "a", c.size);
        Mask mask(10, 9);
        EXPECT_FALSE(drawLine(line, {c.strokeWidth, false}, 0, 6, mask.view)) << c.label;
        EXPECT_EQ(mask.inkBox(), (std::vector<int32_t>{10, 9, 0, 0})) << c.label;
    }
}

}  // namespace
}  // namespace velmo::platform
