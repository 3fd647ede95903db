#pragma once
// The readable, line-per-entry description the SDK gives every dictionary and array it logs (the
// "Log" categories of the device build, which replaced the platform's descriptionWithLocale:):
//   {\n  then "\t<key> : <value>,\n" per entry  then "}"   with the last "," removed
//   [\n  then "\t<item>,\n" per item            then "]"   likewise
// Nested containers describe themselves the same way (their lines are not indented further).
// Other values print as "%@" prints them: strings as they are, numbers in decimal, booleans 1 or
// 0, null as "<null>". Entries come in the dictionary's order (sorted by key here). Pure.

#include <string>

#include "platform/foundation/Value.h"

namespace velmo::sdk {

struct LogDescription {
    static std::string descriptionWithLocale(const platform::Value::Dictionary& dictionary);
    static std::string descriptionWithLocale(const platform::Value::Array& array);
    // "%@" of any value.
    static std::string description(const platform::Value& value);
};

}  // namespace velmo::sdk
