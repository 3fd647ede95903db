#pragma once
// A text field (kind 2): the properties command 151 sets, one 32-bit word per key (floats keep
// their bits), the font family and text strings, and the text as runs, each with its own format
// (a text flow) or the node's default one. Layout turns them into lines; `layoutDirty` and
// `textureDirty` say when the lines and the cached texture must be made again.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/displaylist/CountedRef.h"
#include "runtime/displaylist/DisplayObject.h"
#include "runtime/displaylist/GraphicsNode.h"
#include "runtime/displaylist/NodeTexture.h"

namespace velmo {

// Keys of command 151, the index of each property word. 5, 6 and 20 hold layout results; 7, 10
// and 27 are strings or run lists kept outside the words; 14 is unused.
enum TextProperty : int32_t {
    TextFontSize = 0,
    TextLineSpacing = 1,
    TextColor = 2,
    TextFieldWidth = 3,
    TextFieldHeight = 4,
    TextFontFamily = 7,
    TextAlign = 8,
    TextVerticalAlign = 9,
    TextText = 10,
    TextBold = 11,
    TextItalic = 12,
    TextWordWrap = 13,
    TextMaxChars = 15,
    TextType = 16,
    TextStrokeColor = 17,
    TextStroke = 18,
    TextScrollV = 19,
    TextMultiline = 21,
    TextBorder = 22,
    TextBorderColor = 23,
    TextBackground = 24,
    TextBackgroundColor = 25,
    TextInputType = 26,
    TextFlow = 27,
};
constexpr int kTextPropertyWords = 28;

struct TextFormat {
    uint32_t textColor = 0xFFFFFFFF;  // RGBA
    uint32_t strokeColor = 0;
    float size = 30;
    float stroke = 0;
    int32_t bold = 0;
    int32_t italic = 0;
    int32_t underline = 0;
    std::string fontFamily = "Arial";
};

struct TextRun {
    std::string text;
    std::unique_ptr<TextFormat> format;  // null: the node's default format
};

// The bytes of one run that lie on one line, as measured.
struct TextElement {
    std::string text;
    const TextFormat* format = nullptr;  // the run's, or the node's default format
    float width = 0;
};

struct TextLine {
    float width = 0;   // the sum of its elements' widths
    float height = 0;  // the largest size among the formats that placed text on it
    std::vector<TextElement> elements;
};

// Where one element is drawn: x its left edge, y the middle of its glyph box, which sits on the
// bottom of its line. The element belongs to the node's lines, which outlive the records.
struct TextDrawRecord {
    float x = 0;
    float y = 0;
    const TextElement* element = nullptr;
};

// An underline to draw: x, y, width and colour (RGBA), one after another in a list of words.
constexpr size_t kUnderlineWords = 4;

// A script colour word as RGBA: 0xRRGGBB becomes 0xRRGGBBFF; -1 (none) becomes 0; a word with
// bits above 0xFFFFFF gets an opaque top byte.
uint32_t textColourFromWord(uint32_t word);

class TextNode : public DisplayObject {
public:
    TextNode();
    ~TextNode() override;

    // The field size: a change also asks for a new layout and texture.
    void setWidth(float value) override;
    void setHeight(float value) override;

    // Stores one property of command 151 from its payload words (any alignment, bounded by
    // `payloadWords`). Keys outside 0 to 27 are ignored. False, with nothing changed, when the
    // payload is shorter than the key needs or a string has no NUL inside it.
    bool setProperty(int32_t key, const uint32_t* payload, uint32_t payloadWords);
    // Drops the cached texture; the lines and the texture are made again.
    void disposeTextData();

    float propertyFloat(int key) const;
    int32_t propertyInt(int key) const { return int32_t(properties[key]); }

    // ---- Layout (TextLayout.cpp) ---------------------------------------------------------------
    // Lays the runs out into lines when a property changed since the last layout.
    void getLinesArr();
    // (0, 0), the field size, or the text's where the field's is automatic.
    void getContentBounds(Rect& rect) override;
    // The field size when set, else the content's.
    float getWidth() override;
    float getHeight() override;
    float getTextHeight();
    int32_t getFirstVisibleLine();
    float getVerticalAlignFactor();
    float getHorizontalAlignFactor();
    // Draw records of the visible lines; underlines appended to `underlines`.
    void buildDrawRecords(std::vector<int32_t>& underlines);
    void updateDecorations(const std::vector<int32_t>& underlines);
    // Left, top, right and bottom of the text texture in node coordinates.
    void getTextRect(float (&rect)[4]);
    // Draw records, decorations and textRect for the next painting.
    void prepareDraw();
    // Break opportunities of a run's text: byte offsets, ascending, from 0 to its length.
    static void findWordBreaks(std::string_view text, std::vector<uint64_t>& breaks);

    std::vector<TextLine> lines;
    std::vector<TextDrawRecord> drawRecords;
    float textWidth = 0;      // the widest line
    float lineHeightSum = 0;  // the heights of the closed lines
    int32_t lineCount = 0;

    float textRect[4] = {};  // left, top, right, bottom of the text texture in node coordinates
    uint8_t isTyping = 0;
    CountedRef<NodeTexture> texture;
    int32_t textureDirty = -1;
    uint8_t textReady = 0;  // the last rasterisation filled the texture
    uint32_t properties[kTextPropertyWords];
    int32_t layoutDirty = 0;
    std::string fontFamily = "Arial";
    std::string text;
    TextFormat defaultFormat;
    std::unique_ptr<GraphicsNode> decorations;  // background, border and underlines, when needed
    std::vector<TextRun> runs;

private:
    void refreshDefaultFormat();
    bool setTextFlow(const uint32_t* payload, uint32_t payloadWords);
};

}  // namespace velmo
