#pragma once
// Emoji to ASCII escape text and back (the string category "emoji" of the device build), through
// the platform's non-lossy 7-bit ASCII encoding:
//   - ASCII characters stay, except the backslash, which is written "\\";
//   - characters U+0080 to U+00FF are written "\ooo" (three octal digits);
//   - every other UTF-16 unit is written "\uxxxx" (four hexadecimal digits, lower case), so an
//     emoji becomes its two surrogates, "\ud83d\ude20".
// Reading accepts exactly those escapes (hexadecimal digits in either case); any other escape, a
// cut escape, a surrogate without its partner or a byte outside ASCII gives nil. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace velmo::sdk {

struct EmojiText {
    // emojiText: the text in escape form (ASCII only).
    static std::string emojiText(std::string_view text);
    // emojiImage: the text with its escapes read back; none when one cannot be read.
    static std::optional<std::string> emojiImage(std::string_view text);
};

}  // namespace velmo::sdk
