// [Text] The font source on fontconfig, FreeType and HarfBuzz over the system's fonts: family
// look-up with the bundle's aliases and bold, faces handed out once, Chinese fallback with
// Simplified forms, broken font files, shaping (kerning, ligatures, exact scaling) and glyph
// coverage (fill, stroke, oblique, pen fractions, the glyph cache).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "SystemFonts.h"
#include "TestTempDir.h"
#include "platform/text/FreeTypeFontSource.h"
#include "platform/text/ShapedLine.h"
#include "platform/text/TextServices.h"

namespace velmo::platform {
namespace {

using test::kDejaVuSans;
using test::kDejaVuSansBold;
using test::kLiberationSans;
using test::kNotoSansCJK;

class TextFreeType : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = test::makeSystemFontSource();
        ASSERT_TRUE(made);
        source = made.get();
        TextServices::install(std::move(made));
    }
    void TearDown() override { TextServices::reset(); }

    ShapedLine shape(const std::shared_ptr<FontFace>& face, std::string_view text, float size) {
        return shapeLine(TextServices::fonts(), face, text, size);
    }

    // The glyph ids of a line, all runs.
    static std::vector<uint32_t> glyphsOf(const ShapedLine& line) {
        std::vector<uint32_t> ids;
        for (const TextRun& run : line.runs)
            for (const ShapedGlyph& glyph : run.glyphs)
                ids.push_back(glyph.glyph);
        return ids;
    }

    FreeTypeFontSource* source = nullptr;
};

TEST_F(TextFreeType, FamiliesResolveThroughTheSystemAndTheBundleAliases) {
    struct Case {
        const char* families;
        bool bold;
        const char* family;  // what the look-up resolves to
        bool isBold;
    };
    const Case cases[] = {
        {"sans-serif", false, "DejaVu Sans", false},
        {"DejaVu Sans", true, "DejaVu Sans", true},
        {"No Such Family, 'Liberation Sans', sans-serif", false, "Liberation Sans", false},
        {"No Such Family", false, "DejaVu Sans", false},  // the system's default family
        {"", false, "DejaVu Sans", false},
        {"PingFang SC", false, "Noto Sans CJK SC", false},
        {"PingFang SC", true, "Noto Sans CJK SC", true},
        {"PingFang TC", false, "Noto Sans CJK TC", false},
        {"Songti SC", false, "Noto Serif CJK SC", false},
        {"\"Songti TC\", serif", false, "Noto Serif CJK TC", false},
    };
    for (const Case& c : cases) {
        std::shared_ptr<FontFace> face = source->match(c.families, c.bold);
        ASSERT_TRUE(face) << c.families;
        EXPECT_EQ(face->familyName(), c.family) << c.families << (c.bold ? " bold" : "");
        EXPECT_EQ(face->isBold(), c.isBold) << c.families << (c.bold ? " bold" : "");
    }
    // The system's metric aliases give Helvetica one of its stand-ins; which one depends on the
    // fonts installed (Nimbus Sans comes with ghostscript's fonts).
    std::shared_ptr<FontFace> helvetica = source->match("Helvetica", false);
    ASSERT_TRUE(helvetica);
    EXPECT_TRUE(helvetica->familyName() == "Liberation Sans" ||
                helvetica->familyName() == "Nimbus Sans")
        << helvetica->familyName();
    // The Simplified Chinese face of the collection, not its Japanese first face.
    std::shared_ptr<FontFace> chinese = source->match("PingFang SC", false);
    EXPECT_EQ(chinese, source->loadFace(kNotoSansCJK, test::kNotoSansCJKSimplifiedIndex));
    EXPECT_EQ(chinese->postScriptName(), "NotoSansCJKsc-Regular");
}

TEST_F(TextFreeType, AFaceIsOneObjectWhicheverWayItIsReached) {
    std::shared_ptr<FontFace> matched = source->match("DejaVu Sans", false);
    std::shared_ptr<FontFace> loaded = source->loadFile(kDejaVuSans);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(matched, loaded);
    EXPECT_EQ(source->loadFile(kDejaVuSans), loaded);
    EXPECT_NE(source->loadFile(kDejaVuSansBold), loaded);
    EXPECT_EQ(loaded->postScriptName(), "DejaVuSans");
    EXPECT_EQ(loaded->familyName(), "DejaVu Sans");
    EXPECT_FALSE(loaded->isBold());
    EXPECT_TRUE(source->loadFile(kDejaVuSansBold)->isBold());
    EXPECT_EQ(source->loadFile(kNotoSansCJK)->postScriptName(), "NotoSansCJKjp-Regular")
        << "a collection's file is its first face";
    test::LogCapture log;
    EXPECT_FALSE(source->loadFace(kNotoSansCJK, 99)) << "a face index the collection lacks";
    EXPECT_TRUE(log.contains("cannot load the font file " + kNotoSansCJK + ": invalid argument"));
}

