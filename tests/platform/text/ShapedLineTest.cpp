// [Text] Shaping a line: runs split where the covering face changes, never inside a grapheme
// cluster; the order of fallback; width and bounds; text and sizes that shape nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/text/FakeFontSource.h"
#include "platform/text/ShapedLine.h"
#include "platform/text/TextServices.h"

namespace velmo::platform {
namespace {

// The tests expect TextServices::fonts() to reach the fake source owned by services. Its fallbacks
// list records each fallback query the shaping makes, so the tests can count them.
class TextShapedLine : public ::testing::Test {
protected:
    // At the default 16 px the fake Latin face gives an 8 px advance, a 12 px ascent and a 4 px
    // descent per character, and the CJK face a 16 px advance and a 14 px ascent.
    ShapedLine shape(const std::shared_ptr<FontFace>& face, std::string_view text, float size = 16) {
        return shapeLine(TextServices::fonts(), face, text, size);
    }

    // "face[begin,end)" for each run, to compare a line's runs at a glance.
    static std::vector<std::string> runsOf(const ShapedLine& line) {
        std::vector<std::string> runs;
        // begin and end are byte offsets into the UTF-8 text, with end exclusive, so a run over
        // one CJK character spans 3.
        for (const TextRun& run : line.runs)
            runs.push_back(run.face->postScriptName() + "[" + std::to_string(run.begin) + "," + std::to_string(run.end) + ")");
        return runs;
    }

