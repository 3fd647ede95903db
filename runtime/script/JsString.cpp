#include "runtime/script/JsString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/TextCodecs.h"
#include "runtime/script/ScriptException.h"
#include "runtime/script/ValueWords.h"

namespace velmo {

namespace {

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

namespace {

JSStringRef makeString(const char* utf8, size_t length, bool wtf8) {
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
    size_t count = 0;
    uint16_t* units =
        wtf8 ? wtf8ToUtf16(utf8, length, &count) : utf8ToUtf16(utf8, static_cast<int64_t>(length), &count);
    JSStringRef s = JSStringCreateWithCharacters(units, count);
    delete[] units;
    return s;
}

JSValueRef makeStringValue(JSContextRef ctx, const char* utf8, size_t length, bool wtf8) {
    JSStringRef s = makeString(utf8, length, wtf8);
    JSValueRef value = JSValueMakeString(ctx, s);
    JSStringRelease(s);
    return value;
}

// Where a piece of text may end: at most kTextPieceBytes after start, never inside a UTF-8
// sequence (a sequence is at most 4 bytes, so at most 3 continuation bytes are given back).
size_t pieceEnd(const char* utf8, size_t start, size_t length) {
    size_t end = start + kTextPieceBytes;
    if (end >= length)
        return length;
    for (int back = 0; back < 3 && (static_cast<uint8_t>(utf8[end]) & 0xC0) == 0x80; ++back)
        --end;
    return end;
}

// The string's UTF-8 (WTF-8 when asked: lone surrogates kept).
std::string stringToUtf8(JSStringRef string, bool wtf8) {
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
    const JSChar* units = JSStringGetCharactersPtr(string);
    size_t count = JSStringGetLength(string);
    return wtf8 ? utf16ToWtf8String(units, count) : utf16ToUtf8String(units, static_cast<int64_t>(count));
}

bool valueToUtf8Within(JSContextRef ctx, JSValueRef value, size_t maxUnits, std::string& out, bool wtf8) {
    if (!value) {
        out = "undefined";
        return true;
    }
    JSValueRef exception = nullptr;
    JSStringRef s = JSValueToStringCopy(ctx, value, &exception);
    if (!s) {
        // An object whose toString throws: the caller goes on with "", the script's author
        // learns why.
        reportFailure("Failed toString", ctx, exception);
        out.clear();
        return true;
    }
    const bool within = JSStringGetLength(s) <= maxUnits;
    if (within)
        out = stringToUtf8(s, wtf8);
    JSStringRelease(s);
    return within;
}

}  // namespace

JSStringRef makeJsString(const char* utf8, size_t length) {
    return makeString(utf8, length, false);
}

JSValueRef makeJsStringValue(JSContextRef ctx, const char* utf8, size_t length) {
    if (length < kLargeTextBytes)
        return makeStringValue(ctx, utf8, length, false);
    return makeLargeJsStringValue(ctx, const_cast<char*>(utf8), length, false);
}

JSValueRef makeLargeJsStringValue(JSContextRef ctx, char* utf8, size_t length, bool owned) {
    std::vector<size_t> starts;
    for (size_t start = 0; start < length; start = pieceEnd(utf8, start, length))
        starts.push_back(start);
    JSValueRef exception = nullptr;
    // Held by the array, which is protected: the engine may collect while later pieces are made.
    JSObjectRef pieces = JSObjectMakeArray(ctx, 0, nullptr, &exception);
    if (pieces)
        JSValueProtect(ctx, pieces);
    // From the last piece to the first, so that an owned block gives back what it no longer holds.
    size_t end = length;
    for (size_t i = starts.size(); pieces && !exception && i-- > 0;) {
        JSObjectSetPropertyAtIndex(ctx, pieces, unsigned(i), makeStringValue(ctx, utf8 + starts[i], end - starts[i], false),
                                   &exception);
        end = starts[i];
        if (owned && end > 0) {
            // Shrinking a large block hands its tail pages back to the system.
            if (char* smaller = static_cast<char*>(std::realloc(utf8, end)))
                utf8 = smaller;
        }
    }
    if (owned)
        std::free(utf8);
    JSValueRef text = nullptr;
    if (pieces && !exception) {
        // The + operator keeps the pieces as they are (a rope): the characters are copied into one
        // run only when a script needs them so, and a game's own String methods are not involved.
        JsString parameter("pieces");
        JSStringRef parameters[] = {parameter.get()};
        JsString body("var text = ''; for (var i = 0; i < pieces.length; ++i) text += pieces[i]; return text;");
        JSObjectRef concatenate = JSObjectMakeFunction(ctx, nullptr, 1, parameters, body.get(), nullptr, 1, &exception);
        JSValueRef argument = pieces;
        if (concatenate && !exception)
            text = JSObjectCallAsFunction(ctx, concatenate, nullptr, 1, &argument, &exception);
    }
    if (pieces)
        JSValueUnprotect(ctx, pieces);
    if (exception || !text || !JSValueIsString(ctx, text)) {
        // Only an engine out of memory refuses a piece or the concatenation.
        reportFailure("Text too large", ctx, exception);
        return makeStringValue(ctx, nullptr, 0, false);
    }
    return text;
}

JSValueRef makeJsStringValueFromWtf8(JSContextRef ctx, std::string_view wtf8) {
    return makeStringValue(ctx, wtf8.data(), wtf8.size(), true);
}

std::string jsStringToUtf8(JSStringRef string) {
    return stringToUtf8(string, false);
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

bool jsValueToUtf8Within(JSContextRef ctx, JSValueRef value, size_t maxUnits, std::string& out) {
    return valueToUtf8Within(ctx, value, maxUnits, out, false);
}

bool jsValueToWtf8Within(JSContextRef ctx, JSValueRef value, size_t maxUnits, std::string& out) {
    return valueToUtf8Within(ctx, value, maxUnits, out, true);
}

std::string jsValueToUtf8(JSContextRef ctx, JSValueRef value) {
    std::string out;
    jsValueToUtf8Within(ctx, value, SIZE_MAX, out);
    return out;
}

}  // namespace velmo