TEST_F(TextFreeType, ChineseFallsBackToSimplifiedFormsAndOtherCharactersToWhatCoversThem) {
    struct Case {
        char32_t character;
        bool bold;
        const char* postScript;
    };
    const Case cases[] = {
        {U'世', false, "NotoSansCJKsc-Regular"},
        {U'界', false, "NotoSansCJKsc-Regular"},  // the remembered Chinese face
        {U'。', false, "NotoSansCJKsc-Regular"},  // punctuation has Chinese forms too
        {U'，', false, "NotoSansCJKsc-Regular"},  // a full-width form
        {U'世', true, "NotoSansCJKsc-Bold"},
        {U'あ', false, "NotoSansCJKjp-Regular"},  // kana: no Chinese language asked
        {U'A', false, "DejaVuSans"},
        {U'Ж', false, "DejaVuSans"},
    };
    for (const Case& c : cases) {
        std::shared_ptr<FontFace> face = source->fallback(c.character, c.bold);
        ASSERT_TRUE(face) << uint32_t(c.character);
        EXPECT_TRUE(face->covers(c.character));
        EXPECT_EQ(face->postScriptName(), c.postScript) << "U+" << std::hex << uint32_t(c.character);
    }
    EXPECT_FALSE(source->fallback(0x10FFFD, false)) << "a private-use character no font has";
}

TEST_F(TextFreeType, MixedLatinAndChineseUnderALatinFamilyDrawsNoMissingGlyph) {
    std::shared_ptr<FontFace> latin = source->match("DejaVu Sans", false);
    ShapedLine line = shape(latin, "Hello, 世界! 你好 123", 32);
    ASSERT_EQ(line.status, ShapeStatus::Shaped);
    std::vector<uint32_t> ids = glyphsOf(line);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), 0) << "no .notdef box";
    std::vector<std::string> faces;
    for (const TextRun& run : line.runs)
        faces.push_back(run.face->postScriptName());
    EXPECT_EQ(faces, (std::vector<std::string>{"DejaVuSans", "NotoSansCJKsc-Regular", "DejaVuSans",
                                               "NotoSansCJKsc-Regular", "DejaVuSans"}));
    EXPECT_GT(line.ascent, latin->metrics(32).ascent) << "the Chinese face's ascent counts";

    ShapedLine alone = shape(latin, "世界", 32);
    EXPECT_NEAR(alone.width, 64, 0.01) << "two full-width ideographs at 32 px";
}

TEST_F(TextFreeType, ShapingKernsFormsLigaturesAndScalesExactly) {
    std::shared_ptr<FontFace> face = source->loadFile(kDejaVuSans);
    ShapedLine av = shape(face, "AV", 32);
    ShapedLine a = shape(face, "A", 32);
    ShapedLine v = shape(face, "V", 32);
    EXPECT_LT(av.width, a.width + v.width - 1) << "the pair kerns";
    EXPECT_NEAR(av.width, 41.7, 0.1);

    ShapedLine fi = shape(face, "fi", 32);
    ASSERT_EQ(fi.runs.size(), 1u);
    EXPECT_EQ(fi.runs[0].glyphs.size(), 1u) << "the fi ligature";

    const char* text = "Kerning: AVATAR, Wolf. 12:30";
    float at24 = shape(face, text, 24).width;
    float at48 = shape(face, text, 48).width;
    EXPECT_FLOAT_EQ(at48, 2 * at24) << "no hinting: widths scale with the size";

    FontMetrics metrics = face->metrics(32);
    EXPECT_NEAR(metrics.ascent, 29.70, 0.01) << "hhea ascender 1901 of 2048 units";
    EXPECT_NEAR(metrics.descent, 7.55, 0.01) << "hhea descender 483 of 2048 units";
}

// The smallest box holding a glyph's ink: left, top (rows above the origin), width, height.
struct Ink {
    int32_t left, top, width, height;
};

Ink inkOf(const GlyphBitmap& bitmap) {
    int32_t minX = bitmap.width, minY = bitmap.height, maxX = -1, maxY = -1;
    for (int32_t y = 0; y < bitmap.height; ++y)
        for (int32_t x = 0; x < bitmap.width; ++x)
            if (bitmap.coverage[size_t(y) * size_t(bitmap.width) + size_t(x)]) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    return {bitmap.left + minX, bitmap.top - minY, maxX - minX + 1, maxY - minY + 1};
}