    // Members are initialised in declaration order, so services has to stay above fake, which
    // binds to a reference into it.
    FakeTextServices services;
    FakeFontSource& fake = services.source();
};

TEST_F(TextShapedLine, ALineOneFaceCoversIsOneRun) {
    ShapedLine line = shape(fake.latin(), "Hello");
    // Checked first so that the glyph indexing below only runs on a line that actually shaped.
    ASSERT_EQ(line.status, ShapeStatus::Shaped);
    EXPECT_EQ(runsOf(line), (std::vector<std::string>{"FakeLatin-Regular[0,5)"}));
    ASSERT_EQ(line.runs[0].glyphs.size(), 5u);
    // For these one-byte characters each glyph's cluster is its byte offset. The fake Latin face
    // uses the character code as the glyph id.
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(line.runs[0].glyphs[i].cluster, i);
        EXPECT_EQ(line.runs[0].glyphs[i].glyph, uint32_t("Hello"[i]));
    }
    // Five advances of 8 px make 40.
    EXPECT_FLOAT_EQ(line.width, 40);
    EXPECT_FLOAT_EQ(line.ascent, 12);
    EXPECT_FLOAT_EQ(line.descent, 4);
    // Three advances give 24, and the expected 22 holds a single kern of 2. Per the drawing tests,
    // "AV" kerns by 2 at 16 px, so "VA" adds none.
    EXPECT_FLOAT_EQ(shape(fake.latin(), "AVA").width, 24 - 2) << "the face's kerning is the width";
    // At 0.5 px the advance is half the size, as 8 is of 16, so 0.25.
    EXPECT_FLOAT_EQ(shape(fake.latin(), "A", 0.5f).width, 0.25f) << "lengths scale with the size";
}

TEST_F(TextShapedLine, RunsSplitWhereTheCoveringFaceChanges) {
    // "Hi" 2 bytes, "中文" 6, "!" 1.
    ShapedLine line = shape(fake.latin(), "Hi中文!");
    // "Hi" takes bytes 0 and 1, the two 3-byte CJK characters take 2 to 8, and "!" takes byte 8.
    EXPECT_EQ(runsOf(line),
              (std::vector<std::string>{"FakeLatin-Regular[0,2)", "FakeCJK-Regular[2,8)", "FakeLatin-Regular[8,9)"}));
    ASSERT_EQ(line.runs.size(), 3u);
    // The widths are 2 × 8 = 16, 2 × 16 = 32 and 1 × 8 = 8, and the line's width is their sum, 56.
    EXPECT_FLOAT_EQ(line.runs[0].width, 16);
    EXPECT_FLOAT_EQ(line.runs[1].width, 32);
    EXPECT_FLOAT_EQ(line.runs[2].width, 8);
    EXPECT_FLOAT_EQ(line.width, 56);
    ASSERT_EQ(line.runs[1].glyphs.size(), 2u);
    EXPECT_EQ(line.runs[1].glyphs[0].glyph, uint32_t(U'中'));
    // The second CJK character starts at 2 + 3 = 5.
    EXPECT_EQ(line.runs[1].glyphs[1].cluster, 5u) << "clusters are byte offsets in the whole line";
    EXPECT_FLOAT_EQ(line.ascent, 14) << "the largest ascent over the line's faces (CJK)";
    EXPECT_FLOAT_EQ(line.descent, 4) << "the largest descent over the line's faces (Latin)";

    // The line face is CJK here and 'a' falls back to Latin. The CJK box reaches only 2 below the
    // baseline, so the line's 4 comes from the Latin run.
    ShapedLine chinese = shape(fake.cjk(), "中a");
    EXPECT_EQ(runsOf(chinese), (std::vector<std::string>{"FakeCJK-Regular[0,3)", "FakeLatin-Regular[3,4)"}));
    EXPECT_FLOAT_EQ(chinese.ascent, 14);
    EXPECT_FLOAT_EQ(chinese.descent, 4) << "a fallback face's descent counts too";
}

TEST_F(TextShapedLine, AClusterIsNeverSplitAcrossFaces) {
    // The combining acute (U+0301) is covered by the Latin face only, the joiner (U+200D) and the
    // variation selector (U+FE0F) by none; each stays with the character it belongs to.
    struct Case {
        const char* text;
        std::vector<std::string> runs;
    };
    // Byte counts behind the spans: U+0301 takes 2 bytes, so "a" + accent is [0,3) and "中" +
    // accent is [0,5). U+200D and U+FE0F take 3 each, giving 9 and 6. A leading tab has no face
    // before it, so it takes the line's face.
    const Case cases[] = {
        {"中\u0301", {"FakeCJK-Regular[0,5)"}},
        {"a\u0301中", {"FakeLatin-Regular[0,3)", "FakeCJK-Regular[3,6)"}},
        {"中\u200D文", {"FakeCJK-Regular[0,9)"}},
        {"中\uFE0Fa", {"FakeCJK-Regular[0,6)", "FakeLatin-Regular[6,7)"}},
        {"中\t文", {"FakeCJK-Regular[0,7)"}},  // a control character keeps the face before it
        {"\t中", {"FakeLatin-Regular[0,1)", "FakeCJK-Regular[1,4)"}},
    };
    // Every case is shaped with the Latin face as the line's face.
    for (const Case& c : cases)
        EXPECT_EQ(runsOf(shape(fake.latin(), c.text)), c.runs) << c.text;
}

TEST_F(TextShapedLine, FallbackFacesOfTheLineAreTriedBeforeAskingAgain) {
    // U+1F600 is covered by no face: asked once, then drawn as the line face's missing glyph.
    ShapedLine line = shape(fake.latin(), "中a文😀b😀国");
    // The first emoji has no covering face, so it stays in the line face's run along with "b" and
    // the second emoji: 4 + 1 + 4 bytes, [7,16). "文" and "国" reuse the CJK face that "中" already
    // brought into the line.
    EXPECT_EQ(runsOf(line), (std::vector<std::string>{"FakeCJK-Regular[0,3)", "FakeLatin-Regular[3,4)",
                                                     "FakeCJK-Regular[4,7)", "FakeLatin-Regular[7,16)",
                                                     "FakeCJK-Regular[16,19)"}));
    // Only two queries are made: one for "中" and one for the first emoji. The flag is false for
    // the regular Latin face and true for the bold face below.
    EXPECT_EQ(fake.fallbacks, (std::vector<std::pair<char32_t, bool>>{{U'中', false}, {U'😀', false}}));
    ASSERT_EQ(line.runs[3].glyphs.size(), 3u);
    EXPECT_EQ(line.runs[3].glyphs[0].glyph, 0u) << "the missing-glyph box, a full advance";
    // Three full Latin advances: the emoji's missing glyph, "b", and the second missing glyph, 3 ×
    // 8 = 24.
    EXPECT_FLOAT_EQ(line.runs[3].width, 24);

    // The fallback is asked in the weight of the line's face.
    fake.addFile("/game/digits.ttf", {"Digits", "Digits-Bold", true, {{'0', '9'}}});
    std::shared_ptr<FontFace> digits = TextServices::fonts().registerFile("/game/digits.ttf");
    fake.fallbacks.clear();
    // '1' stays in Digits-Bold. 'a' is not covered, so the fallback answers with the bold Latin
    // face.
    EXPECT_EQ(runsOf(shape(digits, "1a")), (std::vector<std::string>{"Digits-Bold[0,1)", "FakeLatin-Bold[1,2)"}));
    EXPECT_EQ(fake.fallbacks, (std::vector<std::pair<char32_t, bool>>{{U'a', true}}));
}

TEST_F(TextShapedLine, WhatCannotBeShapedShapesNothing) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* label;
        std::string text;
        float size;
        ShapeStatus status;
    };
    // Empty text is Shaped but holds nothing. Every other case fails with its own status, and all
    // of them must leave no runs and zero width.
    const Case cases[] = {
        {"empty", "", 16, ShapeStatus::Shaped},
        {"stray continuation byte", "a\x80", 16, ShapeStatus::InvalidUtf8},
        {"overlong slash", "\xC0\xAF", 16, ShapeStatus::InvalidUtf8},
        {"encoded surrogate", "\xED\xA0\x80", 16, ShapeStatus::InvalidUtf8},
        {"cut short", "中\xE4\xB8", 16, ShapeStatus::InvalidUtf8},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 16, ShapeStatus::InvalidUtf8},
        {"six-byte form", "\xFC\x84\x80\x80\x80\x80", 16, ShapeStatus::InvalidUtf8},
        {"zero size", "a", 0, ShapeStatus::InvalidSize},
        {"negative size", "a", -16, ShapeStatus::InvalidSize},
        {"NaN size", "a", kNaN, ShapeStatus::InvalidSize},
        {"infinite size", "a", kInfinity, ShapeStatus::InvalidSize},
    };
    for (const Case& c : cases) {
        ShapedLine line = shape(fake.latin(), c.text, c.size);
        EXPECT_EQ(line.status, c.status) << c.label;
        EXPECT_TRUE(line.runs.empty()) << c.label;
        EXPECT_EQ(line.width, 0) << c.label;
        EXPECT_EQ(line.ascent + line.descent, 0) << c.label;
    }
    // A null face gives NoFont rather than a crash or an empty success.
    EXPECT_EQ(shape(nullptr, "a").status, ShapeStatus::NoFont);
    // The three-argument string keeps the embedded NUL. A plain literal would end the text at "a".
    EXPECT_EQ(shape(fake.latin(), std::string("a\0b", 3)).runs.size(), 1u) << "NUL is a character like any";
}

}  // namespace
}  // namespace velmo::platform
