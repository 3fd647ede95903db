#include "runtime/core/TextCodecs.h"

#include <iconv.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/DeviceInfo.h"
#include "platform/text/ComposedCharacters.h"

namespace velmo {

// ============================================================================================
// base64
// ============================================================================================

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for alphabet characters, -1 for every other byte.
constexpr auto kBase64Values = [] {
    struct Table {
        int8_t v[256];
    } t{};
    for (int i = 0; i < 256; ++i)
        t.v[i] = -1;
    for (int i = 0; i < 64; ++i)
        t.v[uint8_t(kBase64Alphabet[i])] = int8_t(i);
    return t;
}();

size_t base64Length(size_t n) {
    return (n + 2) / 3 * 4;
}

void base64EncodeInto(const uint8_t* in, size_t n, char* out) {
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t w = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        *out++ = kBase64Alphabet[w >> 18];
        *out++ = kBase64Alphabet[(w >> 12) & 63];
        *out++ = kBase64Alphabet[(w >> 6) & 63];
        *out++ = kBase64Alphabet[w & 63];
    }
    if (size_t rest = n - i) {
        uint32_t w = uint32_t(in[i]) << 16 | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
        *out++ = kBase64Alphabet[w >> 18];
        *out++ = kBase64Alphabet[(w >> 12) & 63];
        *out++ = rest == 2 ? kBase64Alphabet[(w >> 6) & 63] : '=';
        *out++ = '=';
    }
}

}  // namespace

int64_t base64EncodeTo(const void* bytes, size_t n, char* out, size_t capacity) {
    size_t length = base64Length(n);
    if (!out || capacity < length + 1 || (n && !bytes))
        return -1;
    base64EncodeInto(static_cast<const uint8_t*>(bytes), n, out);
    out[length] = '\0';
    return int64_t(length);
}

std::string base64Encode(const void* bytes, size_t n) {
    if (!bytes)
        n = 0;
    std::string text(base64Length(n), '\0');
    base64EncodeInto(static_cast<const uint8_t*>(bytes), n, text.data());
    return text;
}

int64_t base64DecodeTo(const char* text, size_t n, uint8_t* out, size_t capacity) {
    if (!text)
        return n ? -1 : 0;
    size_t written = 0;
    uint32_t group = 0;
    int count = 0;
    for (size_t i = 0; i < n; ++i) {
        int8_t v = kBase64Values.v[uint8_t(text[i])];
        if (v < 0)
            continue;
        group = group << 6 | uint32_t(v);
        if (++count == 4) {
            if (capacity - written < 3)
                return -1;
            out[written++] = uint8_t(group >> 16);
            out[written++] = uint8_t(group >> 8);
            out[written++] = uint8_t(group);
            group = 0;
            count = 0;
        }
    }
    if (count > 1) {
        group <<= 6 * (4 - count);  // the missing characters count as zero bits
        size_t last = size_t(count - 1);
        if (capacity - written < last)
            return -1;
        for (size_t k = 0; k < last; ++k)
            out[written++] = uint8_t(group >> (16 - 8 * k));
    }
    return int64_t(written);
}

