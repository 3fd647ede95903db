#pragma once
// How the SDK reads the values of a server reply, with the platform's value semantics: a reply is
// whatever the body decoded to (a dictionary in practice, but any JSON, or nothing), and a key
// lookup on anything that is not a dictionary finds nothing. A missing value reads as 0, NO and
// "(null)" and never stops a call. Pure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace velmo::sdk {

// A reply value as it came (string, number, boolean, null, array, dictionary); none when absent.
using ReplyField = std::optional<platform::Value>;

struct ReplyValue {
    // The value under key when the reply is a dictionary that holds it.
    static ReplyField field(const ReplyField& reply, std::string_view key);
    // The same in a record already known to be a dictionary (a row of a reply's list).
    static ReplyField field(const platform::Value::Dictionary& record, std::string_view key);
    // intValue: numbers truncated and strings read by their decimal prefix, both saturating to
    // 32 bits; booleans 1 or 0; anything else (and nothing) 0.
    static int32_t intValue(const ReplyField& value);
    // boolValue: a number when not zero; a string when after blanks, a sign and zeros it begins
    // with 1-9, Y, y, T or t; anything else NO.
    static bool boolValue(const ReplyField& value);
    // "%@" of the value: strings as they are, numbers in decimal, booleans "1"/"0", null "<null>",
    // nothing "(null)".
    static std::string description(const ReplyField& value);
    // The value handed on as a text (a message or a code): strings as they are and numbers and
    // booleans as their text; none for nothing, null, arrays and dictionaries.
    static std::optional<std::string> text(const ReplyField& value);
    // A code compared as text with "1": the text "1" and the number 1 both count.
    static bool isTextOne(const ReplyField& value);
};

}  // namespace velmo::sdk
