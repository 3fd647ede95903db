// The XML form of a property list: <plist> around one value; <dict> holds <key> and value pairs.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/foundation/Base64.h"
#include "platform/foundation/PropertyListForms.h"
#include "platform/foundation/Utf8.h"

namespace velmo::platform {

namespace {

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Strips XML white space from both ends. It is used for integer, real and date content, never for
// strings.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isXmlSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isXmlSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Shifts the year to start in March so that a leap day ends it. For 1970-01-01: y is 1969, era
    // 4, yoe 369, doy 306 and doe 135080, and 4 × 146097 + 135080 − 719468 = 0. For 2001-01-01 the
    // result is 11323 days, which is 978307200 seconds.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Reads by moving one position p through the text. Each reading method starts at p and leaves it
// past what it consumed, and fail keeps the first reason given.
class XmlReader {
public:
    explicit XmlReader(std::string_view bytes) : s(bytes) {}

    bool read(Value& out) {
        // A UTF-8 byte order mark is passed over.
        if (s.substr(0, 3) == "\xEF\xBB\xBF")
            p = 3;
        Tag tag;
        if (!skipMisc() || !readTag(tag) || tag.closing)
            return fail("no root element");
        // The root may be a plist element around exactly one value, or a bare value with no plist
        // around it.
        if (tag.name == "plist") {
            if (tag.empty)
                return fail("empty plist element");
            Tag inner;
            if (!skipMisc() || !readTag(inner) || inner.closing || !value(inner, 0, out))
                return fail("bad value in plist element");
            Tag close;
            if (!skipMisc() || !readTag(close) || !close.closing || close.name != "plist")
                return fail("plist element not closed");
        } else if (!value(tag, 0, out)) {
            return false;
        }
        // Only white space, comments, processing instructions or a document type may follow the
        // value.
        if (!skipMisc() || p != s.size())
            return fail("content after the property list");
        return true;
    }

    const std::string& error() const { return message; }

private:
    struct Tag {
        std::string_view name;
        bool closing = false;
        bool empty = false;  // <name/>
    };

    bool fail(const char* why) {
        if (message.empty())
            message = why;
        return false;
    }

    bool startsWith(std::string_view prefix) const { return s.substr(p, prefix.size()) == prefix; }

    // Moves p past the next occurrence of end; p is unchanged when end is not found.
    bool skipPast(std::string_view end) {
        size_t at = s.find(end, p);
        if (at == std::string_view::npos)
            return false;
        p = at + end.size();
        return true;
    }

    // White space, comments, processing instructions and the document type between elements.
    bool skipMisc() {
        for (;;) {
            while (p < s.size() && isXmlSpace(s[p]))
                ++p;
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return fail("unclosed comment");
            } else if (startsWith("<?")) {
                if (!skipPast("?>"))
                    return fail("unclosed processing instruction");
            } else if (startsWith("<!DOCTYPE")) {
                if (!skipPast(">"))
                    return fail("unclosed document type");
            } else {
                return true;
            }
        }
    }

    // Leaves p just past the tag's >. The name stops at white space, > or /.
    bool readTag(Tag& tag) {
        if (p >= s.size() || s[p] != '<')
            return fail("text where an element was expected");
        ++p;
        tag = Tag();
        if (p < s.size() && s[p] == '/') {
            tag.closing = true;
            ++p;
        }
        size_t start = p;
        while (p < s.size() && !isXmlSpace(s[p]) && s[p] != '>' && s[p] != '/')
            ++p;
        tag.name = s.substr(start, p - start);
        if (tag.name.empty())
            return fail("element without a name");
        // Attributes are passed over (quoted values may hold ">" or "/").
        char quote = 0;
        for (; p < s.size(); ++p) {
            char c = s[p];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                // A / right before > marks an empty element such as <true/>; a tag such as </a/>
                // is refused.
                tag.empty = p > start && s[p - 1] == '/';
                ++p;
                return !(tag.empty && tag.closing) || fail("bad closing tag");
            }
        }
        return fail("unclosed tag");
    }