std::string base64Decode(const char* text, size_t n) {
    std::string bytes((n + 3) / 4 * 3, '\0');
    int64_t length = base64DecodeTo(text, n, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    bytes.resize(length > 0 ? size_t(length) : 0);
    return bytes;
}

// ============================================================================================
// UTF-8 and UTF-16
// ============================================================================================

static_assert(kUtf8SequenceLength[0x7F] == 1 && kUtf8SequenceLength[0xBF] == 1 && kUtf8SequenceLength[0xC0] == 2 &&
              kUtf8SequenceLength[0xEF] == 3 && kUtf8SequenceLength[0xF7] == 4 && kUtf8SequenceLength[0xFB] == 5 &&
              kUtf8SequenceLength[0xFD] == 6 && kUtf8SequenceLength[0xFE] == 1 && kUtf8SequenceLength[0xFF] == 1);

namespace {

// Payload bits of a first byte for sequences of 2 to 6 bytes: 1F, 0F, 07, 03, 01.
inline uint32_t leadPayload(uint8_t b, size_t length) {
    return b & (0xFFu >> (length + 1));
}

// Calls emit(unit) for every UTF-16 unit of n bytes of UTF-8 text. (Text that ends at a NUL is
// first measured: a sequence cut by the NUL is then cut by the end, which drops it the same way.)
// With kKeepSurrogates (WTF-8), a surrogate's own three-byte sequence, exactly ED A0..BF 80..BF,
// gives its unit; every other sequence reads the same either way.
template <bool kKeepSurrogates = false, typename Emit>
void forEachUtf16Unit(const uint8_t* s, size_t n, Emit&& emit) {
    size_t i = 0;
    while (i < n) {
        // Runs of ASCII, eight bytes at a time: most text crossing to scripts is mostly ASCII.
        for (uint64_t w; i + 8 <= n && (memcpy(&w, s + i, 8), (w & 0x8080808080808080ull) == 0); i += 8)
            for (size_t k = 0; k < 8; ++k)
                emit(uint16_t(s[i + k]));
        if (i >= n)
            break;
        uint8_t b = s[i];
        if (b < 0xC0 || b > 0xFD) {
            emit(uint16_t(b & 0x7F));
            ++i;
            continue;
        }
        size_t length = kUtf8SequenceLength[b];
        size_t k = 1;
        while (k < length && i + k < n && s[i + k] != 0)
            ++k;
        if (k < length) {  // cut short by a NUL or the end: dropped; go on at the cut
            i += k;
            continue;
        }
        uint32_t cp = leadPayload(b, length);
        for (k = 1; k < length; ++k)
            cp = cp << 6 | (s[i + k] & 0x3F);
        if (cp >= 0x10000) {
            if (cp < 0x110000) {
                cp -= 0x10000;
                emit(uint16_t(0xD800 | cp >> 10));
                emit(uint16_t(0xDC00 | (cp & 0x3FF)));
            }
        } else if (cp < 0xD800 || cp > 0xDFFF) {
            emit(uint16_t(cp));
        } else if (kKeepSurrogates && b == 0xED && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
            emit(uint16_t(cp));
        }
        i += length;
    }
}

size_t utf16Length(const uint16_t* u) {
    size_t n = 0;
    while (u[n] != 0)
        ++n;
    return n;
}

// UTF-8 of n UTF-16 units into out (room for 3 bytes a unit), joining surrogate pairs and
// dropping unpaired surrogates (with kKeepSurrogates, WTF-8: writing each as its own three
// bytes); returns the end of what was written.
template <bool kKeepSurrogates = false>
char* writeUtf8(const uint16_t* u, size_t n, char* out) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = u[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
                out += utf8EncodeChar(0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00), out);
                ++i;
            } else if (kKeepSurrogates) {
                out += utf8EncodeChar(c, out);
            }
            continue;
        }
        out += utf8EncodeChar(c, out);
    }
    return out;
}

}  // namespace

std::string utf16ToUtf8String(const uint16_t* units, int64_t count) {
    if (!units)
        return std::string();
    std::string out;
    utf16ToUtf8Into(units, count >= 0 ? size_t(count) : utf16Length(units), out);
    return out;
}

namespace {

template <bool kKeepSurrogates>
void writeUtf8Into(const uint16_t* units, size_t count, std::string& out) {
    // Most texts are ASCII, a byte a unit: they are written without room made for more.
    size_t ascii = 0;
    while (ascii < count && units[ascii] < 0x80)
        ++ascii;
    if (ascii == count) {
        out.resize(count);
        char* to = out.data();
        for (size_t i = 0; i < count; ++i)
            to[i] = char(units[i]);
        return;
    }
    // A unit gives at most 3 bytes (a pair gives 4 for 2 units).
    out.resize(count * 3);
    out.resize(size_t(writeUtf8<kKeepSurrogates>(units, count, out.data()) - out.data()));
}

template <bool kKeepSurrogates>
uint16_t* readUtf16(const uint8_t* s, size_t n, size_t* outCount) {
    size_t units = 0;
    forEachUtf16Unit<kKeepSurrogates>(s, n, [&](uint16_t) { ++units; });
    uint16_t* out = new uint16_t[units + 1];
    size_t i = 0;
    forEachUtf16Unit<kKeepSurrogates>(s, n, [&](uint16_t unit) { out[i++] = unit; });
    out[units] = 0;
    if (outCount)
        *outCount = units;
    return out;
}

}  // namespace

void utf16ToUtf8Into(const uint16_t* units, size_t count, std::string& out) {
    writeUtf8Into<false>(units, count, out);
}

