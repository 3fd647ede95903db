#include "runtime/net/HttpResponseHeader.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/net/HttpDate.h"

namespace velmo {

namespace {

using platform::asciiLower;
using platform::isAsciiSpace;

std::string_view trimmedRange(const char* begin, const char* end) {
    return platform::trimmedAsciiSpace(std::string_view(begin, size_t(end - begin)));
}

}  // namespace

const char* trimLeadingSpace(const char* begin, const char* end) {
    while (begin < end && isAsciiSpace(*begin))
        ++begin;
    return begin;
}

const char* trimTrailingSpace(const char* begin, const char* end) {
    while (end > begin && isAsciiSpace(end[-1]))
        --end;
    return end;
}

// ---- Cache-Control and charset ----------------------------------------------------------------

void CacheControl::parse(CacheControl& out, const char* text, size_t length) {
    const char* end = text + length;
    const char* start = text;
    // The loop runs while start <= end, so an empty directive after a final comma is still
    // visited; memchr with length 0 finds nothing, and the loop leaves through the break.
    while (start <= end) {
        const char* comma = static_cast<const char*>(memchr(start, ',', size_t(end - start)));
        const char* stop = comma ? comma : end;
        std::string_view directive = trimmedRange(start, stop);
        size_t equals = directive.find('=');
        std::string_view name = directive.substr(0, equals);
        // The directive is trimmed only at its ends, so the name needs its own trailing trim: in
        // "max-age = 60" the name is "max-age " before this line.
        name = std::string_view(name.data(), size_t(trimTrailingSpace(name.data(), name.data() + name.size()) - name.data()));
        if (equalsIgnoringCase(name, "max-age")) {
            // Counts only with something after the name: the number after the "=".
            if (directive.size() > name.size()) {
                // strtoll skips the leading blank and stops at the first non-digit. So " 60" gives
                // 60, and an empty or quoted value gives 0; "-5" is clamped to 0 and 99999999999
                // to 2,147,483,647.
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
    // Only text after the first ";" is searched, so the media type is never taken for a parameter.
    // A piece without "=" is skipped, and "text/html; charset=UTF-8" returns "UTF-8".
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
        // An empty line, such as the blank one that ends a head, is skipped rather than ending the
        // parse. The character after each CR is stepped over as its LF without being checked.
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
    // Swapping into an empty list takes over the caller's storage whole instead of moving each
    // pair.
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
        // Only the first match is changed or removed; later headers of the same name stay.
        // Returning right after the erase means the invalidated iterator is never used again.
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
    // Because set changes only the first match, two headers of one name in other leave a single
    // header here that holds the second value.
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
    // The exact size is reserved first, so the appends below never reallocate.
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
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // Header text is nearly always plain ASCII and goes to the writer as it is; anything else is
    // made valid UTF-8 first, so the JSON is valid whatever a server sent.
    std::string valid;
    // One buffer, valid, is shared by both calls, so each view must be used before the next call
    // overwrites it. That is why the name goes to writer.Key before the value is converted.
    auto utf8 = [&valid](const std::string& text) -> std::string_view {
        if (std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; }))
            return text;
        valid = toValidUtf8(text);
        return valid;
    };
    writer.StartObject();
    for (const Field& field : fields) {
        std::string_view name = utf8(field.first);
        writer.Key(name.data(), rapidjson::SizeType(name.size()));
        std::string_view value = utf8(field.second);
        writer.String(value.data(), rapidjson::SizeType(value.size()));
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

long HttpResponseHeader::responseCode() const {
    std::string code = get("Velmo-Response-Code");
    // atol reads a non-numeric value as 0.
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
