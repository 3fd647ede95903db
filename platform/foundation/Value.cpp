/*
 * Converts Value to and from JSON through RapidJSON and gives Value its loose conversions.
 * fromJson lets parseJsonDocument parse and bound the depth, then fromRapid copies the document
 * tree into Values; toJson walks a Value with write into a compact writer. The as methods read any
 * kind as a bool, integer, double or string, with strings read by their prefix.
 */
#include "platform/foundation/Value.h"

#include "platform/foundation/JsonDocument.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace velmo::platform {

namespace {

// These are the six characters that isspace accepts in the C locale; asBool skips them before it
// looks at the first character.
const char* skipBlanks(const char* s) {
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v')
        ++s;
    return s;
}

// Recurses: the reader has already refused text nested deeper than kMaxJsonDepth.
void fromRapid(const rapidjson::Value& in, Value& out) {
    switch (in.GetType()) {
    case rapidjson::kNullType:
        out = Value();
        return;
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
        out = Value(in.GetBool());
        return;
    case rapidjson::kNumberType:
        // Integers that fit in int64_t stay exact; anything else, fractions and unsigned values
        // above INT64_MAX included, becomes a double.
        if (in.IsInt64())
            out = Value(int64_t(in.GetInt64()));
        else
            out = Value(in.GetDouble());
        return;
    case rapidjson::kStringType:
        out = Value(std::string(in.GetString(), in.GetStringLength()));
        return;
    case rapidjson::kArrayType: {
        Value::Array items;
        items.reserve(in.Size());
        for (const auto& item : in.GetArray()) {
            items.emplace_back();
            fromRapid(item, items.back());
        }
        out = Value(std::move(items));
        return;
    }
    case rapidjson::kObjectType: {
        Value::Dictionary entries;
        for (const auto& member : in.GetObject()) {
            Value item;
            fromRapid(member.value, item);
            // A repeated key keeps its last value, as a JSON object read into a dictionary does.
            entries.insert_or_assign(std::string(member.name.GetString(), member.name.GetStringLength()),
                                     std::move(item));
        }
        out = Value(std::move(entries));
        return;
    }
    }
}

template <typename Writer>
void write(const Value& value, Writer& w) {
    switch (value.type()) {
    case Value::Type::Null:
        w.Null();
        break;
    case Value::Type::Bool:
        w.Bool(value.asBool());
        break;
    case Value::Type::Integer:
        w.Int64(value.asInteger());
        break;
    case Value::Type::Real: {
        double d = value.asDouble();
        // JSON has no text for infinity or NaN, so those are written as null and read back as a
        // Null Value.
        if (std::isfinite(d))
            w.Double(d);
        else
            w.Null();
        break;
    }
    case Value::Type::String:
        // Lengths are passed explicitly, so strings and keys holding NUL bytes are written whole.
        w.String(value.string()->data(), rapidjson::SizeType(value.string()->size()));
        break;
    case Value::Type::Array:
        w.StartArray();
        for (const Value& item : *value.array())
            write(item, w);
        w.EndArray();
        break;
    case Value::Type::Dictionary:
        w.StartObject();
        for (const auto& [key, item] : *value.dictionary()) {
            w.Key(key.data(), rapidjson::SizeType(key.size()));
            write(item, w);
        }
        w.EndObject();
        break;
    }
}

}  // namespace

bool Value::asBool() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v);
    case Type::Integer:
        return std::get<int64_t>(v) != 0;
    case Type::Real:
        return std::get<double>(v) != 0.0;
    case Type::String: {
        const char* s = skipBlanks(std::get<std::string>(v).c_str());
        // One sign and any leading zeros are skipped, so the first other character decides: "007"
        // is true, "-0" and "0.5" are false, " yes" is true.
        if (*s == '+' || *s == '-')
            ++s;
        while (*s == '0')
            ++s;
        return *s == 'Y' || *s == 'y' || *s == 'T' || *s == 't' || (*s >= '1' && *s <= '9');
    }
    default:
        return false;
    }
}

int64_t Value::asInteger() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v) ? 1 : 0;
    case Type::Integer:
        return std::get<int64_t>(v);
    case Type::Real: {
        double d = std::get<double>(v);
        // d == d fails only for NaN, which converts to 0.
        if (!(d == d))
            return 0;
        // 9.2233720368547758e18 is 2^63, just past INT64_MAX; converting a double at or beyond it
        // to int64_t is undefined, so it clamps, and at -2^63 the result is INT64_MIN either way.
        if (d >= 9.2233720368547758e18)
            return INT64_MAX;
        if (d <= -9.2233720368547758e18)
            return INT64_MIN;
        return int64_t(d);
    }
    case Type::String:
        // strtoll skips leading blanks and reads an optional sign and decimal digits, giving 0
        // when none are there; "12abc" gives 12.
        return strtoll(std::get<std::string>(v).c_str(), nullptr, 10);
    default:
        return 0;
    }
}

double Value::asDouble() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v) ? 1.0 : 0.0;
    case Type::Integer:
        return double(std::get<int64_t>(v));
    case Type::Real:
        return std::get<double>(v);
    case Type::String:
        return strtod(std::get<std::string>(v).c_str(), nullptr);
    default:
        return 0.0;
    }
}

std::string Value::asString() const {
    char buf[64];
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v) ? "1" : "0";
    case Type::Integer: {
        auto r = std::to_chars(buf, buf + sizeof buf, std::get<int64_t>(v));
        return std::string(buf, r.ptr);
    }
    case Type::Real: {
        double d = std::get<double>(v);
        // Whole doubles print as integers, so 3.0 gives "3" and -0.0 gives "0", and the 9.2e18
        // bound keeps the int64_t conversion in range; others, infinities and NaN included, take
        // the shortest form that to_chars gives.
        if (d == std::trunc(d) && std::fabs(d) < 9.2e18) {
            auto r = std::to_chars(buf, buf + sizeof buf, int64_t(d));
            return std::string(buf, r.ptr);
        }
        auto r = std::to_chars(buf, buf + sizeof buf, d);  // shortest text that reads back
        return std::string(buf, r.ptr);
    }
    case Type::String:
        return std::get<std::string>(v);
    default:
        return std::string();
    }
}

std::string Value::toJson() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    write(*this, writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool Value::fromJson(std::string_view text, Value& out, std::string* error) {
    rapidjson::Document doc;
    if (!parseJsonDocument(text, doc, error))
        return false;
    // out is assigned only once the whole tree is built, so a failed parse leaves it as it was.
    Value parsed;
    fromRapid(doc, parsed);
    out = std::move(parsed);
    return true;
}

}  // namespace velmo::platform
