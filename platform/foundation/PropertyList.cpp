#include "platform/foundation/PropertyList.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/foundation/Base64.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Utf8.h"

namespace velmo::platform {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr double kReferenceDateOffset = 978307200.0;

Value uidValue(uint64_t n) {
    return Value(Value::Dictionary{{"CF$UID", Value(int64_t(n))}});
}

// A 128-bit two's-complement integer (high and low halves) as a Value: an integer when it fits,
// else the nearest real.
Value wideInteger(uint64_t high, uint64_t low) {
    if ((high == 0 && low <= uint64_t(INT64_MAX)) || (high == ~uint64_t(0) && low > uint64_t(INT64_MAX)))
        return Value(int64_t(low));
    return Value(double(int64_t(high)) * 18446744073709551616.0 + double(low));
}

// ============================================================================================
// Binary form ("bplist00"): objects addressed through an offset table, described by a 32-byte
// trailer at the end of the file.
// ============================================================================================

class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes) : b(bytes) {}

    bool read(Value& out) {
        if (b.size() < 8 + 32)
            return fail("too short for a binary property list");
        const size_t trailer = b.size() - 32;
        offsetSize = uint8_t(b[trailer + 6]);
        refSize = uint8_t(b[trailer + 7]);
        uint64_t count = be(trailer + 8, 8);
        uint64_t top = be(trailer + 16, 8);
        uint64_t table = be(trailer + 24, 8);
        if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8)
            return fail("bad integer sizes in the trailer");
        if (count == 0 || top >= count || table < 8 || table > trailer || count > (trailer - table) / offsetSize)
            return fail("offset table out of range");
        objectCount = count;
        tableOffset = size_t(table);
        visiting.assign(size_t(count), false);
        return object(top, 0, out);
    }

    const std::string& error() const { return message; }

private:
    bool fail(const char* why) {
        if (message.empty())
            message = why;
        return false;
    }

    uint64_t be(size_t at, size_t n) const {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | uint8_t(b[at + i]);
        return v;
    }

    // True when n bytes from `at` lie inside the object area (between the header and the table).
    bool inside(size_t at, uint64_t n) const { return at <= tableOffset && n <= tableOffset - at; }

    // The count that follows a marker whose low nibble is 15: an integer object of its own.
    bool length(size_t& at, uint8_t nibble, uint64_t& out) const {
        if (nibble != 15) {
            out = nibble;
            return true;
        }
        if (!inside(at, 1))
            return false;
        uint8_t marker = uint8_t(b[at]);
        size_t n = size_t(1) << (marker & 15);
        if ((marker & 0xF0) != 0x10 || n > 8 || !inside(at + 1, n))
            return false;
        out = be(at + 1, n);
        at += 1 + n;
        return true;
    }

    bool object(uint64_t index, int depth, Value& out) {
        if (index >= objectCount)
            return fail("object reference out of range");
        if (depth > PropertyList::kMaxDepth)
            return fail("nesting too deep");
        if (visiting[size_t(index)])
            return fail("cyclic object reference");
        if (++built > PropertyList::kMaxObjects)
            return fail("too many objects");
        uint64_t at64 = be(tableOffset + size_t(index) * offsetSize, offsetSize);
        if (at64 < 8 || at64 >= tableOffset)
            return fail("object offset out of range");
        size_t at = size_t(at64);
        uint8_t marker = uint8_t(b[at++]);
        uint8_t nibble = marker & 15;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x00)
                out = Value();
            else if (marker == 0x08 || marker == 0x09)
                out = Value(marker == 0x09);
            else
                return fail("unknown simple object");
            return true;
        case 0x1: {
            size_t n = size_t(1) << (nibble & 7);
            if (nibble > 4 || !inside(at, n))
                return fail("bad integer");
            if (n == 16)
                out = wideInteger(be(at, 8), be(at + 8, 8));
            else if (n == 8)
                out = Value(int64_t(be(at, 8)));
            else
                out = Value(int64_t(be(at, n)));  // shorter integers are unsigned
            return true;
        }
        case 0x2:
        case 0x3: {
            bool date = marker >> 4 == 0x3;
            if ((date && marker != 0x33) || (nibble != 2 && nibble != 3) || !inside(at, size_t(1) << nibble))
                return fail("bad real or date");
            double d = nibble == 2 ? double(std::bit_cast<float>(uint32_t(be(at, 4))))
                                   : std::bit_cast<double>(be(at, 8));
            out = Value(date ? d + kReferenceDateOffset : d);
            return true;
        }
        case 0x4:
        case 0x5:
        case 0x6: {
            uint64_t n = 0;
            if (!length(at, nibble, n))
                return fail("bad length");
            uint64_t bytes = marker >> 4 == 0x6 ? n * 2 : n;
            if (n > tableOffset || !inside(at, bytes))
                return fail("string or data out of range");
            std::string text;
            if (marker >> 4 == 0x4) {
                text.assign(b.data() + at, size_t(n));
            } else if (marker >> 4 == 0x5) {
                for (size_t i = 0; i < n; ++i)
                    appendUtf8(text, uint8_t(b[at + i]));  // bytes above 127 read as Latin-1
            } else {
                std::u16string units(size_t(n), u'\0');
                for (size_t i = 0; i < n; ++i)
                    units[i] = char16_t(be(at + 2 * i, 2));
                appendUtf16AsUtf8(text, units.data(), units.size());  // a lone surrogate reads as U+FFFD
            }
            out = Value(std::move(text));
            return true;
        }
        case 0x8:
            if (!inside(at, nibble + 1u))
                return fail("bad UID");
            out = uidValue(be(at, nibble + 1u));
            return true;
        case 0xA:
        case 0xD: {
            uint64_t n = 0;
            if (!length(at, nibble, n))
                return fail("bad length");
            bool dict = marker >> 4 == 0xD;
            uint64_t refs = dict ? n * 2 : n;
            if (n > tableOffset || !inside(at, refs * refSize))
                return fail("collection out of range");
            visiting[size_t(index)] = true;
            bool ok = dict ? dictionary(at, size_t(n), depth, out) : array(at, size_t(n), depth, out);
            visiting[size_t(index)] = false;
            return ok;
        }
        default:
            return fail("unknown object type");
        }
    }

    bool array(size_t at, size_t n, int depth, Value& out) {
        Value::Array items(n);
        for (size_t i = 0; i < n; ++i)
            if (!object(be(at + i * refSize, refSize), depth + 1, items[i]))
                return false;
        out = Value(std::move(items));
        return true;
    }

    bool dictionary(size_t at, size_t n, int depth, Value& out) {
        Value::Dictionary entries;
        for (size_t i = 0; i < n; ++i) {
            Value key;
            Value item;
            if (!object(be(at + i * refSize, refSize), depth + 1, key) ||
                !object(be(at + (n + i) * refSize, refSize), depth + 1, item))
                return false;
            if (!key.string())
                return fail("dictionary key is not a string");
            entries.insert_or_assign(*key.string(), std::move(item));
        }
        out = Value(std::move(entries));
        return true;
    }

    std::string_view b;
    uint8_t offsetSize = 0;
    uint8_t refSize = 0;
    uint64_t objectCount = 0;
    size_t tableOffset = 0;
    std::vector<bool> visiting;  // objects on the path from the top: a repeat is a cycle
    size_t built = 0;
    std::string message;
};

