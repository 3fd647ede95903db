#include "runtime/script/JsString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/script/ValueWords.h"

namespace velmo {

namespace {

// Sequence length by lead byte, in UTF-8's early form of up to six bytes: 1 for ASCII and for
// stray continuation bytes, 2 for C0-DF, 3 for E0-EF, 4 for F0-F7, 5 for F8-FB, 6 for FC-FD.
int sequenceLength(uint8_t lead) {
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    if (lead < 0xFE)
        return 6;
    return 1;
}

// Decodes UTF-8 into UTF-16 units; out must hold `length` units (never more are written).
// A sequence is decoded by its lead byte; a code point from 0x10000 to 0x10FFFF becomes a
// surrogate pair, larger ones and encoded surrogates are dropped; any other byte gives itself
// with its top bit cleared; a sequence cut short by the end or by a NUL is dropped.
size_t decodeUtf8(const uint8_t* in, size_t length, JSChar* out) {
    size_t n = 0;
    size_t i = 0;
    while (i < length) {
        uint8_t lead = in[i];
        int len = sequenceLength(lead);
        if (len == 1) {
            out[n++] = lead & 0x7F;
            ++i;
            continue;
        }
        if (i + len > length) {
            i = length;
            break;
        }
        uint32_t cp = lead & (0x7F >> len);
        bool cut = false;
        for (int k = 1; k < len; ++k) {
            uint8_t c = in[i + k];
            if (c == 0) {
                cut = true;
                i += k;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cut)
            continue;
        i += len;
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        if (cp >= 0x10000) {
            if (cp >= 0x110000)
                continue;
            cp -= 0x10000;
            out[n++] = static_cast<JSChar>(0xD800 | (cp >> 10));
            out[n++] = static_cast<JSChar>(0xDC00 | (cp & 0x3FF));
        } else {
            out[n++] = static_cast<JSChar>(cp);
        }
    }
    return n;
}

bool isPlainAscii(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == 0 || c >= 0x80)
            return false;
    }
    return true;
}

// UTF-16 units that well-formed UTF-8 stands for: one per sequence, two for 4-byte ones.
size_t utf16UnitsOf(const char* utf8, size_t length) {
    size_t units = 0;
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = static_cast<uint8_t>(utf8[i]);
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The engine's own conversion into `buffer` (capacity from JSStringGetMaximumUTF8CStringSize);
// the byte length, or -1 when it stopped early: it stops silently at an unpaired surrogate.
long engineUtf8(JSStringRef string, char* buffer, size_t capacity) {
    size_t written = JSStringGetUTF8CString(string, buffer, capacity);
    if (written == 0)
        return -1;
    size_t bytes = written - 1;
    if (utf16UnitsOf(buffer, bytes) != JSStringGetLength(string))
        return -1;
    return static_cast<long>(bytes);
}

}  // namespace

JsString::JsString(std::string_view utf8) : string(makeJsString(utf8.data(), utf8.size())) {}

JsString& JsString::operator=(JsString&& other) noexcept {
    if (this != &other) {
        if (string)
            JSStringRelease(string);
        string = other.string;
        other.string = nullptr;
    }
    return *this;
}

JSStringRef makeJsString(const char* utf8, size_t length) {
    if (!utf8 || length == 0)
        return JSStringCreateWithCharacters(nullptr, 0);
    // The engine's own path keeps ASCII as an 8-bit string; it needs a terminated copy.
    if (isPlainAscii(utf8, length)) {
        constexpr size_t kStackBytes = 256;
        if (length < kStackBytes) {
            char terminated[kStackBytes];
            std::memcpy(terminated, utf8, length);
            terminated[length] = '\0';
            return JSStringCreateWithUTF8CString(terminated);
        }
        std::string copy(utf8, length);
        return JSStringCreateWithUTF8CString(copy.c_str());
    }
    // Every UTF-16 unit comes from at least one byte, so `length` units always suffice.
    constexpr size_t kStackUnits = 256;
    JSChar stackUnits[kStackUnits];
    std::vector<JSChar> heapUnits;
    JSChar* units = stackUnits;
    if (length > kStackUnits) {
        heapUnits.resize(length);
        units = heapUnits.data();
    }
    size_t n = decodeUtf8(reinterpret_cast<const uint8_t*>(utf8), length, units);
    return JSStringCreateWithCharacters(units, n);
}

JSValueRef makeJsStringValue(JSContextRef ctx, const char* utf8, size_t length) {
    JSStringRef s = makeJsString(utf8, length);
    JSValueRef value = JSValueMakeString(ctx, s);
    JSStringRelease(s);
    return value;
}

void appendUtf16AsUtf8(const JSChar* units, size_t count, std::string& out) {
    out.reserve(out.size() + count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            } else {
                continue;  // a high surrogate without its low half
            }
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}

std::string jsStringToUtf8(JSStringRef string) {
    std::string out;
    if (!string)
        return out;
    // The engine's conversion is the fast path (an 8-bit string needs no UTF-16 copy); text
    // with unpaired surrogates takes ours.
    size_t capacity = JSStringGetMaximumUTF8CStringSize(string);
    constexpr size_t kStackBytes = 512;
    if (capacity <= kStackBytes) {
        char buffer[kStackBytes];
        long bytes = engineUtf8(string, buffer, capacity);
        if (bytes >= 0) {
            out.assign(buffer, static_cast<size_t>(bytes));
            return out;
        }
    } else {
        out.resize(capacity);
        long bytes = engineUtf8(string, out.data(), capacity);
        if (bytes >= 0) {
            out.resize(static_cast<size_t>(bytes));
            return out;
        }
        out.clear();
    }
    appendUtf16AsUtf8(JSStringGetCharactersPtr(string), JSStringGetLength(string), out);
    return out;
}

char* jsStringToMallocUtf8(JSStringRef string, size_t* length) {
    *length = 0;
    if (!string)
        return nullptr;
    size_t capacity = JSStringGetMaximumUTF8CStringSize(string);
    char* block = static_cast<char*>(std::malloc(capacity));
    if (!block)
        return nullptr;
    long bytes = engineUtf8(string, block, capacity);
    if (bytes >= 0) {
        *length = static_cast<size_t>(bytes);
        return block;
    }
    std::free(block);
    std::string text = jsStringToUtf8(string);
    block = static_cast<char*>(std::malloc(text.size() + 1));
    if (!block)
        return nullptr;
    std::memcpy(block, text.c_str(), text.size() + 1);
    *length = text.size();
    return block;
}

std::string jsValueToUtf8(JSContextRef ctx, JSValueRef value) {
    if (!value)
        return "undefined";
    JSValueRef exception = nullptr;
    JSStringRef s = JSValueToStringCopy(ctx, value, &exception);
    if (!s)
        return std::string();
    std::string out = jsStringToUtf8(s);
    JSStringRelease(s);
    return out;
}

}  // namespace velmo
