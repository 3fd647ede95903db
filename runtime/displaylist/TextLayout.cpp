// Text layout of a text node: runs into lines of measured elements, heights, scrolling and
// alignment, draw records, decorations (background, border, underlines) and the rectangle the
// text's texture covers. Layout is lazy: it runs again only after a property changed.

#include <algorithm>
#include <cmath>

#include "runtime/core/Logger.h"
#include "runtime/displaylist/TextMeasure.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo {

namespace {

// ASCII letters, digits and underscore only; every byte of a multi-byte UTF-8 character counts as
// a non-word byte.
bool isWordByte(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Space plus the control bytes from tab through carriage return (tab, newline, vertical tab, form
// feed, carriage return).
bool isSpaceByte(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Closing punctuation that stays with the word before it: ASCII ) } . , ! ? ] : and, byte by
// byte, the UTF-8 forms of 。，！、》…）”】 (lead bytes E2, E3, EF among them, which keeps most
// CJK symbols, kana and full-width forms on the line of what precedes them).
bool isClosingByte(uint8_t c) {
    switch (c) {
    case ')': case '}': case '.': case ',': case '!': case '?': case ']': case ':':
    case 0xE2: case 0xE3: case 0xEF: case 0x80: case 0x81: case 0x82: case 0x89:
    case 0x8B: case 0x8C: case 0x91: case 0x9D: case 0xA6: case 0xBC:
        return true;
    default:
        return false;
    }
}

// Only CR and LF end a segment; getLinesArr consumes a CR LF or LF CR pair as one break.
bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// Rounded to the nearest integer, halves away from zero.
float roundHalfAway(float v) { return std::round(v); }

}  // namespace

// Appends the byte offsets where a line may end: 0, every change between word and non-word bytes,
// before and after every whitespace byte, and the text's end. No offset is placed before a closing
// byte, so it stays with what precedes it. Because it appends, the caller clears the list between
// texts. Example: "ab cd" gives 0, 2, 3, 5.
void TextNode::findWordBreaks(std::string_view text, std::vector<uint64_t>& breaks) {
    const size_t n = text.size();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    breaks.push_back(0);
    auto add = [&](uint64_t offset) {
        // Keeps the list strictly ascending, which the binary search in getLinesArr relies on; a
        // duplicate, such as the offset after a space that is also a word boundary, is dropped.
        if (offset > breaks.back())
            breaks.push_back(offset);
    };
    for (size_t p = 0; p < n; ++p) {
        // A closing byte never gets a break before it, so "word." cannot split before the dot.
        if (p > 0 && !isClosingByte(bytes[p])) {
            bool boundary = isWordByte(bytes[p - 1]) != isWordByte(bytes[p]);
            if (boundary || isSpaceByte(bytes[p]))
                add(p);
        }
        if (isSpaceByte(bytes[p]))
            add(p + 1);
    }
    add(n);
}

// Rebuilds the format used by runs without their own from the node's properties. Underline is
// always off here, and an empty fontFamily keeps whatever family the default already had.
void TextNode::refreshDefaultFormat() {
    defaultFormat.textColor = properties[TextColor];
    defaultFormat.strokeColor = properties[TextStrokeColor];
    defaultFormat.size = propertyFloat(TextFontSize);
    defaultFormat.stroke = propertyFloat(TextStroke);
    defaultFormat.bold = propertyInt(TextBold);
    defaultFormat.italic = propertyInt(TextItalic);
    defaultFormat.underline = 0;
    if (!fontFamily.empty())
        defaultFormat.fontFamily = fontFamily;
}

