#include "sdk/core/EmojiDeletion.h"

namespace velmo::sdk {
namespace {

bool isHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point at `at` and its length in units (a lone surrogate counts as itself, one unit).
char32_t codePointAt(std::u16string_view text, size_t at, size_t& units) {
    char16_t first = text[at];
    if (isHigh(first) && at + 1 < text.size() && isLow(text[at + 1])) {
        units = 2;
        return 0x10000 + ((char32_t(first) - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00);
    }
    units = 1;
    return first;
}

bool isBase(char32_t c) {
    return (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F300 && c <= 0x1F77F) || (c >= 0x1F900 && c <= 0x1F9FF);
}
bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool isSkinTone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }

// The units of one code point at `at` that passes `test`, 0 when none does.
size_t one(std::u16string_view text, size_t at, bool (*test)(char32_t)) {
    if (at >= text.size())
        return 0;
    size_t units = 0;
    return test(codePointAt(text, at, units)) ? units : 0;
}

size_t flag(std::u16string_view text, size_t at) {
    size_t first = one(text, at, isRegionalIndicator);
    size_t second = first ? one(text, at + first, isRegionalIndicator) : 0;
    return second ? first + second : 0;
}

size_t baseWithSkinTone(std::u16string_view text, size_t at) {
    size_t base = one(text, at, isBase);
    size_t tone = base ? one(text, at + base, isSkinTone) : 0;
    return tone ? base + tone : 0;
}

size_t baseWithPresentation(std::u16string_view text, size_t at) {
    size_t base = one(text, at, isBase);
    return base && at + base < text.size() && text[at + base] == 0xFE0F ? base + 1 : 0;
}

size_t base(std::u16string_view text, size_t at) { return one(text, at, isBase); }

}  // namespace

const EmojiDeletion::Alternative EmojiDeletion::kAlternatives[4] = {
    {"flag", flag},
    {"base and skin tone", baseWithSkinTone},
    {"base and U+FE0F", baseWithPresentation},
    {"base", base},
};

size_t EmojiDeletion::unitsBefore(std::u16string_view text, size_t caret) {
    if (caret == 0 || caret > text.size())
        return 0;
    // The emoji in text order, as a search for every match from the start finds them; a
    // position where none matches moves on by a code point.
    size_t at = 0;
    while (at < caret) {
        size_t matched = 0;
        for (const Alternative& alternative : kAlternatives) {
            if ((matched = alternative.match(text, at)) > 0)
                break;
        }
        if (matched > 0) {
            if (at + matched == caret)
                return matched;
            at += matched;
        } else {
            size_t units = 0;
            codePointAt(text, at, units);
            at += units;
        }
    }
    // No emoji ends at the caret: the code point before it, whole.
    return caret >= 2 && isLow(text[caret - 1]) && isHigh(text[caret - 2]) ? 2 : 1;
}

}  // namespace velmo::sdk
