// [Text] Drawing text commands on the headless GL bed with the system's fonts: placement by each
// baseline code and alignment read back from the picture, the bitmap's geometry, oblique and
// stroked text, sharp text under a scale, a game's font file drawn by its path, the size limit,
// and what clearing the cache lets go.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "LogCapture.h"
#include "SystemFonts.h"
#include "TestTempDir.h"
#include "TextTestBed.h"
#include "platform/text/TextServices.h"
#include "runtime/core/FileUtils.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/text/FontCache.h"

namespace velmo::test {
namespace {

class TextDraw : public TextTestBed {
protected:
    // The font a command of `t` draws with (its ascent and descent place the text).
    std::shared_ptr<CachedFont> fontOf(const Text& t) { return command(t)->font; }
};

TEST_F(TextDraw, EachBaselineCodePlacesTheTextFromTheFontsEmBoxAndLine) {
    Text text{"Hg中"};
    InkBox alphabetic = inkBox(draw(text));
    ASSERT_FALSE(alphabetic.empty());
    std::shared_ptr<CachedFont> font = fontOf(text);
    // "H" rests on the baseline at y.
    Text h{"H"};
    EXPECT_NEAR(inkBox(draw(h)).bottom, text.y, 1) << "alphabetic: the baseline at y";

    struct Case {
        uint32_t baseline;
        const char* name;
        double shift;  // down from the alphabetic placement
    };
    // The em box is split as the font's typographic ascender and descender split it, and the
    // line's ascent and descent are kept as whole pixels, as browsers keep them.
    ASSERT_NEAR(font->emAscent + font->emDescent, text.size, 1e-3);
    const Case cases[] = {
        {1, "top", font->emAscent},  // the em box's top at y
        {2, "hanging", std::round(font->ascent) * 0.8},
        {3, "middle", (font->emAscent - font->emDescent) * 0.5},
        {4, "ideographic", -std::round(font->descent)},  // the descent's bottom at y
        {5, "bottom", -font->emDescent},
    };
    for (const Case& c : cases) {
        text.baseline = c.baseline;
        InkBox box = inkBox(draw(text));
        EXPECT_NEAR(box.top - alphabetic.top, c.shift, 1) << c.name;
        EXPECT_NEAR(box.bottom - alphabetic.bottom, c.shift, 1) << c.name;
        EXPECT_EQ(box.left, alphabetic.left) << c.name;
    }
    h.baseline = 1;
    EXPECT_NEAR(inkBox(draw(h)).bottom, h.y + font->emAscent, 1) << "top: the baseline the em box's ascent below y";
}

TEST_F(TextDraw, AlignmentMovesTheTextByItsBitmapWidth) {
    Text text{"Hg中", "DejaVu Sans", 32, 320, 128};
    InkBox left = inkBox(draw(text));
    float width = FontCache::shared().measureWidth(FontInfo{"DejaVu Sans", ""}, text.text, false, false, 32);
    double bitmapWidth = std::ceil(width);
    text.align = 2;
    InkBox right = inkBox(draw(text));
    EXPECT_NEAR(left.right - right.right, bitmapWidth, 1);
    EXPECT_LE(right.right, text.x + 1) << "right: the text ends at x";
    EXPECT_GE(right.right, text.x - 4) << "less the last glyph's side bearing";
    text.align = 1;
    InkBox centre = inkBox(draw(text));
    EXPECT_NEAR(left.left - centre.left, bitmapWidth / 2, 1);
}

TEST_F(TextDraw, TheBitmapIsTheLinesBoundsPaddedByTheStrokeWidth) {
    Text text{"Hg中"};
    text.strokeWidth = 3;
    draw(text);
    const TextBitmap& bitmap = FontCache::shared().textBitmap();
    std::shared_ptr<CachedFont> font = fontOf(text);
    auto line = FontCache::shared().shape(*font, text.text);
    EXPECT_GT(line->ascent, font->ascent) << "the Chinese face's ascent is the line's";
    EXPECT_EQ(bitmap.width, int(std::ceil(line->width + 3)));
    EXPECT_EQ(bitmap.height, int(std::ceil(line->ascent + line->descent + 3)));
    EXPECT_FLOAT_EQ(bitmap.baselineOffset, line->ascent + 1.5f);
}

// The middle of the inked columns of one picture row.
double rowCentre(const Picture& picture, int row) {
    double sum = 0, weight = 0;
    for (int x = 0; x < picture.width; ++x) {
        double a = picture.at(x, row) & 0xFF;
        sum += a * x;
        weight += a;
    }
    return weight ? sum / weight : -1;
}

TEST_F(TextDraw, ItalicLeansByTanTenDegreesAndStrokedTextIsHollow) {
    // Trailing blanks keep the leaning stem inside the bitmap, which ends at the advance.
    Text stem{"I   ", "DejaVu Sans", 120, 100, 200};
    Picture upright = draw(stem);
    InkBox box = inkBox(upright);
    int top = box.top + 3, bottom = box.bottom - 4;
    EXPECT_NEAR(rowCentre(upright, top) - rowCentre(upright, bottom), 0, 0.5);
    stem.italic = true;
    Picture leaning = draw(stem);
    EXPECT_NEAR(rowCentre(leaning, top) - rowCentre(leaning, bottom), (bottom - top) * 0.17633, 1.0);

    stem.italic = false;
    int middleRow = (box.top + box.bottom) / 2;
    int middleColumn = int(std::lround(rowCentre(upright, middleRow)));
    EXPECT_EQ(upright.at(middleColumn, middleRow) & 0xFF, 0xFFu) << "filled";
    stem.stroke = true;
    stem.strokeWidth = 3;
    Picture hollow = draw(stem);
    EXPECT_EQ(hollow.at(middleColumn, middleRow) & 0xFF, 0u) << "stroked text is hollow";
    InkBox outline = inkBox(hollow);
    EXPECT_NEAR(outline.right - outline.left, box.right - box.left + 3, 1) << "half the width on each side";
}

TEST_F(TextDraw, TextUnderAScaleIsRasterisedAtTheScaledSize) {
    Text big{"Hg", "DejaVu Sans", 32, 40, 160};
    Text scaled{"Hg", "DejaVu Sans", 16, 20, 80};
    scaled.transform[0] = scaled.transform[3] = 2;
    Picture a = draw(big), b = draw(scaled);
    InkBox boxA = inkBox(a), boxB = inkBox(b);
    EXPECT_EQ(boxA.left, boxB.left);
    EXPECT_EQ(boxA.top, boxB.top);
    EXPECT_EQ(boxA.right, boxB.right);
    EXPECT_EQ(boxA.bottom, boxB.bottom);
    int differing = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        differing += std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 8;
    EXPECT_EQ(differing, 0) << "the same 32 px bitmap, not a 16 px one enlarged";
    EXPECT_EQ(command(scaled)->font->size, 32);
}

TEST_F(TextDraw, AFontFileInTheGamesRootDrawsByItsPath) {
    TempDir game;
    FileUtils::shared().setWorkDirectory(game.path());
    std::string path = game / "title.ttf";
    std::filesystem::copy_file(kLiberationSans, path);
    EXPECT_EQ(loadFontFile(path), "LiberationSans");
    EXPECT_EQ(loadFontFile(kLiberationSans), "") << "the system's copy is outside the game's roots";

    Text byPath{"Hamburgefonts", path};
    Text byFamily{"Hamburgefonts", "Liberation Sans"};
    Text byDefault{"Hamburgefonts", "sans-serif"};
    Picture fromFile = draw(byPath);
    EXPECT_EQ(fromFile.rgba, draw(byFamily).rgba);
    EXPECT_NE(fromFile.rgba, draw(byDefault).rgba);
    EXPECT_EQ(command(byPath)->font->customFont->path(), std::filesystem::canonical(path).string());

    // Clearing lets the file go (text was drawn, so the texture and bitmap go too).
    GLuint texture = FontCache::shared().textTexture();
    ASSERT_NE(texture, 0u);
    FontCache::shared().clear();
    EXPECT_EQ(FontCache::shared().textTexture(), 0u);
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(FontCache::shared().customFontCount(), 0u);
    EXPECT_EQ(platform::TextServices::fonts().registrations(std::filesystem::canonical(path).string()), 0u);
    FileUtils::shared().reset();
}

TEST_F(TextDraw, EachTextReplacesTheTexturesPixelsAlsoAtTheSameSize) {
    // Two texts whose bitmaps have one size, in two colours: the second upload replaces the first.
    Text first{"ab", "DejaVu Sans Mono"};
    Text second{"ba", "DejaVu Sans Mono"};
    second.colour = 0x0000FFFF;
    Picture alone = draw(second);
    draw(first);
    const TextBitmap& bitmap = FontCache::shared().textBitmap();
    int width = bitmap.width, height = bitmap.height;
    Picture after = draw(second);
    EXPECT_EQ(bitmap.width, width);
    EXPECT_EQ(bitmap.height, height);
    EXPECT_EQ(after.rgba, alone.rgba);
    EXPECT_EQ(after.at(inkBox(after).left + 2, 120) & 0xFFFF0000u, 0u) << "blue only";
}

TEST_F(TextDraw, ATextBeyondTheLargestTextureIsNotDrawn) {
    Text wide{std::string(1200, 'W')};
    uint32_t draws = GLStateShadow::drawCallsThisFrame;
    LogCapture log;
    Picture picture = draw(wide);
    EXPECT_TRUE(inkBox(picture).empty());
    EXPECT_EQ(GLStateShadow::drawCallsThisFrame, draws);
    EXPECT_EQ(log.count("exceeds the largest texture (" + std::to_string(FontCache::shared().maxTextureSize()) + ")"),
              1u);
    EXPECT_FALSE(inkBox(draw(Text{"W"})).empty()) << "the next text draws";
}

TEST_F(TextDraw, TextOfNothingDrawableDrawsNothing) {
    for (const char* nothing : {"   ", "\u200D", "bad \xff utf-8"}) {
        Text text{nothing};
        EXPECT_TRUE(inkBox(draw(text)).empty()) << testing::PrintToString(std::string(nothing));
    }
}

}  // namespace
}  // namespace velmo::test