    // The character content up to the end tag of `name`, entities and CDATA resolved and line
    // ends normalised as XML does.
    bool text(const Tag& open, std::string& out) {
        // An empty element has no content and needs no end tag.
        if (open.empty)
            return true;
        for (;;) {
            if (p >= s.size())
                return fail("unclosed element");
            char c = s[p];
            if (c == '<') {
                if (startsWith("<![CDATA[")) {
                    // CDATA content is copied as it stands, with no entity or line-end handling.
                    size_t end = s.find("]]>", p + 9);
                    if (end == std::string_view::npos)
                        return fail("unclosed CDATA section");
                    out.append(s.substr(p + 9, end - p - 9));
                    p = end + 3;
                    continue;
                }
                if (startsWith("<!--")) {
                    if (!skipPast("-->"))
                        return fail("unclosed comment");
                    continue;
                }
                // Any element other than the matching end tag makes the read fail.
                Tag close;
                if (!readTag(close) || !close.closing || close.name != open.name)
                    return fail("element inside a text element");
                return true;
            }
            if (c == '&') {
                if (!entity(out))
                    return false;
                continue;
            }
            // Both \r\n and a lone \r become one \n.
            if (c == '\r') {
                out.push_back('\n');
                ++p;
                if (p < s.size() && s[p] == '\n')
                    ++p;
                continue;
            }
            out.push_back(c);
            ++p;
        }
    }

    bool entity(std::string& out) {
        // The ; must come within 12 characters of the &, so a name holds at most 11 characters,
        // enough for &#x0010FFFF;.
        size_t end = s.find(';', p);
        if (end == std::string_view::npos || end - p > 12)
            return fail("bad entity");
        std::string_view name = s.substr(p + 1, end - p - 1);
        p = end + 1;
        static constexpr struct {
            std::string_view name;
            char c;
        } kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& e : kNamed)
            if (name == e.name) {
                out.push_back(e.c);
                return true;
            }
        if (name.size() < 2 || name[0] != '#')
            return fail("unknown entity");
        // Numeric references such as &#65; or &#x41; give A. Zero, surrogates and values above
        // U+10FFFF are refused, and strtoul must consume every digit.
        bool hex = name[1] == 'x';
        std::string digits(name.substr(hex ? 2 : 1));
        if (digits.empty() || digits.size() > 8)
            return fail("bad character reference");
        char* stop = nullptr;
        unsigned long c = strtoul(digits.c_str(), &stop, hex ? 16 : 10);
        if (*stop || c == 0 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            return fail("bad character reference");
        appendUtf8(out, uint32_t(c));
        return true;
    }

    // The end tag must follow at once, with not even white space between, because readTag is
    // called without skipMisc.
    bool closeEmptyElement(const Tag& open) {
        if (open.empty)
            return true;
        Tag close;
        return (readTag(close) && close.closing && close.name == open.name) || fail("element should be empty");
    }

    // Depth and the object budget are checked for every element, each dictionary value included.
    bool value(const Tag& open, int depth, Value& out) {
        if (depth > PropertyList::kMaxDepth)
            return fail("nesting too deep");
        if (++built > PropertyList::kMaxObjects)
            return fail("too many objects");
        std::string_view name = open.name;
        if (name == "dict" || name == "array")
            return collection(open, depth, out);
        if (name == "true" || name == "false") {
            out = Value(name == "true");
            return closeEmptyElement(open);
        }
        std::string content;
        if (!text(open, content))
            return false;
        // String content keeps its white space; integer, real and date content is trimmed.
        if (name == "string") {
            out = Value(std::move(content));
            return true;
        }
        if (name == "integer")
            return integer(trimmed(content), out);
        if (name == "real") {
            std::string t(trimmed(content));
            char* stop = nullptr;
            // strtod must consume the whole trimmed text, so "1.5x" is refused.
            double d = strtod(t.c_str(), &stop);
            if (t.empty() || *stop)
                return fail("bad real");
            out = Value(d);
            return true;
        }
        if (name == "date")
            return date(trimmed(content), out);
        if (name == "data") {
            std::string bytes;
            // Base64, with white space in the content skipped.
            if (!base64Decode(content, bytes, Base64Skip::WhiteSpace))
                return fail("bad data");
            out = Value(std::move(bytes));
            return true;
        }
        return fail("unknown element");
    }