// The middle of the inked columns of one row.
double rowCentre(const GlyphBitmap& bitmap, int32_t row) {
    double sum = 0, weight = 0;
    for (int32_t x = 0; x < bitmap.width; ++x) {
        double c = bitmap.coverage[size_t(row) * size_t(bitmap.width) + size_t(x)];
        sum += c * x;
        weight += c;
    }
    return weight ? sum / weight : -1;
}

TEST_F(TextFreeType, GlyphsRasteriseFilledStrokedAndOblique) {
    std::shared_ptr<FontFace> face = source->loadFile(kDejaVuSans);
    ShapedLine letters = shape(face, "AI", 32);
    ASSERT_EQ(letters.runs.size(), 1u);
    uint32_t glyphA = letters.runs[0].glyphs[0].glyph;
    uint32_t glyphI = letters.runs[0].glyphs[1].glyph;

    GlyphBitmap filled;
    ASSERT_TRUE(face->rasterizeGlyph(glyphA, 32, {}, 0, 0, filled));
    Ink ink = inkOf(filled);
    EXPECT_NEAR(ink.width, 22, 1);
    EXPECT_NEAR(ink.height, 23, 1);
    EXPECT_EQ(ink.top, 24) << "the cap, 23.3 px tall, rests on the baseline";
    EXPECT_EQ(ink.top - ink.height, 0);

    // A tall stem: filled it is solid across, stroked only its two edges show.
    GlyphBitmap stem, outline;
    ASSERT_TRUE(face->rasterizeGlyph(glyphI, 200, {}, 0, 0, stem));
    ASSERT_TRUE(face->rasterizeGlyph(glyphI, 200, {4, false}, 0, 0, outline));
    int32_t middleRow = stem.height / 2;
    int32_t centre = int32_t(std::lround(rowCentre(stem, middleRow)));
    EXPECT_EQ(stem.coverage[size_t(middleRow) * size_t(stem.width) + size_t(centre)], 255);
    int32_t outlineCentre = centre + stem.left - outline.left;
    int32_t outlineRow = middleRow + outline.top - stem.top;
    EXPECT_EQ(outline.coverage[size_t(outlineRow) * size_t(outline.width) + size_t(outlineCentre)], 0)
        << "stroked text is hollow";
    EXPECT_EQ(inkOf(outline).width, inkOf(stem).width + 4) << "half the stroke on each side";

    // Oblique: the stem's top row leans right of its bottom row by tan 10° of its height.
    GlyphBitmap leaning;
    ASSERT_TRUE(face->rasterizeGlyph(glyphI, 200, {0, true}, 0, 0, leaning));
    Ink lean = inkOf(leaning);
    int32_t topRow = leaning.top - lean.top + 2, bottomRow = topRow + lean.height - 5;
    double shift = rowCentre(leaning, topRow) - rowCentre(leaning, bottomRow);
    EXPECT_NEAR(shift, kObliqueShear * (bottomRow - topRow), 1.0);
    EXPECT_NEAR(rowCentre(stem, stem.height - 3) - rowCentre(stem, 2), 0, 0.5) << "upright stays upright";
}

TEST_F(TextFreeType, PenFractionsMoveInkAndTheCacheGivesTheSameCoverage) {
    std::shared_ptr<FontFace> face = source->loadFile(kDejaVuSans);
    uint32_t glyph = shape(face, "l", 40).runs[0].glyphs[0].glyph;
    GlyphBitmap whole, half, again;
    ASSERT_TRUE(face->rasterizeGlyph(glyph, 40, {}, 0, 0, whole));
    ASSERT_TRUE(face->rasterizeGlyph(glyph, 40, {}, 0.5f, 0, half));
    int32_t row = whole.height / 2;
    double moved = (rowCentre(half, row) + half.left) - (rowCentre(whole, row) + whole.left);
    EXPECT_NEAR(moved, 0.5, 0.05) << "half a pixel to the right";
    ASSERT_TRUE(face->rasterizeGlyph(glyph, 40, {}, 0.5f, 0, again));
    EXPECT_EQ(again.coverage, half.coverage);
    EXPECT_EQ(again.left, half.left);
    ASSERT_TRUE(face->rasterizeGlyph(glyph, 40, {}, 0.55f, 0, again));
    EXPECT_EQ(again.coverage, half.coverage) << "fractions are rounded to quarter pixels";
}

