/*
 * Reads decoded reply values by the rules the header sets out. A key lookup succeeds only when the
 * reply is a dictionary. The number, boolean and text readers accept only scalars (string, number,
 * boolean) and answer 0, false or none for anything else. text and description both format through
 * LogDescription, so isTextOne compares the same text a log line would show.
 */
#include "sdk/core/api/ReplyValue.h"

#include <limits>

#include "sdk/core/LogDescription.h"

namespace velmo::sdk {

using platform::Value;

namespace {

// Clamps a 64-bit reading to 32 bits: 3000000000 becomes 2147483647 and -3000000000 becomes
// -2147483648.
int32_t saturate(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

}  // namespace

ReplyField ReplyValue::field(const ReplyField& reply, std::string_view key) {
    if (!reply)
        return std::nullopt;
    // A reply that decoded to an array or a scalar has no dictionary, so every key misses.
    const Value::Dictionary* d = reply->dictionary();
    if (!d)
        return std::nullopt;
    auto it = d->find(key);
    if (it == d->end())
        return std::nullopt;
    return it->second;
}

ReplyField ReplyValue::field(const Value::Dictionary& record, std::string_view key) {
    auto it = record.find(key);
    if (it == record.end())
        return std::nullopt;
    return it->second;
}

int32_t ReplyValue::intValue(const ReplyField& value) {
    if (!value)
        return 0;
    switch (value->type()) {
    case Value::Type::Real:
    case Value::Type::Integer:
    case Value::Type::Bool:
    case Value::Type::String:
        return saturate(value->asInteger());
    default:
        return 0;
    }
}

bool ReplyValue::boolValue(const ReplyField& value) {
    if (!value)
        return false;
    switch (value->type()) {
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Real:
    case Value::Type::String:
        return value->asBool();
    default:
        return false;
    }
}

// Only an absent value gives "(null)"; a JSON null goes through LogDescription like any other
// value.
std::string ReplyValue::description(const ReplyField& value) {
    return value ? LogDescription::description(*value) : std::string("(null)");
}

std::optional<std::string> ReplyValue::text(const ReplyField& value) {
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Real:
    case Value::Type::String:
        return LogDescription::description(*value);
    default:
        return std::nullopt;
    }
}

bool ReplyValue::isTextOne(const ReplyField& value) { return text(value) == "1"; }

}  // namespace velmo::sdk
