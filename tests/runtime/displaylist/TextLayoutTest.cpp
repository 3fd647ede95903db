// Text layout against a canvas whose characters are all equally wide (5 units at size 10): break
// opportunities, line breaking by width, words and characters, heights, scrolling, alignment,
// draw records, underlines, decorations and the text rectangle.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "DisplayListTestSupport.h"
#include "FakeTextCanvas.h"
#include "runtime/displaylist/NodeCommand.h"
#include "runtime/displaylist/TextMeasure.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo::test {
namespace {

// Runs TextNode::findWordBreaks on a fresh vector and returns it. The offsets are byte offsets
// into the UTF-8 text, so each CJK character here advances by 3 (for example "中文字" ends at 9).
std::vector<uint64_t> breaksOf(std::string_view text) {
    std::vector<uint64_t> breaks;
    TextNode::findWordBreaks(text, breaks);
    return breaks;
}

// Every expected list starts at 0 and ends at the text's byte length. Empty text still yields the
// single offset 0.
TEST(TextBreaksTest, OffsetsFollowWordsWhitespaceAndClosingPunctuation) {
    struct Case {
        const char* text;
        std::vector<uint64_t> breaks;
    } cases[] = {
        {"hello world", {0, 5, 6, 11}},
        {"a.b", {0, 2, 3}},
        {"ab cd", {0, 2, 3, 5}},
        {"a .", {0, 1, 2, 3}},
        {"", {0}},
        {"中文字", {0, 9}},                    // no word characters, no spaces: cut by characters
        {"你好，世界", {0, 15}},
        {"a  b", {0, 1, 2, 3, 4}},             // a break on each side of every space
        {"f(x) y", {0, 1, 2, 4, 5, 6}},        // ")" stays with what precedes it
        {"hi! ok", {0, 3, 4, 6}},
        {"word中", {0, 4, 7}},
        {"word。", {0, 7}},                    // full-width closing stays with the word
        {"end）", {0, 6}},
        {"a\tb", {0, 1, 2, 3}},
    };
    // The text is streamed into each failure so a mismatch names its case.
    for (const Case& c : cases)
        EXPECT_EQ(breaksOf(c.text), c.breaks) << c.text;
}

class TextLayoutTest : public DisplayListTest {
protected:
    // At font size 10 the fake canvas measures every character as 5 wide, and every line as 10
    // high. The width, height and position numbers in the tests below come from these two values.
    void SetUp() override {
        DisplayListTest::SetUp();
        node = make<TextNode>(ScriptTypeText);
        setFloat(TextFontSize, 10);
    }
    // setProperty takes 32-bit words, so a float is passed as its bit pattern in one word.
    void setFloat(TextProperty key, float value) {
        uint32_t word = std::bit_cast<uint32_t>(value);
        ASSERT_TRUE(node->setProperty(key, &word, 1));
    }
    // A negative value such as -1 travels as its two's-complement bits after the unsigned
    // conversion.
    void setInt(TextProperty key, int32_t value) {
        uint32_t word = uint32_t(value);
        ASSERT_TRUE(node->setProperty(key, &word, 1));
    }
    // The buffer is zero-filled before the copy, so bytes of the last word beyond the string's end
    // are zero.
    void setString(TextProperty key, const std::string& value) {
        std::vector<uint32_t> words(commandStringWords(value.size()), 0);
        memcpy(words.data(), value.data(), value.size());
        ASSERT_TRUE(node->setProperty(key, words.data(), uint32_t(words.size())));
    }
    // getLinesArr lays out the text again if needed. Each line's text is then rebuilt by joining
    // its elements in order.
    std::vector<std::string> lineTexts() {
        node->getLinesArr();
        std::vector<std::string> out;
        for (const TextLine& line : node->lines) {
            std::string text;
            for (const TextElement& e : line.elements)
                text += e.text;
            out.push_back(text);
        }
        return out;
    }
    // A size of -1 leaves the run without a size, and layout later fills it in (see
    // AFlowRunKeepsTheFirstSizeItMet). Runs are pushed directly rather than through setProperty,
    // so layoutDirty must be set by hand. The returned pointer stays valid while the node keeps
    // the run.
    TextFormat* addRun(const std::string& text, float size = -1) {
        auto format = std::make_unique<TextFormat>();
        format->size = size;
        format->textColor = 0;
        TextFormat* made = format.get();
        node->runs.push_back({text, std::move(format)});
        node->layoutDirty = 1;
        return made;
    }