// Splits the runs into lines of measured elements. It breaks at CR/LF and, when text overflows
// fieldWidth, at word breaks or character cuts. A fieldWidth of -1 means no wrapping, and 0 means
// no lines. It fills lines, lineCount, textWidth (the widest line) and lineHeightSum, and does
// nothing unless layoutDirty is set.
void TextNode::getLinesArr() {
    if (layoutDirty == 0)
        return;
    layoutDirty = 0;
    // Draw records point into the lines' elements, so they must go with them.
    drawRecords.clear();
    lines.clear();
    refreshDefaultFormat();
    textWidth = 0;
    lineHeightSum = 0;
    const float fieldWidth = propertyFloat(TextFieldWidth);
    if (fieldWidth == 0) {
        lineCount = 0;
        return;
    }
    const bool wordWrap = propertyInt(TextWordWrap) >= 1;
    // The number of lines needed so far; a new line opens only when this exceeds lines.size().
    size_t wanted = 1;
    TextLine* line = nullptr;
    float lineWidth = 0, lineHeight = 0;
    // Records the current line's size and adds it to the totals; the last line can be closed twice
    // (see the end).
    auto closeLine = [&] {
        line->width = lineWidth;
        line->height = lineHeight;
        textWidth = std::max(textWidth, lineWidth);
        lineHeightSum += lineHeight;
    };
    std::vector<uint64_t> breaks;
    for (TextRun& run : runs) {
        const std::string& text = run.text;
        if (text.empty())
            continue;
        if (wordWrap)
            findWordBreaks(text, breaks);
        // Taken by reference: elements keep a pointer to this format, and the size fix below
        // writes into the run's format or the default.
        TextFormat& format = run.format ? *run.format : defaultFormat;
        // A size of -1 in a run's format means the node's size.
        if (format.size == -1)
            format.size = defaultFormat.size;
        // `remaining` counts the run's bytes not yet laid out; place adds back the unplaced part
        // of a segment, so the loop comes round again for it.
        size_t position = 0, remaining = text.size();
        while (remaining > 0) {
            size_t segmentEnd = position;
            while (segmentEnd < text.size() && !isLineBreak(text[segmentEnd]))
                ++segmentEnd;
            const size_t segmentLength = segmentEnd - position;
            std::string segment = text.substr(position, segmentLength);
            remaining -= segmentLength;
            // A line opens only after the previous one was closed and `wanted` raised, so a run
            // ending without a break lets the next run continue on the same line.
            if (wanted > lines.size()) {
                lines.emplace_back();
                line = &lines.back();
                lineWidth = lineHeight = 0;
            }
            // A line is as high as the largest font size on it, not a measured ascent.
            lineHeight = std::max(lineHeight, format.size);
            const float segmentWidth = measureTextWithFormat(segment, format);
            size_t consumed = 0;
            auto place = [&](size_t bytes, float width) {
                line->elements.push_back({segment.substr(0, bytes), &format, width});
                lineWidth += width;
                consumed = bytes;
                remaining += segmentLength - bytes;
            };
            // Example: fieldWidth 100, lineWidth 60: a segment 30 wide gives 90 ≤ 100 and goes on
            // whole; one 50 wide must be split.
            if (fieldWidth == -1 || lineWidth + segmentWidth <= fieldWidth) {
                place(segmentLength, segmentWidth);
            } else {
                // The width left on the current line.
                const float space = fieldWidth - lineWidth;
                bool placed = false;
                if (wordWrap) {
                    // Offsets strictly inside the segment, ascending; a longer prefix is never
                    // narrower, so a binary search finds the longest that fits.
                    auto first = std::upper_bound(breaks.begin(), breaks.end(), uint64_t(position));
                    auto last = std::lower_bound(first, breaks.end(), uint64_t(position + segmentLength));
                    size_t bestBytes = 0;
                    float bestWidth = 0;
                    while (first < last) {
                        auto mid = first + (last - first) / 2;
                        size_t bytes = size_t(*mid - position);
                        float width = measureTextWithFormat(segment.substr(0, bytes), format);
                        if (width <= space) {
                            bestBytes = bytes;
                            bestWidth = width;
                            first = mid + 1;
                        } else {
                            last = mid;
                        }
                    }
                    // upper_bound excludes offset 0 of the segment, so bestBytes 0 means no break
                    // point fits and the character cut is tried instead.
                    if (bestBytes > 0) {
                        place(bestBytes, bestWidth);
                        placed = true;
                    }
                }
                if (!placed) {
                    // Asks the canvas how many leading bytes, ending on a whole character, fit the
                    // space left.
                    int32_t cut = sys_cutTextWithWidth(segment, getFontPath(format.fontFamily),
                                                       format.bold == 1, format.italic == 1,
                                                       space, format.size);
                    if (cut >= 1) {
                        size_t bytes = std::min(size_t(cut), segmentLength);
                        place(bytes, measureTextWithFormat(segment.substr(0, bytes), format));
                    } else if (cut == 0 && lineWidth > 0) {
                        remaining += segmentLength;  // the segment starts the next line
                    } else {
                        // Nothing fits an empty line, or the cut saw the whole segment fit a
                        // width it was just measured wider than. Browsers let such text
                        // overflow; dropping it would lose the rest of the stretch.
                        VELMO_LOGW("%s measureText warning", "getLinesArr");
                        // A negative cut means the canvas sees the whole segment fitting, so it
                        // goes on whole; otherwise one composed character is placed, so the loop
                        // always advances.
                        if (cut < 0) {
                            place(segmentLength, segmentWidth);
                        } else {
                            size_t bytes = firstComposedCharacterLength(segment);
                            place(bytes, measureTextWithFormat(segment.substr(0, bytes), format));
                        }
                    }
                }
            }
            // Any bytes left in the run, whether the unplaced rest of a segment or a line break
            // and what follows it, end this line.
            if (remaining > 0) {
                closeLine();
                ++wanted;
            }
            const size_t at = position + consumed;
            // A line break right after what was placed is consumed. CR LF and LF CR count as one
            // break, while CR CR or LF LF count as two, giving an empty line between.
            if (at < text.size() && isLineBreak(text[at])) {
                const size_t before = remaining;
                ++consumed;
                --remaining;
                // `before >= 2` checks that remaining still counted the second byte before it is
                // taken.
                if (before >= 2 && at + 1 < text.size() && isLineBreak(text[at + 1]) &&
                    text[at + 1] != text[at]) {
                    ++consumed;
                    --remaining;
                }
            }
            position += consumed;
        }
        // Offsets are relative to one run's text, so they are emptied before the next run adds its
        // own.
        breaks.clear();
    }
    // The last line is closed once more: text ending in a line break counts its last line's
    // height twice, which is the height a browser gives the empty line after the break.
    if (line)
        closeLine();
    lineCount = int32_t(lines.size());
}