char* utf16ToUtf8(const uint16_t* units, int64_t count, size_t* outLength) {
    if (!units) {
        if (outLength)
            *outLength = 0;
        return nullptr;
    }
    size_t n = count >= 0 ? size_t(count) : utf16Length(units);
    char* out = new char[n * 3 + 1];
    size_t length = size_t(writeUtf8(units, n, out) - out);
    out[length] = '\0';
    if (outLength)
        *outLength = length;
    return out;
}

uint16_t* utf8ToUtf16(const char* text, int64_t count, size_t* outCount) {
    if (!text) {
        if (outCount)
            *outCount = 0;
        return nullptr;
    }
    size_t n = count >= 0 ? size_t(count) : strlen(text);
    return readUtf16<false>(reinterpret_cast<const uint8_t*>(text), n, outCount);
}

std::string utf16ToWtf8String(const uint16_t* units, size_t count) {
    std::string out;
    if (units)
        writeUtf8Into<true>(units, count, out);
    return out;
}

uint16_t* wtf8ToUtf16(const char* text, size_t count, size_t* outCount) {
    if (!text) {
        if (outCount)
            *outCount = 0;
        return nullptr;
    }
    return readUtf16<true>(reinterpret_cast<const uint8_t*>(text), count, outCount);
}

std::string utf8AsDecoded(std::string_view text) {
    size_t count = 0;
    uint16_t* units = readUtf16<false>(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &count);
    std::string out;
    writeUtf8Into<false>(units, count, out);
    delete[] units;
    return out;
}

size_t utf8CharCount(const char* text, int64_t count) {
    if (!text)
        return 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
    // Up to the NUL is the same as counted up to it: a character the NUL cuts runs past the end.
    size_t n = count >= 0 ? size_t(count) : strlen(text);
    size_t chars = 0;
    for (size_t i = 0; i < n;) {
        size_t length = kUtf8SequenceLength[s[i]];
        if (length > n - i)
            break;
        ++chars;
        i += length;
    }
    return chars;
}

uint32_t utf8DecodeChar(const char* p) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(p);
    uint8_t b = s[0];
    if (b < 0xC0 || b > 0xFD)
        return b & 0x7F;
    size_t length = kUtf8SequenceLength[b];
    uint32_t cp = leadPayload(b, length);
    for (size_t k = 1; k < length && s[k] != 0; ++k)
        cp = cp << 6 | (s[k] & 0x3F);
    return cp;
}