    // The canvas reference binds into renderer, so renderer must be declared first.
    FakeCanvasRenderer renderer;
    FakeTextCanvas& canvas = renderer.canvas;
    TextNode* node = nullptr;
    LogCapture log;
};

TEST_F(TextLayoutTest, AnEmptyTextHasNoLinesAndNoSize) {
    setString(TextText, "");
    EXPECT_TRUE(lineTexts().empty());
    EXPECT_EQ(node->textWidth, 0);
    EXPECT_EQ(node->getTextHeight(), 0);
    EXPECT_EQ(node->getWidth(), 0);
    EXPECT_EQ(node->getHeight(), 0);
}

// "\r\n" and "\n\r" each count as one break, while "\r\r" counts as two and leaves an empty line
// between them. Height is 10 per counted line.
TEST_F(TextLayoutTest, LineBreaksAndTheTrailingLineHeight) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        float height;
    } cases[] = {
        {"abc", {"abc"}, 10},
        // Text ending in a break counts its last line twice: a browser's empty last line.
        {"abc\n", {"abc"}, 20},
        {"abc\r\n", {"abc"}, 20},
        {"abc\n\n", {"abc", ""}, 30},
        {"abc\r\rd", {"abc", "", "d"}, 30},
        {"abc\n\rd", {"abc", "d"}, 20},
    };
    for (const Case& c : cases) {
        setString(TextText, c.text);
        EXPECT_EQ(lineTexts(), c.lines) << c.text;
        EXPECT_EQ(node->lineCount, int32_t(c.lines.size())) << c.text;
        EXPECT_EQ(node->getTextHeight(), c.height) << c.text;
    }
}

// A width of -1 sets no limit, and 0 yields no lines. With 5 per character, width 50 fits 10
// characters, so "hello worl" is cut mid-word without word wrap. Width 29 fits only 5 characters,
// so " world" (30) cannot follow "hello" and the space takes a line alone.
TEST_F(TextLayoutTest, WidthDecidesTheBreaksAndWordWrapPrefersWords) {
    struct Case {
        float width;
        int32_t wordWrap;
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {-1, 0, "a long paragraph stays on one line", {"a long paragraph stays on one line"}},
        {50, 0, "abcdefghijkl", {"abcdefghij", "kl"}},
        {50, 0, "hello world", {"hello worl", "d"}},
        {30, 1, "hello world", {"hello ", "world"}},
        // Only "hello" fits: the next line begins with the space.
        {29, 1, "hello world", {"hello", " ", "world"}},
        {25, 1, "中文字体测试", {"中文字体测", "试"}},
        {15, 1, "ab. cd", {"ab.", " cd"}},
        {15, 1, "ab, cd", {"ab,", " cd"}},
        {15, 1, "ab! cd", {"ab!", " cd"}},
        {15, 1, "ab? cd", {"ab?", " cd"}},
        {15, 1, "ab: cd", {"ab:", " cd"}},
        {15, 1, "ab) cd", {"ab)", " cd"}},
        {15, 1, "ab] cd", {"ab]", " cd"}},
        {15, 1, "ab} cd", {"ab}", " cd"}},
        {0, 0, "a zero-width field has no lines", {}},
    };
    // One node is reused, and width and wrap are set before the text so each case lays out with
    // its own settings.
    for (const Case& c : cases) {
        setFloat(TextFieldWidth, c.width);
        setInt(TextWordWrap, c.wordWrap);
        setString(TextText, c.text);
        EXPECT_EQ(lineTexts(), c.lines) << c.text << " in " << c.width;
    }
}

