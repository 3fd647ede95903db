// The delete key's rule over UTF-16: each emoji kind goes whole, anything else one code point,
// with the caret where the text view has it.

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Utf8.h"
#include "sdk/core/EmojiDeletion.h"

namespace velmo::test {
namespace {

using sdk::EmojiDeletion;

TEST(EmojiDeletionTest, TheKeyRemovesTheWholeEmojiOrOneCodePointBeforeTheCaret) {
    struct Case {
        const char* what;
        const char* text;  // UTF-8; the caret at its end unless `caret` says otherwise
        size_t expected;
        long caret = -1;
    };
    const Case table[] = {
        {"a flag (two regional indicators)", "ab🇨🇳", 4},
        {"the second of two flags", "🇨🇳🇺🇸", 4},
        {"a third regional indicator alone is one code point", "🇨🇳🇺", 2},
        {"thumbs up with a skin tone", "x👍🏽", 4},
        {"a heart with the presentation selector", "I ❤️", 2},
        {"a heart alone (base in U+2600..U+27BF)", "☀", 1},
        {"a base emoji in U+1F300..U+1F77F", "好😠", 2},
        {"a base emoji in U+1F900..U+1F9FF", "🤔", 2},
        {"a letter", "abc", 1},
        {"a CJK character", "评论", 1},
        {"U+1FA90 lies outside every base range: one whole code point", "a🪐", 2},
        {"U+20000 (CJK extension B): one whole code point", "a𠀀", 2},
        {"a skin tone alone counts as a base emoji", "a🏽", 2},
        {"U+FE0F after a letter: one unit", "a\xEF\xB8\x8F", 1},
        {"a joined sequence goes one part at a time: the last emoji", "👨‍👩", 2},
        {"then the joiner", "👨‍", 1},
        {"the caret at the start removes nothing", "😠", 0, 0},
        {"an empty text", "", 0},
        {"the caret between a flag and a letter", "🇨🇳a", 4, 4},
        {"the caret inside a flag: the indicator before it, whole", "🇨🇳", 2, 2},
        {"the caret after a letter before an emoji", "a😠", 1, 1},
        {"the caret between emoji", "😠😩", 2, 2},
    };
    for (const Case& c : table) {
        std::u16string text = platform::utf16FromUtf8(c.text);
        size_t caret = c.caret < 0 ? text.size() : size_t(c.caret);
        EXPECT_EQ(EmojiDeletion::unitsBefore(text, caret), c.expected) << c.what;
    }
}

TEST(EmojiDeletionTest, AlternativesAreTriedInTheirOrderAtEachPosition) {
    ASSERT_EQ(std::size(EmojiDeletion::kAlternatives), 4u);
    const char* names[] = {"flag", "base and skin tone", "base and U+FE0F", "base"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_STREQ(EmojiDeletion::kAlternatives[i].name, names[i]);
    // The longer alternatives win where both match: the skin tone is not left behind.
    std::u16string thumbs = platform::utf16FromUtf8("👍🏽");
    EXPECT_EQ(EmojiDeletion::kAlternatives[1].match(thumbs, 0), 4u);
    EXPECT_EQ(EmojiDeletion::kAlternatives[3].match(thumbs, 0), 2u);
    // A match that would run past the caret is not the caret's: the emoji before it decides.
    std::u16string text = platform::utf16FromUtf8("☀️");
    EXPECT_EQ(EmojiDeletion::unitsBefore(text, 1), 1u);
}

}  // namespace
}  // namespace velmo::test