// Lays out if needed, then uses the field's width and height where set (not -1) and the laid-out
// text's otherwise; the origin is always 0, 0.
void TextNode::getContentBounds(Rect& rect) {
    getLinesArr();
    const float w = propertyFloat(TextFieldWidth), h = propertyFloat(TextFieldHeight);
    rect = {0, 0, w != -1 ? w : textWidth, h != -1 ? h : getTextHeight()};
}

// A set field width is answered without layout; otherwise measuredBounds is refilled on the way.
float TextNode::getWidth() {
    const float w = propertyFloat(TextFieldWidth);
    if (w != -1)
        return w;
    measuredBounds = Rect();
    getContentBounds(measuredBounds);
    return measuredBounds.width;
}

float TextNode::getHeight() {
    const float h = propertyFloat(TextFieldHeight);
    if (h != -1)
        return h;
    measuredBounds = Rect();
    getContentBounds(measuredBounds);
    return measuredBounds.height;
}

// A single-line input field (type 1, not multiline) is exactly its font size high, without layout.
// Otherwise the height is the line heights plus the spacing between lines: 3 lines of 20 with
// spacing 4 give 60 + 4 × 2 = 68.
float TextNode::getTextHeight() {
    if (propertyInt(TextType) == 1 && propertyInt(TextMultiline) == 0)
        return propertyFloat(TextFontSize);
    getLinesArr();
    if (lineCount == 0)
        return 0;
    return lineHeightSum + float(propertyInt(TextLineSpacing) * (lineCount - 1));
}

