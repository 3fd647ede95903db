/*
 * Converts UTF-8 text to an ASCII escape form one UTF-16 unit at a time, and parses that form
 * back. emojiText always produces a result. emojiImage rebuilds the units from the escapes and
 * gives none when a byte or an escape cannot be read.
 */
#include "sdk/core/EmojiText.h"

#include <cstdio>

#include "platform/foundation/Utf8.h"

namespace velmo::sdk {

namespace {

// The value of one hexadecimal digit in either case, -1 for any other character.
int hexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

}  // namespace

std::string EmojiText::emojiText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escape[8];
    for (char16_t unit : platform::utf16FromUtf8(text)) {
        // The backslash is doubled first, so a literal backslash never reads back as the start of
        // an escape.
        if (unit == '\\') {
            out += "\\\\";
        } else if (unit < 0x80) {
            out.push_back(char(unit));
        } else if (unit <= 0xFF) {
            snprintf(escape, sizeof escape, "\\%03o", unsigned(unit));
            out += escape;
        } else {
            snprintf(escape, sizeof escape, "\\u%04x", unsigned(unit));
            out += escape;
        }
    }
    return out;
}

std::optional<std::string> EmojiText::emojiImage(std::string_view text) {
    std::u16string units;
    units.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A raw byte outside ASCII never appears in emojiText's output, so it is refused.
        if (uint8_t(c) >= 0x80)
            return std::nullopt;
        if (c != '\\') {
            units.push_back(char16_t(c));
            continue;
        }
        std::string_view rest = text.substr(i + 1);
        if (!rest.empty() && rest[0] == '\\') {
            units.push_back(u'\\');
            i += 1;
        } else if (rest.size() >= 5 && rest[0] == 'u') {
            unsigned value = 0;
            for (size_t k = 1; k <= 4; ++k) {
                int d = hexDigit(rest[k]);
                if (d < 0)
                    return std::nullopt;
                value = value << 4 | unsigned(d);
            }
            units.push_back(char16_t(value));
            i += 5;
        } else if (rest.size() >= 3 && rest[0] >= '0' && rest[0] <= '3' && rest[1] >= '0' && rest[1] <= '7' &&
                   rest[2] >= '0' && rest[2] <= '7') {
            // The first octal digit is limited to 0 to 3, so the value is at most 0377, the range
            // emojiText writes this way.
            units.push_back(char16_t((rest[0] - '0') * 64 + (rest[1] - '0') * 8 + (rest[2] - '0')));
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    std::string out;
    if (!platform::appendUtf16AsUtf8(out, units.data(), units.size()))
        return std::nullopt;
    return out;
}

}  // namespace velmo::sdk