    // Collects children until the matching end tag. A dict alternates key elements with values,
    // and a later duplicate key replaces the earlier value. An empty <dict/> or <array/> gives an
    // empty collection.
    bool collection(const Tag& open, int depth, Value& out) {
        bool dict = open.name == "dict";
        Value::Array items;
        Value::Dictionary entries;
        if (!open.empty) {
            for (;;) {
                Tag tag;
                if (!skipMisc() || !readTag(tag))
                    return false;
                if (tag.closing) {
                    if (tag.name != open.name)
                        return fail("mismatched end tag");
                    break;
                }
                std::string key;
                if (dict) {
                    if (tag.name != "key")
                        return fail("dictionary entry without a key");
                    // A <key/> gives the empty key. The value must be the next element, with only
                    // white space, comments and the like between.
                    if (!text(tag, key) || !skipMisc() || !readTag(tag) || tag.closing)
                        return fail("dictionary key without a value");
                }
                Value item;
                if (!value(tag, depth + 1, item))
                    return false;
                if (dict)
                    entries.insert_or_assign(std::move(key), std::move(item));
                else
                    items.push_back(std::move(item));
            }
        }
        out = dict ? Value(std::move(entries)) : Value(std::move(items));
        return true;
    }

    // Parses a sign, an optional 0x prefix and the digits into a 128-bit magnitude, then negates
    // it in two's complement when the sign is minus.
    bool integer(std::string_view t, Value& out) {
        bool negative = !t.empty() && t[0] == '-';
        if (!t.empty() && (t[0] == '-' || t[0] == '+'))
            t.remove_prefix(1);
        int base = 10;
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
            base = 16;
            t.remove_prefix(2);
        }
        if (t.empty())
            return fail("bad integer");
        // Magnitudes below 2^127 are kept in two halves; larger ones are refused.
        uint64_t high = 0;
        uint64_t low = 0;
        for (char c : t) {
            int digit = c >= '0' && c <= '9' ? c - '0'
                        : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                           : -1;
            if (digit < 0)
                return fail("bad integer");
            // Multiplying first and dividing back catches a wrap of the 128-bit product; when v is
            // 0 nothing can wrap.
            unsigned __int128 v = (unsigned __int128)high << 64 | low;
            unsigned __int128 next = v * unsigned(base) + unsigned(digit);
            if (next / unsigned(base) != v && v != 0)
                return fail("integer out of range");
            high = uint64_t(next >> 64);
            low = uint64_t(next);
        }
        // Refuses magnitudes of 2^127 or more, whose top bit would read as the sign.
        if (high >> 63)
            return fail("integer out of range");
        if (negative) {
            // For example, -9223372036854775808 has magnitude 2^63, so high is 0 and low is 2^63.
            // Negated, high is all ones and low is still 2^63, which wideInteger turns into
            // INT64_MIN.
            unsigned __int128 v = -((unsigned __int128)high << 64 | low);
            high = uint64_t(v >> 64);
            low = uint64_t(v);
        }
        out = wideInteger(high, low);
        return true;
    }

    // ISO 8601 in the form the platform writes: "2024-05-06T07:08:09Z".
    bool date(std::string_view t, Value& out) {
        int y, mo, d, h, mi, sec;
        char z = 0;
        std::string text(t);
        // The text must be exactly 20 characters with a trailing Z, so UTC only. A second of 60 is
        // accepted.
        if (text.size() != 20 ||
            sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &z) != 7 || z != 'Z' ||
            mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60)
            return fail("bad date");
        // Seconds since 1970 as a real: 2001-01-01T00:00:00Z gives 978307200.
        out = Value(double(daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + sec));
        return true;
    }

    std::string_view s;
    size_t p = 0;
    size_t built = 0;
    std::string message;
};

}  // namespace

// why is empty on success, since fail was never called.
bool readXmlPropertyList(std::string_view bytes, Value& out, std::string& why) {
    XmlReader reader(bytes);
    bool ok = reader.read(out);
    why = reader.error();
    return ok;
}

}  // namespace velmo::platform