int32_t TextNode::getFirstVisibleLine() {
    const float h = propertyFloat(TextFieldHeight);
    if (h == -1)
        return 0;
    int32_t first = std::max(propertyInt(TextScrollV) - 1, 0);
    if (propertyInt(TextMultiline) == 1) {
        first = getTextHeight() > h ? std::min(first, lineCount - 1) : 0;
    } else if (lineCount >= 1) {
        first = std::min(first, lineCount - 1);
    }
    return std::max(first, 0);
}

// The share of the spare height placed above the text: align 1 gives the bottom (1), align 2 the
// middle (0.5), anything else the top. It is 0 when the height is unbounded or the text does not
// fit.
float TextNode::getVerticalAlignFactor() {
    const float h = propertyFloat(TextFieldHeight);
    if (h == -1 || !(getTextHeight() < h))
        return 0;
    switch (propertyInt(TextVerticalAlign)) {
    case 1: return 1.0f;
    case 2: return 0.5f;
    default: return 0;
    }
}

// The share of each line's spare width placed to its left: align 1 gives right, align 2 centre,
// anything else left. A single-line input field holding more than one line is left-aligned.
float TextNode::getHorizontalAlignFactor() {
    if (propertyInt(TextType) == 1 && propertyInt(TextMultiline) == 0 && lineCount > 1)
        return 0;
    switch (propertyInt(TextAlign)) {
    case 1: return 1.0f;
    case 2: return 0.5f;
    default: return 0;
    }
}

// Places the visible lines' elements, starting at the vertical-align offset and stepping by line
// height plus spacing. It stops after the first line for a single-line input, and at the first
// later line whose middle is below the field height. Each underline appends four words: x, the
// line's bottom, width and colour.
void TextNode::buildDrawRecords(std::vector<int32_t>& underlines) {
    getLinesArr();
    drawRecords.clear();
    const float fieldWidth = propertyFloat(TextFieldWidth);
    const float fieldHeight = propertyFloat(TextFieldHeight);
    const float W = fieldWidth != -1 ? fieldWidth : textWidth;
    const float th = getTextHeight();
    const int32_t first = getFirstVisibleLine();
    const bool singleLineInput = propertyInt(TextType) == 1 && propertyInt(TextMultiline) == 0;
    float y = 0;
    if (fieldHeight != -1 && fieldHeight > th)
        y = (fieldHeight - th) * getVerticalAlignFactor();
    const float hf = getHorizontalAlignFactor();
    const float fontSize = propertyFloat(TextFontSize);
    const int32_t spacing = propertyInt(TextLineSpacing);
    for (int32_t i = first; i < lineCount; ++i) {
        const TextLine& line = lines[size_t(i)];
        const float lh = line.height;
        const float mid = y + lh * 0.5f;
        if (i != first && (singleLineInput || (fieldHeight != -1 && mid > fieldHeight)))
            break;
        if (!line.elements.empty()) {
            // Example: W 200, line width 150, centre factor 0.5 give x = 25.
            float x = roundHalfAway(hf * (W - line.width));
            for (const TextElement& element : line.elements) {
                // A size of 0 or less falls back to the node's font size.
                const float size = element.format->size > 0 ? element.format->size : fontSize;
                drawRecords.push_back({x, mid + (lh - size) * 0.5f, &element});
                if (element.format->underline == 1) {
                    // A text colour of 0 on the element's format means the default's colour.
                    uint32_t colour = element.format->textColor ? element.format->textColor
                                                                : defaultFormat.textColor;
                    underlines.insert(underlines.end(),
                                      {saturatingInt(x), saturatingInt(mid + lh * 0.5f),
                                       saturatingInt(element.width), int32_t(colour)});
                }
                x += element.width;
            }
        }
        y = mid + lh * 0.5f + float(spacing);
    }
}

