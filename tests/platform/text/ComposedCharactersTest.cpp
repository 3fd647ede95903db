// [Text] Composed character sequences of UTF-16 text: the range around any unit, and UTF-8 made
// UTF-16 only when it is well-formed.

#include <gtest/gtest.h>

#include <string>

#include "platform/text/ComposedCharacters.h"

namespace velmo::platform {
namespace {

TEST(TextComposedCharacters, EverySequenceIsOneRangeWhicheverUnitIsAsked) {
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<size_t> starts;  // where each sequence begins; the text's length ends the last
    };
    // Characters above U+FFFF take two units each. The family is therefore three emoji times two
    // plus two joiners, which is 8 units, and "!" starts at 8. Each flag is 4 units.
    const Case cases[] = {
        {"letters", u"abc", {0, 1, 2}},
        {"a base with two combining marks", u"e\u0301\u0323x", {0, 3}},
        {"a surrogate pair", u"a\U0001F600b", {0, 1, 3}},
        {"an emoji with a skin-tone modifier", u"\U0001F44D\U0001F3FDa", {0, 4}},
        {"a family joined by zero-width joiners", u"\U0001F468\u200D\U0001F469\u200D\U0001F467!", {0, 8}},
        {"a flag: two regional indicators, then two more", u"\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5", {0, 4}},
        {"a Hangul syllable of jamo", u"\u1100\u1161\u11A8\u1100", {0, 3}},
        {"CR LF", u"a\r\nb", {0, 1, 3}},
        {"Chinese", u"中文", {0, 1}},
        {"a lone surrogate stands alone", u"a\xD800" u"b", {0, 1, 2}},
    };
    for (const Case& c : cases) {
        ComposedCharacters sequences(c.text);
        for (size_t i = 0; i < c.starts.size(); ++i) {
            size_t start = c.starts[i];
            // The last sequence ends at the text's length; for u"abc", sequence 2 is [2, 3).
            size_t end = i + 1 < c.starts.size() ? c.starts[i + 1] : c.text.size();
            for (size_t unit = start; unit < end; ++unit) {
                ComposedCharacters::Range range = sequences.rangeAt(unit);
                EXPECT_EQ(range.start, start) << c.what << ", unit " << unit;
                EXPECT_EQ(range.end, end) << c.what << ", unit " << unit;
            }
        }
        // Asking at exactly the length gives the empty range {size, size}.
        ComposedCharacters::Range past = sequences.rangeAt(c.text.size());
        EXPECT_EQ(past.start, c.text.size()) << c.what << ": past the end is empty";
        EXPECT_EQ(past.end, c.text.size()) << c.what;
    }
    ComposedCharacters empty(u"");
    EXPECT_EQ(empty.rangeAt(0).start, 0u);
    // Index 5 lies beyond the empty text, yet the range still ends at 0.
    EXPECT_EQ(empty.rangeAt(5).end, 0u);
}

TEST(TextComposedCharacters, OnlyWellFormedUtf8BecomesUtf16) {
    // Preset to non-empty text, so the test shows that success overwrites it and failure empties
    // it.
    std::u16string units = u"left over";
    EXPECT_TRUE(utf8ToUtf16("a\u00e9中\U0001F600", units));
    EXPECT_EQ(units, u"a\u00e9中\U0001F600");
    // A string_view with an explicit length of 3, so the NUL counts as a character instead of
    // ending the text.
    EXPECT_TRUE(utf8ToUtf16(std::string_view("a\0b", 3), units)) << "a NUL is a character";
    EXPECT_EQ(units.size(), 3u);
    EXPECT_TRUE(utf8ToUtf16("", units));
    EXPECT_TRUE(units.empty());
    const char* broken[] = {
        "\xff",              // never in UTF-8
        "a\xc3",             // cut short
        "\xe4\xb8",          // cut short in a three-byte sequence
        "\xc0\xaf",          // an overlong "/"
        "\xed\xa0\x80",      // an encoded surrogate
        "\xf4\x90\x80\x80",  // above U+10FFFF
        "\x80",              // a lone continuation byte
    };
    // Refilled on each pass, so an empty result can only come from this call's failure.
    for (const char* text : broken) {
        units = u"left over";
        // PrintToString escapes the raw bytes, so the failure message shows which sequence was
        // accepted.
        EXPECT_FALSE(utf8ToUtf16(text, units)) << testing::PrintToString(std::string(text));
        EXPECT_TRUE(units.empty());
    }
}

}  // namespace
}  // namespace velmo::platform
