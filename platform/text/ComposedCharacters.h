#pragma once
// Composed character sequences of UTF-16 text, as NSString's rangeOfComposedCharacterSequence-
// AtIndex: gives them: what a reader sees as one character, so that cutting text at a width or a
// length never splits one. A sequence is an extended grapheme cluster (Unicode UAX #29, ICU's
// character break rules): a base character with its combining marks, a surrogate pair, an emoji
// with its skin-tone modifier or its joiner-linked parts, a flag's two regional indicators, a
// Hangul syllable's jamo, CR LF. Lone surrogates are sequences of their own.
//
// One object keeps ICU's break iterator over one text, so that a search asking many times (the
// canvas's cut of text at a width) opens ICU's rules once. Any thread, one object per thread.

#include <cstddef>
#include <string>
#include <string_view>

struct UBreakIterator;

namespace velmo::platform {

class ComposedCharacters {
public:
    // The text is not copied: it must outlive the object.
    explicit ComposedCharacters(std::u16string_view text);
    ~ComposedCharacters();
    ComposedCharacters(const ComposedCharacters&) = delete;
    ComposedCharacters& operator=(const ComposedCharacters&) = delete;

    // Units [start, end) of the sequence that holds unit `index`; an index at or past the end
    // gives the empty range {length, length}. Without ICU's rules (its data failed to load) a
    // sequence is one code point.
    struct Range {
        size_t start = 0;
        size_t end = 0;
    };
    Range rangeAt(size_t index) const;

private:
    std::u16string_view text;
    UBreakIterator* breaks = nullptr;
};

// UTF-8 as UTF-16, as an NSString made from UTF-8 bytes holds it; false, with `out` empty, for
// bytes that are not well-formed UTF-8 (such a string is never made).
bool utf8ToUtf16(std::string_view utf8, std::u16string& out);

}  // namespace velmo::platform
