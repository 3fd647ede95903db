#include "runtime/net/HttpResponseHeader.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/net/HttpDate.h"

namespace velmo {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

using platform::asciiLower;

std::string_view trimmedRange(const char* begin, const char* end) {
    begin = trimLeadingSpace(begin, end);
    end = trimTrailingSpace(begin, end);
    return std::string_view(begin, size_t(end - begin));
}

// What a byte of header text needs in a JSON string: nothing, an escape, or (above ASCII) a
// check that it belongs to valid UTF-8.
enum ByteKind : uint8_t { kPlain, kEscaped, kAboveAscii };

constexpr std::array<uint8_t, 256> kByteKinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (int c = 0; c < 256; ++c)
        kinds[size_t(c)] = c < 0x20 || c == '"' || c == '\\' ? kEscaped : c >= 0x80 ? kAboveAscii : kPlain;
    return kinds;
}();

// Whether any of the eight bytes at p is not plain (a control byte, '"', '\\' or one above
// ASCII): header text is checked a word at a time, as nearly all of it is plain.
bool wordNeedsCare(const char* p) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHighs = 0x8080808080808080;
    uint64_t word;
    memcpy(&word, p, sizeof word);
    auto hasZeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    uint64_t belowSpace = (word - kOnes * 0x20) & ~word & kHighs;
    return (belowSpace | hasZeroByte(word ^ (kOnes * '"')) | hasZeroByte(word ^ (kOnes * '\\')) | (word & kHighs)) != 0;
}

// text as the inside of a JSON string, byte for byte as rapidjson's writer puts it: '"' and '\\'
// escaped, the control bytes as \b \t \n \f \r or \u00XX, everything else as it is. Header
// text is nearly always ASCII and goes in a run at a time; from the first byte above ASCII on,
// the rest is made valid UTF-8 first (valid: it is already), so the JSON is valid whatever a
// server sent.
void appendJsonText(std::string& out, std::string_view text, bool valid) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    size_t plain = 0;  // start of the bytes not yet appended
    auto plainByte = [valid](char c) {
        uint8_t kind = kByteKinds[uint8_t(c)];
        return kind == kPlain || (kind == kAboveAscii && valid);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        while (i + 8 <= text.size() && !wordNeedsCare(text.data() + i))
            i += 8;
        while (i < text.size() && plainByte(text[i]))
            ++i;
        if (i == text.size())
            break;
        uint8_t kind = kByteKinds[uint8_t(text[i])];
        out.append(text.data() + plain, i - plain);
        if (kind == kAboveAscii) {
            appendJsonText(out, toValidUtf8(text.substr(i)), true);
            return;
        }
        plain = i + 1;
        out += '\\';
        switch (char c = text[i]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '\b': out += 'b'; break;
        case '\t': out += 't'; break;
        case '\n': out += 'n'; break;
        case '\f': out += 'f'; break;
        case '\r': out += 'r'; break;
        default:
            out += "u00";
            out += kHex[uint8_t(c) >> 4];
            out += kHex[uint8_t(c) & 15];
        }
    }
    out.append(text.data() + plain, text.size() - plain);
}

}  // namespace

const char* trimLeadingSpace(const char* begin, const char* end) {
    while (begin < end && isSpace(*begin))
        ++begin;
    return begin;
}

const char* trimTrailingSpace(const char* begin, const char* end) {
    while (end > begin && isSpace(end[-1]))
        --end;
    return end;
}

// ---- Cache-Control and charset ----------------------------------------------------------------

void CacheControl::parse(CacheControl& out, const char* text, size_t length) {
    const char* end = text + length;
    const char* start = text;
    while (start <= end) {
        const char* comma = static_cast<const char*>(memchr(start, ',', size_t(end - start)));
        const char* stop = comma ? comma : end;
        std::string_view directive = trimmedRange(start, stop);
        size_t equals = directive.find('=');
        std::string_view name = directive.substr(0, equals);
        name = std::string_view(name.data(), size_t(trimTrailingSpace(name.data(), name.data() + name.size()) - name.data()));
        if (equalsIgnoringCase(name, "max-age")) {
            // Counts only with something after the name: the number after the "=".
            if (directive.size() > name.size()) {
                std::string number(equals == std::string_view::npos ? std::string_view() : directive.substr(equals + 1));
                long long value = strtoll(number.c_str(), nullptr, 10);
                out.flags |= MaxAge;
                out.maxAge = int32_t(value < 0 ? 0 : value > INT32_MAX ? INT32_MAX : value);
            }
        } else if (equalsIgnoringCase(name, "must-revalidate")) {
            out.flags |= MustRevalidate;
        } else if (equalsIgnoringCase(name, "no-cache")) {
            out.flags |= NoCache;
        } else if (equalsIgnoringCase(name, "no-store")) {
            out.flags |= NoStore;
        }
        if (!comma)
            break;
        start = comma + 1;
    }
}

std::string parseCharsetParameter(const char* value, size_t length) {
    const char* end = value + length;
    const char* semicolon = static_cast<const char*>(memchr(value, ';', length));
    while (semicolon) {
        const char* start = semicolon + 1;
        semicolon = static_cast<const char*>(memchr(start, ';', size_t(end - start)));
        const char* stop = semicolon ? semicolon : end;
        const char* equals = static_cast<const char*>(memchr(start, '=', size_t(stop - start)));
        if (!equals)
            continue;
        if (equalsIgnoringCase(trimmedRange(start, equals), "charset"))
            return std::string(trimmedRange(equals + 1, stop));
    }
    return std::string();
}

