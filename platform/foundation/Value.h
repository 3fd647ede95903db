#pragma once
// Stands for Foundation's property-list objects (NSNull, NSNumber, NSString, NSArray,
// NSDictionary) as user defaults, notifications and settings carry them. Keeps booleans, 64-bit
// integers, doubles, UTF-8 strings, arrays and dictionaries with string keys (kept sorted);
// leaves out dates and raw data, which nothing here stores. Converts to and from JSON text, the
// form the defaults files use.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmo::platform {

class Value {
public:
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value, std::less<>>;
    enum class Type : uint8_t { Null, Bool, Integer, Real, String, Array, Dictionary };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v(b) {}
    Value(int i) : v(int64_t(i)) {}
    Value(int64_t i) : v(i) {}
    Value(double d) : v(d) {}
    Value(const char* s) : v(std::string(s ? s : "")) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(std::string_view s) : v(std::string(s)) {}
    Value(Array a) : v(std::move(a)) {}
    Value(Dictionary d) : v(std::move(d)) {}

    Type type() const { return Type(v.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Real; }

    // Conversions in the manner of NSNumber and NSString: a boolean reads as 1 or 0; a number
    // as true when not zero; a string as true when it starts (after blanks) with "Y", "y", "T",
    // "t" or a digit 1 to 9, and as a number by its decimal prefix. Anything else gives false, 0
    // or the empty string.
    bool asBool() const;
    int64_t asInteger() const;
    double asDouble() const;
    // Strings as they are; numbers in decimal (integral doubles without a fraction); booleans
    // "1" or "0"; null, arrays and dictionaries give "".
    std::string asString() const;

    // Null when the value is not of that kind.
    const std::string* string() const { return std::get_if<std::string>(&v); }
    const Array* array() const { return std::get_if<Array>(&v); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&v); }

    // Compact JSON. Non-finite doubles, which JSON cannot hold, are written as null.
    std::string toJson() const;
    // Parses JSON text; false (and out untouched) when the text is not one complete JSON value,
    // or nests arrays and objects deeper than kMaxJsonDepth. It reads through parseJsonDocument,
    // so no input can exhaust the stack. `error`, when given, receives the reason:
    // "nests deeper than 256 levels" or "not JSON at byte N: <what>".
    static bool fromJson(std::string_view text, Value& out, std::string* error = nullptr);

    bool operator==(const Value& other) const { return v == other.v; }

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Array, Dictionary> v;
};

}  // namespace velmo::platform
