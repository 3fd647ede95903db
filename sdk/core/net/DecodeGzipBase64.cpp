#include "sdk/core/net/DecodeGzipBase64.h"

#include <cmath>
#include <cstdint>
#include <mutex>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Utf8.h"
#include "sdk/core/net/BVMGzipUtility.h"
#include "sdk/core/state/SdkSettings.h"

namespace velmo::sdk {

using platform::Value;

namespace {

// The writer's base64 line length (the platform's 64-character option, CR LF between lines).
constexpr size_t kBase64LineLength = 64;

void logJsonFailure(const std::string& description) {
    platform::systemLog("JSON序列化失败----%s", description.c_str());
}

// Why the value cannot be written as JSON, or null when it can: the top must be a dictionary or
// an array, and every number finite.
const char* notSerialisable(const Value& value, bool top) {
    switch (value.type()) {
    case Value::Type::Real:
        return std::isfinite(value.asDouble()) ? nullptr : "Invalid number value (NaN or infinity) in JSON write";
    case Value::Type::Array:
        for (const Value& item : *value.array())
            if (const char* why = notSerialisable(item, false))
                return why;
        return nullptr;
    case Value::Type::Dictionary:
        for (const auto& [key, item] : *value.dictionary())
            if (const char* why = notSerialisable(item, false))
                return why;
        return nullptr;
    default:
        return top ? "Invalid top-level type in JSON write" : nullptr;
    }
}

// Appends n (below 10^6) in decimal.
void appendDecimal(std::string& out, uint32_t n) {
    char digits[8];
    int count = 0;
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n);
    while (count)
        out.push_back(digits[--count]);
}

// The JSON object of UTF-8 bytes, logged when they do not parse to a dictionary or an array.
std::optional<Value> parseJsonObject(std::string_view bytes) {
    if (!platform::isValidUtf8(bytes)) {
        logJsonFailure("The data is not valid UTF-8");
        return std::nullopt;
    }
    Value parsed;
    std::string error;
    if (!Value::fromJson(bytes, parsed, &error)) {
        logJsonFailure(error);
        return std::nullopt;
    }
    if (!parsed.dictionary() && !parsed.array()) {
        logJsonFailure("JSON text did not start with array or object");
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

namespace {

// The table of a setting value, or none when it is not 64 strings of one UTF-16 unit each.
std::optional<DecodeGzipBase64::ShiftTable> parseShiftTable(const Value& setting) {
    DecodeGzipBase64::ShiftTable table{};
    if (!setting.array() || setting.array()->size() != table.size())
        return std::nullopt;
    for (size_t k = 0; k < table.size(); ++k) {
        const std::string* entry = (*setting.array())[k].string();
        if (!entry || !platform::isValidUtf8(*entry))
            return std::nullopt;
        std::u16string units = platform::utf16FromUtf8(*entry);
        if (units.size() != 1)
            return std::nullopt;
        table[k] = units[0];
    }
    return table;
}

}  // namespace

std::optional<DecodeGzipBase64::ShiftTable> DecodeGzipBase64::getArray() {
    // Every body needs the table, so it is kept until the settings change. A refusal is logged
    // once per refused value: a host that keeps a bad table is not flooded, and a corrected and
    // broken-again table is said again.
    static std::mutex mutex;
    static uint64_t keptGeneration = 0;
    static std::optional<ShiftTable> kept;
    static std::string lastRefused;
    uint64_t generation = platform::Settings::generation();
    std::lock_guard<std::mutex> lock(mutex);
    if (generation == keptGeneration)
        return kept;
    Value setting = platform::Settings::get(SdkSettings::kShiftTable);
    kept = parseShiftTable(setting);
    keptGeneration = generation;
    if (kept) {
        lastRefused.clear();
    } else if (std::string refused = setting.isNull() ? "(none)" : setting.toJson(); refused != lastRefused) {
        lastRefused = refused;
        platform::systemLog("SDK: the setting %s is not 64 one-character strings; encoded bodies are unavailable",
                            SdkSettings::kShiftTable);
    }
    return kept;
}

std::vector<std::u16string> DecodeGzipBase64::getArrayFromStr(std::u16string_view text) {
    std::vector<std::u16string> units;
    units.reserve(text.size());
    for (char16_t unit : text)
        units.emplace_back(1, unit);
    return units;
}

std::optional<std::string> DecodeGzipBase64::codingJSON(const Value& object) {
    if (const char* why = notSerialisable(object, true)) {
        logJsonFailure(why);
        return std::nullopt;
    }
    std::optional<ShiftTable> table = getArray();
    if (!table)
        return std::nullopt;
    std::string json = object.toJson();
    std::string base64 = platform::base64EncodedString(json.data(), json.size(), kBase64LineLength);
    // Each character becomes at most six: five digits (127 + 65535) and a separator.
    std::string text;
    text.reserve(base64.size() * 6 + 2);
    text.push_back('x');
    for (size_t i = 0; i < base64.size(); ++i) {
        if (i)
            text.push_back('_');
        appendDecimal(text, uint32_t(uint8_t(base64[i])) + (*table)[i & 63]);
    }
    text.push_back('y');
    return BVMGzipUtility::gzipData(text);
}

std::optional<Value> DecodeGzipBase64::decodingJSON(std::string_view body) {
    std::optional<std::string> inflated = BVMGzipUtility::uncompressZippedData(body);
    if (!inflated || inflated->empty() || !platform::isValidUtf8(*inflated))
        return std::nullopt;
    std::optional<ShiftTable> table = getArray();
    if (!table)
        return std::nullopt;
    const std::string& text = *inflated;

    // Drop the first and the last UTF-16 unit. Working on UTF-8 bytes, that drops the first and
    // last characters whole; a character beyond U+FFFF has two units, and the one left behind is
    // not a digit: at the start it makes the first piece read 0, at the end it changes nothing.
    size_t afterFirst = 0;
    uint32_t first = platform::nextCodePoint(text, afterFirst);
    if (afterFirst == text.size() && first < 0x10000)
        return std::nullopt;  // a text of one unit
    bool firstPieceBlocked = first >= 0x10000;
    size_t lastStart = text.size() - 1;
    while (lastStart > 0 && (uint8_t(text[lastStart]) & 0xC0) == 0x80)
        --lastStart;
    // A copy of the pieces, whose terminating NUL stops the digit loop without a bounds check.
    const std::string inner = lastStart >= afterFirst ? text.substr(afterFirst, lastStart - afterFirst) : std::string();

    // The units, in order, form the base64 text. CR and LF, which the writer puts between lines,
    // are passed over; a unit beyond ASCII is no base64 character.
    std::string base64(inner.size() + 1, '\0');  // at most one unit a piece
    char* out = base64.data();
    const char* p = inner.c_str();
    const char* end = p + inner.size();
    for (size_t i = 0;; ++i) {
        // The piece's number as a 32-bit integer reads it.
        int64_t value = 0;
        if (unsigned digit = uint8_t(*p) - '0'; digit < 10 && !(i == 0 && firstPieceBlocked)) {
            do {  // the usual piece: digits only
                value = value * 10 + digit;
                digit = uint8_t(*++p) - '0';
            } while (digit < 10 && value <= INT32_MAX);
        } else if (!(i == 0 && firstPieceBlocked)) {
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
                ++p;
            bool negative = false;
            if (p < end && (*p == '-' || *p == '+'))
                negative = *p++ == '-';
            while (p < end && uint8_t(*p - '0') < 10 && value <= INT32_MAX)
                value = value * 10 + (*p++ - '0');
            if (negative)
                value = -value;
        }
        value = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value;
        uint16_t unit = uint16_t(value - (*table)[i & 63]);
        if (unit >= 0x80)
            return std::nullopt;
        if (unit != '\r' && unit != '\n')
            *out++ = char(unit);
        while (p < end && *p != '_')
            ++p;
        if (p == end)
            break;
        ++p;  // the "_"
    }
    base64.resize(size_t(out - base64.data()));
    std::string bytes;
    if (!platform::base64Decode(base64, bytes))
        return std::nullopt;
    // Bytes that are not UTF-8 make no text, and no text is nil without a log line.
    if (!platform::isValidUtf8(bytes))
        return std::nullopt;
    return parseJsonObject(bytes);
}

std::optional<Value> DecodeGzipBase64::bvm_decodingJSON(std::string_view body) {
    std::optional<std::string> inflated = BVMGzipUtility::uncompressZippedData(body);
    if (!inflated || inflated->empty())
        return std::nullopt;
    return parseJsonObject(*inflated);
}

}  // namespace velmo::sdk