// ---- the list -------------------------------------------------------------------------------------

void HttpResponseHeader::parseText(std::string_view text) {
    fields.clear();
    size_t lineStart = 0;
    for (;;) {
        size_t cr = text.find('\r', lineStart);
        if (cr == std::string_view::npos)
            return;
        if (cr > lineStart)
            addLine(text.data() + lineStart, cr - lineStart);
        if (cr + 1 >= text.size())
            return;
        lineStart = cr + 2;  // past CR LF
        if (lineStart >= text.size())
            return;
    }
}

void HttpResponseHeader::addLine(const char* text, size_t length) {
    const char* end = text + length;
    const char* colon = static_cast<const char*>(memchr(text, ':', length));
    if (!colon)
        return;
    addField(std::string_view(text, size_t(colon - text)), std::string_view(colon + 1, size_t(end - colon - 1)));
}

void HttpResponseHeader::addField(std::string_view name, std::string_view value) {
    fields.emplace_back(trimmedRange(name.data(), name.data() + name.size()),
                        trimmedRange(value.data(), value.data() + value.size()));
}

void HttpResponseHeader::addFields(Fields&& more) {
    auto trim = [](std::string& text) {
        std::string_view kept = trimmedRange(text.data(), text.data() + text.size());
        if (kept.size() != text.size())
            text = std::string(kept);
    };
    for (Field& field : more) {
        trim(field.first);
        trim(field.second);
    }
    if (fields.empty())
        fields.swap(more);
    else
        fields.insert(fields.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

HttpResponseHeader::Fields::const_iterator HttpResponseHeader::find(std::string_view name) const {
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (equalsIgnoringCase(it->first, name))
            return it;
    return fields.end();
}

std::string HttpResponseHeader::get(std::string_view name, bool lowerCase) const {
    auto it = find(name);
    if (it == fields.end())
        return std::string();
    std::string value = it->second;
    if (lowerCase)
        for (char& c : value)
            c = asciiLower(c);
    return value;
}

void HttpResponseHeader::set(std::string_view name, std::optional<std::string_view> value) {
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!equalsIgnoringCase(it->first, name))
            continue;
        if (value)
            it->second = std::string(*value);
        else
            fields.erase(it);
        return;
    }
    if (value)
        fields.emplace_back(std::string(name), std::string(*value));
}

void HttpResponseHeader::setAll(const HttpResponseHeader& other) {
    for (const Field& field : other.fields)
        set(field.first, std::string_view(field.second));
}

void HttpResponseHeader::removeWithPrefix(std::string_view prefix) {
    std::erase_if(fields, [&](const Field& f) {
        return f.first.size() >= prefix.size() &&
               equalsIgnoringCase(std::string_view(f.first).substr(0, prefix.size()), prefix);
    });
}

std::string HttpResponseHeader::toText() const {
    size_t size = 0;
    for (const Field& field : fields)
        size += field.first.size() + field.second.size() + 4;  // ": " and CR LF
    std::string text;
    text.reserve(size);
    for (const Field& field : fields) {
        text += field.first;
        text += ": ";
        text += field.second;
        text += "\r\n";
    }
    return text;
}

std::string HttpResponseHeader::toJson() const {
    // Two pairs of quotes, ":" and "," a field, and room for the escaped quotes of an ETag or two.
    size_t size = 2 + 16;
    for (const Field& field : fields)
        size += field.first.size() + field.second.size() + 6;
    std::string json;
    json.reserve(size);
    json += '{';
    for (const Field& field : fields) {
        json.append(json.size() > 1 ? ",\"" : "\"");
        appendJsonText(json, field.first, false);
        json.append("\":\"");
        appendJsonText(json, field.second, false);
        json += '"';
    }
    json += '}';
    return json;
}

long HttpResponseHeader::responseCode() const {
    std::string code = get("Velmo-Response-Code");
    return code.empty() ? 200 : atol(code.c_str());
}

bool HttpResponseHeader::getDate(std::string_view name, int64_t* seconds) const {
    std::string value = get(name);
    if (value.empty())
        return false;
    int64_t micros = 0;
    bool parsed = parseHttpDate(value.c_str(), false, &micros) == 0;
    *seconds = parsed ? micros / 1000000 : 0;
    return parsed;
}

bool HttpResponseHeader::getStamp(std::string_view name, int64_t* seconds) const {
    std::string value = get(name);
    if (value.empty())
        return false;
    *seconds = atoll(value.c_str());
    return true;
}

bool HttpResponseHeader::cacheControl(CacheControl& out) const {
    std::string value = get("cache-control", true);
    if (!value.empty()) {
        CacheControl::parse(out, value.data(), value.size());
        return true;
    }
    auto pragma = find("pragma");
    if (pragma == fields.end() || pragma->second.empty())
        return false;
    if (equalsIgnoringCase(pragma->second, "no-cache"))
        out.flags |= CacheControl::PragmaNoCache;
    return true;
}

std::string HttpResponseHeader::contentCharset() const {
    std::string type = get("content-type");
    return type.empty() ? std::string() : parseCharsetParameter(type.data(), type.size());
}

}  // namespace velmo