// A width of 3 is below one character's 5, so each character takes a line of its own and a warning
// is logged.
TEST_F(TextLayoutTest, ACharacterWiderThanTheFieldOverflowsInsteadOfLosingTheStretch) {
    setFloat(TextFieldWidth, 3);
    setString(TextText, "ab\ncd");
    EXPECT_EQ(lineTexts(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_GE(log.count("getLinesArr measureText warning"), 1u);
    // A composed character is never split.
    setString(TextText, "e\xCC\x81x");  // e + combining acute, then x
    EXPECT_EQ(lineTexts(), (std::vector<std::string>{"e\xCC\x81", "x"}));
}

// TextType 1 fixes the text height at the font size. TextScrollV picks the line to show, with 0
// and 1 both giving the first. Centring applies only to a single line: (100 - 5) / 2 = 47.5.
TEST_F(TextLayoutTest, ASingleLineInputShowsTheLineScrollVChoosesAlignedLeft) {
    setInt(TextType, 1);
    setFloat(TextFieldWidth, 100);
    setFloat(TextFieldHeight, 40);
    setInt(TextAlign, 2);
    setString(TextText, "a\nbb\nc");
    EXPECT_EQ(node->getTextHeight(), 10);  // fontSize, whatever the text
    // ScrollV 9 is beyond the three lines and still shows the last one.
    for (int32_t scrollV : {0, 1, 2, 9}) {
        setInt(TextScrollV, scrollV);
        node->prepareDraw();
        ASSERT_EQ(node->drawRecords.size(), 1u) << scrollV;
        const char* shown = scrollV <= 1 ? "a" : scrollV == 2 ? "bb" : "c";
        EXPECT_EQ(node->drawRecords[0].element->text, shown) << scrollV;
        EXPECT_EQ(node->drawRecords[0].x, 0) << "more than one line aligns left";
    }
    setString(TextText, "a");
    node->prepareDraw();
    EXPECT_EQ(node->drawRecords[0].x, 48) << "one line centres, 47.5 rounded away from zero";
}

// Draw-record y is the line's middle. Bottom alignment at height 100 gives 100 - 5 = 95. At
// heights 10, 5 and -1 the field is no taller than the 10-high text, so y stays 5. Centring at 100
// gives (100 - 10) / 2 + 5 = 50.
TEST_F(TextLayoutTest, VerticalAlignmentOnlyBelowTheFieldHeight) {
    setString(TextText, "abc");
    setInt(TextVerticalAlign, 1);
    struct Case {
        float height;
        float y;
    } cases[] = {{100, 95}, {60, 55}, {10, 5}, {5, 5}, {-1, 5}};
    for (const Case& c : cases) {
        setFloat(TextFieldHeight, c.height);
        node->prepareDraw();
        ASSERT_EQ(node->drawRecords.size(), 1u);
        EXPECT_EQ(node->drawRecords[0].y, c.y) << c.height;
    }
    setInt(TextVerticalAlign, 2);
    setFloat(TextFieldHeight, 100);
    node->prepareDraw();
    EXPECT_EQ(node->drawRecords[0].y, 50);
}

// ScrollV counts from 1, so a value of 3 starts drawing at the third line.
TEST_F(TextLayoutTest, LinesBelowTheFieldAreNotDrawnAndScrollVStartsLower) {
    setInt(TextMultiline, 1);
    setFloat(TextFieldHeight, 25);
    setString(TextText, "1\n2\n3\n4");
    node->prepareDraw();
    ASSERT_EQ(node->drawRecords.size(), 3u);  // middles 5, 15 and 25; 35 is below the field
    setInt(TextScrollV, 3);
    node->prepareDraw();
    EXPECT_EQ(node->drawRecords[0].element->text, "3");
}

// The run takes size 10 at its first layout and keeps it after the default becomes 20. The width
// therefore stays 2 × 5 = 10.
TEST_F(TextLayoutTest, AFlowRunKeepsTheFirstSizeItMet) {
    node->runs.clear();
    TextFormat* run = addRun("ab");
    node->getLinesArr();
    EXPECT_EQ(run->size, 10);
    setFloat(TextFontSize, 20);
    node->getLinesArr();
    EXPECT_EQ(run->size, 10);
    EXPECT_EQ(node->defaultFormat.size, 20);
    EXPECT_EQ(node->textWidth, 10);
}

// "abcd" measures 4 × 5 = 20. Once "Fancy" maps to "Wide", the fake canvas measures it as 30.
TEST_F(TextLayoutTest, ACustomFontChangesWidths) {
    setString(TextText, "abcd");
    node->getLinesArr();
    EXPECT_EQ(node->textWidth, 20);
    NativeRender::setCustomFont("Fancy", "Wide");
    setString(TextFontFamily, "Fancy");
    node->getLinesArr();
    EXPECT_EQ(node->textWidth, 30);
    NativeRender::setCustomFont("Fancy", "Narrow");  // a later mapping replaces the path
    EXPECT_EQ(getFontPath("Fancy"), "Narrow");
}

TEST_F(TextLayoutTest, DrawRecordsUnderlinesAndDecorations) {
    node->runs.clear();
    addRun("ab");
    TextFormat* underlined = addRun("cd", 20);
    underlined->underline = 1;
    setInt(TextBackground, 1);
    setInt(TextBorder, 1);
    // The first run's size is set directly rather than being left for layout to fill in.
    node->runs.front().format->size = 10;
    node->prepareDraw();
    // One line 20 high: the 10-high run sits on the line's bottom.
    ASSERT_EQ(node->drawRecords.size(), 2u);
    EXPECT_EQ(node->drawRecords[0].x, 0);
    EXPECT_EQ(node->drawRecords[0].y, 15);
    EXPECT_EQ(node->drawRecords[1].x, 10);
    EXPECT_EQ(node->drawRecords[1].y, 10);
    ASSERT_TRUE(node->decorations);
    const auto& paths = node->decorations->paths;
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0]->kind, GraphicsPathFill);
    EXPECT_EQ(static_cast<FillPath&>(*paths[0]).colour, 0xFFFFFFFFu);
    EXPECT_EQ(paths[1]->kind, GraphicsPathStroke);
    EXPECT_EQ(static_cast<StrokePath&>(*paths[1]).thickness, 1);
    auto& underline = static_cast<StrokePath&>(*paths[2]);
    EXPECT_EQ(underline.thickness, 2);
    EXPECT_EQ(underline.colour, 0xFFFFFFFFu) << "a run without colour underlines in the node's";
    EXPECT_EQ(underline.commands, (std::vector<float>{1, 10, 20, 2, 30, 20}));
}