TEST_F(TextFreeType, GlyphsThatCannotBeRasterisedAnswerFalse) {
    std::shared_ptr<FontFace> face = source->loadFile(kDejaVuSans);
    GlyphBitmap bitmap;
    bitmap.width = 3;
    EXPECT_FALSE(face->rasterizeGlyph(1u << 30, 20, {}, 0, 0, bitmap)) << "an id the face lacks";
    EXPECT_EQ(bitmap.width, 0);
    EXPECT_FALSE(face->rasterizeGlyph(36, 0, {}, 0, 0, bitmap));
    EXPECT_FALSE(face->rasterizeGlyph(36, kMaxGlyphSize * 2, {}, 0, 0, bitmap));
    EXPECT_FALSE(face->rasterizeGlyph(36, 20, {-1, false}, 0, 0, bitmap));
    EXPECT_FALSE(face->rasterizeGlyph(36, std::nanf(""), {}, 0, 0, bitmap));
    EXPECT_TRUE(face->rasterizeGlyph(3, 20, {}, 0, 0, bitmap)) << "a space has no ink but is fine";
}

TEST_F(TextFreeType, BrokenFontFilesGiveNoFaceAndALogLine) {
    test::TempDir dir;
    std::string real;
    {
        std::ifstream in(kDejaVuSans, std::ios::binary);
        real.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(real.size(), 1000u);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty.ttf", ""},
        {"text.ttf", "this is not a font\n"},
        {"header-only.ttf", real.substr(0, 12)},
        {"random.ttf", std::string(4096, '\x5a')},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
        test::LogCapture log;
        EXPECT_FALSE(source->loadFile(dir / c.name)) << c.name;
        EXPECT_TRUE(log.contains("cannot load the font file " + (dir / c.name))) << c.name;
    }
    test::LogCapture log;
    EXPECT_FALSE(source->loadFile(dir / "missing.ttf"));
    EXPECT_FALSE(source->loadFile(dir.path())) << "a folder";
    EXPECT_EQ(log.count("cannot load the font file"), 2u);

    // Cut in half, the tables FreeType reads at once may be there and the glyph outlines not:
    // then the face loads and each glyph past the cut fails with a log line, never a crash.
    std::ofstream(dir / "half.ttf", std::ios::binary) << real.substr(0, real.size() / 2);
    if (std::shared_ptr<FontFace> half = source->loadFile(dir / "half.ttf")) {
        ShapedLine line = shape(half, "Hello, world", 20);
        GlyphBitmap bitmap;
        for (const TextRun& run : line.runs)
            for (const ShapedGlyph& glyph : run.glyphs)
                half->rasterizeGlyph(glyph.glyph, 20, {}, 0, 0, bitmap);
    }
}

}  // namespace
}  // namespace velmo::platform

namespace velmo::platform {
namespace {

// The configuration a start reads ahead on a worker: a source of an equal setup waits for the
// work and takes what it read (its configuration is read once: one line for the rule file that
// cannot be read); a source of another setup reads its own; the preparation is given once a
// process.
TEST(TextFreeTypePrepared, AnEqualSetupTakesTheConfigurationReadAheadAnotherReadsItsOwn) {
    test::LogCapture log;
    FreeTypeFontSource::Setup prepared;
    prepared.systemFonts = false;
    prepared.configFiles = {"/nonexistent/prepared.conf"};
    prepared.fontFiles = {test::kLiberationSans};
    std::function<void()> work = FreeTypeFontSource::prepareConfiguration(prepared);
    ASSERT_TRUE(work);
    EXPECT_FALSE(FreeTypeFontSource::prepareConfiguration(prepared)) << "once a process";

    FreeTypeFontSource::Setup other = prepared;
    other.configFiles = {"/nonexistent/other.conf"};
    other.fontFiles = {test::kDejaVuSans};
    auto own = FreeTypeFontSource::create(other);
    ASSERT_TRUE(own);
    std::shared_ptr<FontFace> dejaVu = own->match("Liberation Sans", false);
    ASSERT_TRUE(dejaVu) << "another setup reads its own configuration, not waiting for the work";
    EXPECT_EQ(dejaVu->familyName(), "DejaVu Sans");
    EXPECT_EQ(log.count("other.conf cannot be read"), 1u);

    // The work runs on a worker that starts only now; the source's look-up waits for it.
    auto taking = FreeTypeFontSource::create(prepared);
    ASSERT_TRUE(taking);
    std::thread worker(work);
    std::shared_ptr<FontFace> liberation = taking->match("DejaVu Sans", false);
    worker.join();
    ASSERT_TRUE(liberation);
    EXPECT_EQ(liberation->familyName(), "Liberation Sans") << "the only font the prepared configuration lists";
    EXPECT_EQ(log.count("prepared.conf cannot be read"), 1u) << "read once, by the work";
}

}  // namespace
}  // namespace velmo::platform
