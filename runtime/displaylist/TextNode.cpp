/*
 * Keeps a text node's properties as raw 32-bit words, with floats stored bit-cast and read back by
 * propertyFloat. It applies script commands: setProperty decodes one property's payload and
 * setTextFlow a whole list of styled runs. Every accepted change marks texture and layout dirty,
 * so the next getLinesArr lays the text out again.
 */
#include "runtime/displaylist/TextNode.h"

#include <bit>
#include <cstring>

#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/NodeCommand.h"

namespace velmo {

namespace {

// Payload words are read with memcpy: the script's buffer gives no alignment guarantee beyond
// its words, and the tests hand in plain arrays.
uint32_t wordAt(const uint32_t* words, size_t index) {
    uint32_t word;
    memcpy(&word, words + index, 4);
    return word;
}

}  // namespace

// Shifts the word left 8 bits and sets the low byte to 0xFF, and a word above 0xFFFFFF also sets
// the top byte: 0x123456 becomes 0x123456FF. All ones, the script's left-out value, becomes 0.
uint32_t textColourFromWord(uint32_t word) {
    if (word == 0xFFFFFFFFu)
        return 0;
    uint32_t colour = (word << 8) | 0xFF;
    if (int32_t(word) > 0xFFFFFF)
        colour |= 0xFF000000u;
    return colour;
}

// Defaults: size 30, colour all ones, unbounded field width and height (-1), and one empty run.
TextNode::TextNode() : DisplayObject(NodeKindText) {
    memset(properties, 0, sizeof properties);
    properties[TextFontSize] = std::bit_cast<uint32_t>(30.0f);
    properties[TextColor] = 0xFFFFFFFF;
    properties[TextFieldWidth] = std::bit_cast<uint32_t>(-1.0f);
    properties[TextFieldHeight] = std::bit_cast<uint32_t>(-1.0f);
    properties[TextBackgroundColor] = 0xFFFFFF;
    runs.emplace_back();
}

TextNode::~TextNode() = default;

float TextNode::propertyFloat(int key) const { return std::bit_cast<float>(properties[key]); }

// Always stores the width and marks the node dirty; layout and texture are invalidated only when
// the field width really changes.
void TextNode::setWidth(float value) {
    width = value;
    markDirty(this, true);
    if (propertyFloat(TextFieldWidth) != value) {
        textureDirty = 1;
        layoutDirty = 1;
        properties[TextFieldWidth] = std::bit_cast<uint32_t>(value);
    }
}

void TextNode::setHeight(float value) {
    height = value;
    markDirty(this, true);
    if (propertyFloat(TextFieldHeight) != value) {
        textureDirty = 1;
        layoutDirty = 1;
        properties[TextFieldHeight] = std::bit_cast<uint32_t>(value);
    }
}

void TextNode::disposeTextData() {
    textureDirty = 1;
    layoutDirty = 1;
    texture.reset();
}

// Returns false only for a malformed payload; an out-of-range key is accepted and ignored. Font
// family and text take a string, and every other key needs at least one word.
bool TextNode::setProperty(int32_t key, const uint32_t* payload, uint32_t payloadWords) {
    if (key < 0 || key > TextFlow)
        return true;
    if (key == TextFlow)
        return setTextFlow(payload, payloadWords);
    std::string_view string;
    uint32_t used = 0;
    if (key == TextFontFamily || key == TextText) {
        if (!readCommandString(payload, payloadWords, string, used))
            return false;
    } else if (payloadWords < 1) {
        return false;
    }
    textureDirty = 1;
    layoutDirty = 1;
    switch (key) {
    case TextColor:
    case TextStrokeColor:
        properties[key] = textColourFromWord(wordAt(payload, 0));
        break;
    // The family is mapped through the custom-font table here, and getFontPath maps it again at
    // measure time.
    case TextFontFamily: {
        auto mapped = customFontMap().find(std::string(string));
        fontFamily = mapped != customFontMap().end() ? mapped->second : std::string(string);
        break;
    }
    // Setting the text replaces any styled runs with one run in the default format.
    case TextText:
        text = string;
        runs.clear();
        runs.push_back({text, nullptr});
        break;
    default:
        properties[key] = wordAt(payload, 0);
        break;
    }
    return true;
}

// The run list: a run count, then per run a style flag; a styled run (flag 1) has seven words
// (text colour, stroke colour, size, stroke, bold, italic, underline; -1 where the script left a
// value out) and a family string; every run ends with its text string. Values left out take the
// node's.
bool TextNode::setTextFlow(const uint32_t* payload, uint32_t payloadWords) {
    size_t at = 0;
    // True when at least `count` words remain after `at`.
    auto words = [&](size_t count) { return payloadWords - at >= count; };
    if (!words(1))
        return false;
    int32_t count = int32_t(wordAt(payload, at++));
    std::vector<TextRun> parsed;
    // A count of 0 or less parses no runs and leaves the node without text.
    for (int32_t i = 0; i < count; ++i) {
        TextRun run;
        if (!words(1))
            return false;
        int32_t styled = int32_t(wordAt(payload, at++));
        std::string_view string;
        uint32_t used = 0;
        if (styled == 1) {
            if (!words(7))
                return false;
            auto format = std::make_unique<TextFormat>();
            format->textColor = textColourFromWord(wordAt(payload, at));
            format->strokeColor = textColourFromWord(wordAt(payload, at + 1));
            format->size = std::bit_cast<float>(wordAt(payload, at + 2));
            format->stroke = std::bit_cast<float>(wordAt(payload, at + 3));
            format->bold = int32_t(wordAt(payload, at + 4));
            format->italic = int32_t(wordAt(payload, at + 5));
            format->underline = int32_t(wordAt(payload, at + 6));
            at += 7;
            // Size is left as given: a -1 stays, and getLinesArr substitutes the default size at
            // layout.
            if (format->stroke == -1)
                format->stroke = propertyFloat(TextStroke);
            if (format->bold == -1)
                format->bold = int32_t(properties[TextBold]);
            if (format->italic == -1)
                format->italic = int32_t(properties[TextItalic]);
            if (!readCommandString(payload + at, payloadWords - at, string, used))
                return false;
            at += used;
            // An empty family string takes the node's family as it is when the list is parsed.
            format->fontFamily = string.empty() ? fontFamily : std::string(string);
            run.format = std::move(format);
        }
        if (!readCommandString(payload + at, payloadWords - at, string, used))
            return false;
        at += used;
        run.text = string;
        parsed.push_back(std::move(run));
    }
    // Runs are replaced only after the whole list parsed, so a malformed list leaves the old runs
    // and dirty flags untouched.
    textureDirty = 1;
    layoutDirty = 1;
    runs = std::move(parsed);
    return true;
}

}  // namespace velmo