// Rebuilds the decoration node: a background fill and a 1-wide border over the node's width and
// height, then the underlines. The node is created only when something is needed and is afterwards
// kept, emptied, when nothing is.
void TextNode::updateDecorations(const std::vector<int32_t>& underlines) {
    if (decorations) {
        decorations->paths.clear();
        decorations->currentFill = nullptr;
        decorations->currentStroke = nullptr;
    }
    const bool background = propertyInt(TextBackground) == 1;
    const bool border = propertyInt(TextBorder) == 1;
    if (underlines.empty() && !background && !border)
        return;
    if (!decorations) {
        decorations = std::make_unique<GraphicsNode>();
        decorations->ownerId = id;
    }
    auto& paths = decorations->paths;
    if (background) {
        auto fill = std::make_unique<FillPath>(textColourFromWord(properties[TextBackgroundColor]));
        fill->rectangle(0, 0, getWidth(), getHeight());
        paths.push_back(std::move(fill));
    }
    if (border) {
        auto line = std::make_unique<StrokePath>(1, textColourFromWord(properties[TextBorderColor]));
        line->rectangle(0, 0, getWidth() - 1, getHeight() - 1);
        paths.push_back(std::move(line));
    }
    StrokePath* current = nullptr;
    // Only whole groups of kUnderlineWords words are read; a partial group at the end is ignored.
    for (size_t at = 0; at + kUnderlineWords <= underlines.size(); at += kUnderlineWords) {
        const int32_t x = underlines[at], y = underlines[at + 1], w = underlines[at + 2];
        const uint32_t colour = uint32_t(underlines[at + 3]);
        // A new 2-wide stroke path starts only when the colour changes, so consecutive underlines
        // of one colour share a path.
        if (!current || current->colour != colour) {
            paths.push_back(std::make_unique<StrokePath>(2, colour));
            current = static_cast<StrokePath*>(paths.back().get());
        }
        current->moveTo(float(x), float(y));
        current->lineTo(float(x + w), float(y));
    }
    float rect[4];
    getTextRect(rect);
    decorations->bounds = {rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]};
}

// The rectangle the text texture covers, grown for border and stroke. Example: content 100 × 20,
// no border, stroke 1: s is 2, the size becomes 104 × 24, grow is 4, and rect is {-4, -4, 108,
// 28}.
void TextNode::getTextRect(float (&rect)[4]) {
    measuredBounds = Rect();
    getContentBounds(measuredBounds);
    Rect b = measuredBounds;
    if (propertyInt(TextBorder) == 1) {
        b.width += 2;
        b.height += 2;
    }
    const float s = propertyFloat(TextStroke) * 2;
    if (s > 0) {
        b.width += 2 * s;
        b.height += 2 * s;
    }
    const float grow = (s > 0 ? s : 0) + 2;
    rect[0] = b.x - grow;
    rect[1] = b.y - grow;
    rect[2] = std::ceil(b.width) + 4;
    rect[3] = std::ceil(b.height) + 4;
}

// Refreshes draw records, decorations and textRect before painting. An input field being typed in
// gets no text records but still rebuilds its decorations, without underlines. A non-input node
// with field width 0 keeps everything as it was.
void TextNode::prepareDraw() {
    std::vector<int32_t> underlines;
    if (propertyInt(TextType) == 1 && isTyping) {
        drawRecords.clear();
        updateDecorations(underlines);
        return;
    }
    if (propertyInt(TextType) != 1 && propertyFloat(TextFieldWidth) == 0)
        return;
    buildDrawRecords(underlines);
    updateDecorations(underlines);
    float r[4];
    getTextRect(r);
    textRect[0] = r[0];
    textRect[1] = r[1];
    textRect[2] = std::ceil(r[2]);
    textRect[3] = std::ceil(r[3]);
}

}  // namespace velmo
