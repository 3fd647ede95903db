#include "platform/text/ComposedCharacters.h"

#include <unicode/ubrk.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdint>

namespace velmo::platform {

ComposedCharacters::ComposedCharacters(std::u16string_view units) : text(units) {
    // ICU's offsets are 32-bit; no text that long is ever cut.
    if (text.empty() || text.size() > size_t(INT32_MAX))
        return;
    UErrorCode status = U_ZERO_ERROR;
    breaks = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), &status);
    if (U_FAILURE(status)) {
        if (breaks)
            ubrk_close(breaks);
        breaks = nullptr;
    }
}

ComposedCharacters::~ComposedCharacters() {
    if (breaks)
        ubrk_close(breaks);
}

ComposedCharacters::Range ComposedCharacters::rangeAt(size_t index) const {
    if (index >= text.size())
        return {text.size(), text.size()};
    if (!breaks) {
        // One code point: a surrogate pair stays whole.
        size_t start = index;
        if (start > 0 && U16_IS_TRAIL(text[start]) && U16_IS_LEAD(text[start - 1]))
            --start;
        size_t end = start + 1;
        if (end < text.size() && U16_IS_LEAD(text[start]) && U16_IS_TRAIL(text[end]))
            ++end;
        return {start, end};
    }
    // ICU moves an offset inside a surrogate pair to the pair's start before it looks for the
    // boundary before it, which would then be the one before the pair.
    if (index > 0 && U16_IS_TRAIL(text[index]) && U16_IS_LEAD(text[index - 1]))
        --index;
    int32_t at = int32_t(index);
    int32_t start = ubrk_isBoundary(breaks, at) ? at : ubrk_preceding(breaks, at);
    int32_t end = ubrk_following(breaks, at);
    if (start == UBRK_DONE)
        start = 0;
    if (end == UBRK_DONE)
        end = int32_t(text.size());
    return {size_t(start), size_t(end)};
}

bool utf8ToUtf16(std::string_view utf8, std::u16string& out) {
    out.clear();
    if (utf8.empty())
        return true;
    if (utf8.size() > size_t(INT32_MAX))
        return false;
    // At most one UTF-16 unit per UTF-8 byte.
    out.resize(utf8.size());
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &length, utf8.data(),
                  int32_t(utf8.size()), &status);
    if (U_FAILURE(status)) {
        out.clear();
        return false;
    }
    out.resize(size_t(length));
    return true;
}

}  // namespace velmo::platform
