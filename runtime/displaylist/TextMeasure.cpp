/*
 * Routes text measuring and cutting to the current renderer's text canvas, setting font path, size
 * and style before every call. Font families are mapped through the custom-font table, and
 * measureTextWithFormat turns a TextFormat into those arguments. firstComposedCharacterLength
 * finds where the first composed character ends in UTF-16 and turns that end back into a UTF-8
 * byte count.
 */
#include "runtime/displaylist/TextMeasure.h"

#include "platform/text/ComposedCharacters.h"
#include "runtime/core/Logger.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/RenderCommandBuilder.h"
#include "runtime/displaylist/TextCanvas.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo {

namespace {

TextCanvas* measuringCanvas() {
    RenderCommandBuilder* renderer = RenderCommandBuilder::current();
    return renderer ? renderer->getCanvasContext() : nullptr;
}

}  // namespace

std::string getFontPath(const std::string& family) {
    auto found = customFontMap().find(family);
    return found != customFontMap().end() ? found->second : family;
}

float sys_measureTextWidth(const std::string& text, const std::string& fontPath, bool bold,
                           bool italic, float size) {
    TextCanvas* canvas = measuringCanvas();
    if (!canvas) {
        VELMO_LOGE("sys_measureTextWidth: renderer is null");
        return 10;
    }
    // Font state is set on every call because the same canvas also paints and serves other
    // measurements.
    canvas->setFontPath(fontPath);
    canvas->setFontInfo(size, bold, italic);
    return canvas->getTextWidth(text);
}

int32_t sys_cutTextWithWidth(const std::string& text, const std::string& fontPath, bool bold,
                             bool italic, float width, float size) {
    TextCanvas* canvas = measuringCanvas();
    if (!canvas) {
        VELMO_LOGE("sys_cutTextWithWidth: renderer is null");
        return 1;
    }
    canvas->setFontPath(fontPath);
    canvas->setFontInfo(size, bold, italic);
    return canvas->cutTextWithWidth(text, width);
}

float measureTextWithFormat(const std::string& text, const TextFormat& format) {
    return sys_measureTextWidth(text, getFontPath(format.fontFamily), format.bold == 1,
                                format.italic == 1, format.size);
}

size_t firstComposedCharacterLength(const std::string& text) {
    if (text.empty())
        return 0;
    std::u16string units;
    // Text that fails to convert counts its first byte alone.
    if (!platform::utf8ToUtf16(text, units) || units.empty())
        return 1;
    size_t end = platform::ComposedCharacters(units).rangeAt(0).end;
    // Back to UTF-8 bytes: one to three bytes per unit, four per surrogate pair.
    size_t bytes = 0;
    // Example: "e" followed by a combining acute accent is two units ending at 2, giving 1 + 2 = 3
    // bytes.
    for (size_t i = 0; i < end && i < units.size(); ++i) {
        char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            bytes += 4;
            ++i;
        } else {
            bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
    }
    // Keeps the count within the text's length.
    return std::min(bytes, text.size());
}

}  // namespace velmo