int utf8EncodeChar(uint32_t cp, char* out) {
    static constexpr uint8_t kLeadPrefix[7] = {0, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    int length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : cp < 0x200000 ? 4 : cp < 0x4000000 ? 5 : 6;
    if (!out)
        return length;
    for (int k = length - 1; k > 0; --k) {
        out[k] = char(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    out[0] = char(kLeadPrefix[length] | (cp & (0x7Fu >> (length == 1 ? 0 : length))));
    return length;
}

// ============================================================================================
// charsets
// ============================================================================================

namespace {

// IANA names (and their common aliases) whose iconv spelling differs or that iconv lacks.
struct CharsetAlias {
    const char* iana;
    const char* iconvName;
};
constexpr CharsetAlias kCharsetAliases[] = {
    {"x-sjis", "SHIFT_JIS"},       {"sjis", "SHIFT_JIS"},         {"shift-jis", "SHIFT_JIS"},
    {"ms_kanji", "SHIFT_JIS"},     {"x-gbk", "GBK"},              {"x-euc-jp", "EUC-JP"},
    {"ks_c_5601-1987", "CP949"},   {"x-mac-roman", "MACINTOSH"},  {"iso-8859-8-i", "ISO-8859-8"},
    {"unicode-1-1-utf-8", "UTF-8"}, {"x-unicode20utf8", "UTF-8"}, {"x-user-defined", "ISO-8859-1"},
};

// The iconv name for an IANA charset name, or empty when the name cannot be one: names are
// letters, digits and ".:_+-" only, which also keeps iconv's "//" suffixes (which would switch
// on transliteration or skipping) out of reach of whoever names the charset.
std::string iconvCharsetName(const char* charset) {
    std::string name;
    const char* s = charset;
    while (*s == ' ' || *s == '\t')
        ++s;
    for (; *s; ++s) {
        char c = *s;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || strchr(".:_+-", c) != nullptr;
        if (!ok)
            break;
        name.push_back(c);
    }
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s || name.empty() || name.size() > 64)
        return std::string();
    for (const CharsetAlias& alias : kCharsetAliases)
        if (name == alias.iana)
            return alias.iconvName;
    return name;
}

}  // namespace

char* convertCharset(const void* bytes, size_t n, size_t* outLength, const char* charset) {
    if (outLength)
        *outLength = 0;
    if (!bytes || !charset)
        return nullptr;
    std::string from = iconvCharsetName(charset);
    if (from.empty())
        return nullptr;
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == iconv_t(-1))
        return nullptr;

    size_t capacity = n * 2 + 16;
    char* out = static_cast<char*>(malloc(capacity));
    size_t used = 0;
    char* in = const_cast<char*>(static_cast<const char*>(bytes));
    size_t inLeft = n;
    bool ok = out != nullptr;
    // The last round (null input) flushes the shift state of stateful charsets (ISO-2022-JP).
    for (bool flushing = false; ok;) {
        char* dst = out + used;
        size_t dstLeft = capacity - used - 1;  // one byte kept for the NUL
        size_t r = flushing ? iconv(cd, nullptr, nullptr, &dst, &dstLeft) : iconv(cd, &in, &inLeft, &dst, &dstLeft);
        used = size_t(dst - out);
        if (r != size_t(-1)) {
            if (flushing)
                break;
            flushing = true;
            continue;
        }
        if (errno != E2BIG) {  // EILSEQ: not decodable; EINVAL: the text ends inside a character
            ok = false;
            break;
        }
        size_t grown = capacity * 2;
        char* bigger = static_cast<char*>(realloc(out, grown));
        if (!bigger) {
            ok = false;
            break;
        }
        out = bigger;
        capacity = grown;
    }
    iconv_close(cd);
    if (!ok) {
        free(out);
        return nullptr;
    }
    out[used] = '\0';
    if (outLength)
        *outLength = used;
    return out;
}

std::u16string truncateComposed(const std::u16string& text, size_t n) {
    if (text.size() <= n)
        return text;
    return text.substr(0, platform::ComposedCharacters(text).rangeAt(n).start);
}

// ============================================================================================
// JSON and system
// ============================================================================================

std::string jsonToString(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

uint32_t packVersion(const char* text) {
    static constexpr uint32_t kShift[3] = {24, 16, 0};
    static constexpr uint32_t kLimit[3] = {0xFF, 0xFF, 0xFFFF};
    uint32_t packed = 0;
    const char* s = text ? text : "";
    for (int field = 0; field < 3; ++field) {
        if (*s < '0' || *s > '9')
            break;
        uint32_t v = 0;
        while (*s >= '0' && *s <= '9') {
            v = v * 10 + uint32_t(*s++ - '0');
            if (v > kLimit[field])
                v = kLimit[field];
        }
        packed |= v << kShift[field];
        if (*s != '.')
            break;
        ++s;
    }
    return packed;
}

uint32_t systemVersion() {
    static std::atomic<uint32_t> cached{0};
    uint32_t v = cached.load(std::memory_order_relaxed);
    if (v == 0) {  // a 0 result is not remembered, so a system that reports none is asked again
        v = packVersion(platform::DeviceInfo::systemVersion().c_str());
        cached.store(v, std::memory_order_relaxed);
    }
    return v;
}

std::string toValidUtf8(std::string_view text) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](size_t k) { return uint8_t(text[k]); };
        uint8_t b = byte(i);
        if (b < 0x80) {
            // Mostly the whole text (header lists, JSON keys): appended a run at a time.
            size_t end = i + 1;
            while (end < text.size() && byte(end) < 0x80)
                ++end;
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        size_t length = (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
        bool ok = length != 0 && i + length <= text.size();
        for (size_t k = 1; ok && k < length; ++k)
            ok = (byte(i + k) & 0xC0) == 0x80;
        if (ok && length == 3) {  // no overlong form, no surrogate
            uint8_t second = byte(i + 1);
            ok = !(b == 0xE0 && second < 0xA0) && !(b == 0xED && second >= 0xA0);
        }
        if (ok && length == 4) {  // no overlong form, nothing above U+10FFFF
            uint8_t second = byte(i + 1);
            ok = !(b == 0xF0 && second < 0x90) && !(b == 0xF4 && second >= 0x90);
        }
        if (ok) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

}  // namespace velmo