// ============================================================================================
// XML form: <plist> around one value; <dict> holds <key> and value pairs.
// ============================================================================================

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isXmlSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isXmlSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

class XmlReader {
public:
    explicit XmlReader(std::string_view bytes) : s(bytes) {}

    bool read(Value& out) {
        if (s.substr(0, 3) == "\xEF\xBB\xBF")
            p = 3;
        Tag tag;
        if (!skipMisc() || !readTag(tag) || tag.closing)
            return fail("no root element");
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
        if (open.empty)
            return true;
        for (;;) {
            if (p >= s.size())
                return fail("unclosed element");
            char c = s[p];
            if (c == '<') {
                if (startsWith("<![CDATA[")) {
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

    bool closeEmptyElement(const Tag& open) {
        if (open.empty)
            return true;
        Tag close;
        return (readTag(close) && close.closing && close.name == open.name) || fail("element should be empty");
    }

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
        if (name == "string") {
            out = Value(std::move(content));
            return true;
        }
        if (name == "integer")
            return integer(trimmed(content), out);
        if (name == "real") {
            std::string t(trimmed(content));
            char* stop = nullptr;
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
            if (!base64Decode(content, bytes, Base64Skip::WhiteSpace))
                return fail("bad data");
            out = Value(std::move(bytes));
            return true;
        }
        return fail("unknown element");
    }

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
            unsigned __int128 v = (unsigned __int128)high << 64 | low;
            unsigned __int128 next = v * unsigned(base) + unsigned(digit);
            if (next / unsigned(base) != v && v != 0)
                return fail("integer out of range");
            high = uint64_t(next >> 64);
            low = uint64_t(next);
        }
        if (high >> 63)
            return fail("integer out of range");
        if (negative) {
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
        if (text.size() != 20 ||
            sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &z) != 7 || z != 'Z' ||
            mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60)
            return fail("bad date");
        out = Value(double(daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + sec));
        return true;
    }

    std::string_view s;
    size_t p = 0;
    size_t built = 0;
    std::string message;
};

}  // namespace

Value PropertyList::read(std::string_view bytes, std::string_view name) {
    Value out;
    bool ok;
    std::string why;
    if (bytes.substr(0, 8) == "bplist00") {
        BinaryReader reader(bytes);
        ok = reader.read(out);
        why = reader.error();
    } else {
        XmlReader reader(bytes);
        ok = reader.read(out);
        why = reader.error();
    }
    if (!ok) {
        systemLog("PropertyList: %.*s is not a readable property list (%s)", int(name.size()), name.data(),
                  why.c_str());
        return Value();
    }
    return out;
}

Value::Dictionary PropertyList::readDictionaryFile(const std::string& path) {
    std::string bytes;
    bool missing = false;
    if (!readFileText(path, bytes, &missing)) {
        if (!missing)
            systemLog("PropertyList: cannot read %s", path.c_str());
        return {};
    }
    Value list = read(bytes, path);
    if (const Value::Dictionary* dict = list.dictionary())
        return *dict;
    if (!list.isNull())
        systemLog("PropertyList: %s does not hold a dictionary", path.c_str());
    return {};
}

}  // namespace velmo::platform
