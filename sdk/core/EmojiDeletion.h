#pragma once
// What the comment bar's emoji delete key removes before the caret, over UTF-16 as the text view
// counts: the text is scanned from its start for emoji, trying at each position these
// alternatives in order (the first that matches wins and the scan goes on after it):
//   1. a flag: two regional indicators (U+1F1E6 to U+1F1FF);
//   2. a base emoji followed by a skin-tone modifier (U+1F3FB to U+1F3FF);
//   3. a base emoji followed by the presentation selector U+FE0F;
//   4. a base emoji alone;
// a base emoji being a character of U+2600 to U+27BF, U+1F300 to U+1F77F or U+1F900 to U+1F9FF.
// The first emoji found that ends at the caret is removed whole. Without one, the code point
// before the caret goes whole: a character beyond the Basic Multilingual Plane (U+1FA90, U+20000)
// never loses half of its surrogate pair. A sequence joined by U+200D goes one part at a time.
// Pure; any thread.

#include <cstddef>
#include <string_view>

namespace velmo::sdk {

struct EmojiDeletion {
    // One alternative: the UTF-16 units it matches at `at`, 0 when it does not match there.
    struct Alternative {
        const char* name;
        size_t (*match)(std::u16string_view text, size_t at);
    };
    // The alternatives in the order they are tried.
    static const Alternative kAlternatives[4];

    // The UTF-16 units a delete with the caret at `caret` removes: 0 at the start (or past the
    // text's end, which no caret reaches).
    static size_t unitsBefore(std::u16string_view text, size_t caret);
};

}  // namespace velmo::sdk
