/*
 * These tests exercise three helpers on their own, with no server or fixture. HTTPDictionary's
 * setters differ in what they store when a value is missing. LogDescription writes each container
 * entry on its own line. EmojiText escapes non-ASCII text and reads the escapes back, refusing
 * malformed input.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/core/EmojiText.h"
#include "sdk/core/net/HTTPDictionary.h"
#include "sdk/core/LogDescription.h"

using namespace velmo;
using platform::Value;
using sdk::EmojiText;
using sdk::HTTPDictionary;
using sdk::LogDescription;

namespace {

// With no value, the four setters store "", a null Value, 0 and nothing respectively. The OP
// setter leaves "kept" as it was and adds no "d". With a value, each setter stores it, and the OP
// setter overwrites.
TEST(HTTPDictionary, MissingValuesBecomeEmptyNullZeroOrNothing) {
    Value::Dictionary d{{"kept", Value("old")}};
    HTTPDictionary::setObjectForField(d, std::nullopt, "a");
    HTTPDictionary::setObjectForFKField(d, std::nullopt, "b");
    HTTPDictionary::setObjectForTMField(d, std::nullopt, "c");
    HTTPDictionary::setObjectForOPField(d, std::nullopt, "kept");
    HTTPDictionary::setObjectForOPField(d, std::nullopt, "d");
    EXPECT_EQ(Value(d), Value(Value::Dictionary{
                            {"a", Value("")}, {"b", Value()}, {"c", Value(0)}, {"kept", Value("old")}}));
    HTTPDictionary::setObjectForField(d, Value(5), "a");
    HTTPDictionary::setObjectForFKField(d, Value("x"), "b");
    HTTPDictionary::setObjectForTMField(d, Value(true), "c");
    HTTPDictionary::setObjectForOPField(d, Value("new"), "kept");
    EXPECT_EQ(Value(d), Value(Value::Dictionary{
                            {"a", Value(5)}, {"b", Value("x")}, {"c", Value(true)}, {"kept", Value("new")}}));
}

// Entries are tab-indented, with a comma after each one except the last. Texts are unquoted, so
// "x,y" shows its comma. true is written as 1 and null as <null>. A nested array gets no extra
// indent, and its closing bracket starts a line.
TEST(LogDescription, ContainersDescribeOneEntryPerLineWithoutTheLastComma) {
    struct Case {
        Value value;
        const char* text;
    } cases[] = {
        {Value(Value::Dictionary{}), "{\n}"},
        {Value(Value::Array{}), "[\n]"},
        {Value(Value::Dictionary{{"code", Value(1)}}), "{\n\tcode : 1\n}"},
        {Value(Value::Array{Value("a"), Value(2.5)}), "[\n\ta,\n\t2.5\n]"},
        {Value(Value::Dictionary{{"a", Value("x,y")}, {"b", Value(Value::Array{Value(true), Value()})}}),
         "{\n\ta : x,y,\n\tb : [\n\t1,\n\t<null>\n]\n}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogDescription::description(c.value), c.text) << c.value.toJson();
}

TEST(EmojiText, EscapesRoundTripAndBadEscapesGiveNil) {
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"plain ASCII ~", "plain ASCII ~"},
        {"\xF0\x9F\x98\xA0", "\\ud83d\\ude20"},
        {"a\\b", "a\\\\b"},
        {"\xC3\xA9\xC2\xA0", "\\351\\240"},
        {"\xE4\xB8\xAD!", "\\u4e2d!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EmojiText::emojiText(c.text), c.escaped) << c.text;
        EXPECT_EQ(EmojiText::emojiImage(c.escaped), c.text) << c.escaped;
    }
    EXPECT_EQ(EmojiText::emojiImage("\\uD83D\\uDE20"), "\xF0\x9F\x98\xA0") << "upper-case digits read too";
    // Each of these gives nothing: an unknown escape letter, too few or non-hex digits, a lone
    // backslash, octal 400 (256, past one byte), a lone surrogate escape, and unescaped non-ASCII
    // bytes.
    for (const char* bad : {"\\x41", "\\u12", "\\uZZZZ", "\\", "\\400", "\\ud83d", "\\ude20x", "\xC3\xA9"})
        EXPECT_EQ(EmojiText::emojiImage(bad), std::nullopt) << bad;
}

}  // namespace