// "abc" is 15 × 10, and with neither border nor stroke the rectangle pads 2 on each side. A border
// adds 2 to width and height but does not move the origin. A stroke widens each side by twice its
// value: for 1.25 that is -2 - 2.5 = -4.5 and 19 + 5 = 24.
TEST_F(TextLayoutTest, TheTextRectangleGrowsByBorderAndStroke) {
    setString(TextText, "abc");
    struct Case {
        int32_t border;
        float stroke;
        float rect[4];
    } cases[] = {
        {0, 0, {-2, -2, 19, 14}},
        {1, 0, {-2, -2, 21, 16}},
        {0, 1, {-4, -4, 23, 18}},
        {0, 1.25f, {-4.5f, -4.5f, 24, 19}},
    };
    for (const Case& c : cases) {
        setInt(TextBorder, c.border);
        setFloat(TextStroke, c.stroke);
        node->prepareDraw();
        // All four components (x, y, width, height) are compared per case.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(node->textRect[i], c.rect[i]) << c.border << " " << c.stroke << " " << i;
    }
}

// canvas.measures counts measuring calls, so an unchanged count shows the queries reuse the last
// layout. Width 100 fits all 12 characters (60).
TEST_F(TextLayoutTest, AWidthChangeLaysOutAgainAndUnchangedTextIsNotMeasuredAgain) {
    setFloat(TextFieldWidth, 50);
    setString(TextText, "abcdefghijkl");
    EXPECT_EQ(lineTexts().size(), 2u);
    const int measures = canvas.measures;
    node->getLinesArr();
    node->getWidth();
    node->getTextHeight();
    EXPECT_EQ(canvas.measures, measures);
    node->setWidth(100);
    EXPECT_EQ(lineTexts().size(), 1u);
}

// At this size characters measure as nothing. Only the hard break splits the text, even in a field
// just 5 wide.
TEST_F(TextLayoutTest, FontSizesNearZeroMeasureNothing) {
    setFloat(TextFontSize, 1e-8f);
    setFloat(TextFieldWidth, 5);
    setString(TextText, "abc\nde");
    EXPECT_EQ(lineTexts(), (std::vector<std::string>{"abc", "de"}));
    EXPECT_EQ(node->textWidth, 0);
}

// With no current renderer, measuring returns 10 and cutting returns 1. Each call logs that the
// renderer is null.
TEST(TextMeasureTest, WithoutARendererMeasuringAnswersTenAndCuttingOne) {
    LogCapture log;
    ASSERT_EQ(RenderCommandBuilder::current(), nullptr);
    EXPECT_EQ(sys_measureTextWidth("abc", "Arial", false, false, 10), 10);
    EXPECT_EQ(sys_cutTextWithWidth("abc", "Arial", false, false, 1, 10), 1);
    EXPECT_TRUE(log.contains("sys_measureTextWidth: renderer is null"));
    EXPECT_TRUE(log.contains("sys_cutTextWithWidth: renderer is null"));
}

}  // namespace
}  // namespace velmo::test
