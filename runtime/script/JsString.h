#pragma once
// Text across the bridge: JavaScriptCore strings are UTF-16, native text is UTF-8.
//
// Native to script goes through the runtime's UTF-8 decoder (TextCodecs) rather than
// JSStringCreateWithUTF8CString, which stops at the first NUL byte: texts may hold NUL and must
// arrive whole. Pure ASCII without NUL (most names and keys) takes the engine's own path, which
// keeps it as an 8-bit string. Script to native takes the engine's UTF-8 conversion, and the
// runtime's (surrogate pairs joined, unpaired surrogates dropped) for text the engine refuses.
// Web Storage alone keeps unpaired surrogates, through the WTF-8 forms below.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo {

// An owned JSStringRef, released when it goes. Movable, not copyable.
class JsString {
public:
    JsString() = default;
    // Takes over a string the caller owns (from a JSStringCreate or Copy call).
    explicit JsString(JSStringRef adopted) : string(adopted) {}
    explicit JsString(std::string_view utf8);
    JsString(JsString&& other) noexcept : string(other.string) { other.string = nullptr; }
    JsString& operator=(JsString&& other) noexcept;
    JsString(const JsString&) = delete;
    JsString& operator=(const JsString&) = delete;
    ~JsString() {
        if (string)
            JSStringRelease(string);
    }

    JSStringRef get() const { return string; }
    // Hands the reference to the caller.
    JSStringRef release() {
        JSStringRef s = string;
        string = nullptr;
        return s;
    }

private:
    JSStringRef string = nullptr;
};

// Text of this many bytes or more reaches scripts as a concatenation of pieces, each made on
// its own: converted whole, it would take the engine's UTF-16 working copy of twice its size
// beside the bytes and the engine string made of them, four times the text at once. The
// engine keeps the concatenation as its pieces (a rope) until a script needs the characters in
// one run (a search, a JSON.parse), and then makes that run once.
inline constexpr size_t kLargeTextBytes = size_t(4) << 20;
inline constexpr size_t kTextPieceBytes = size_t(1) << 20;

// A script string of UTF-8 text in pieces (above). With `owned`, utf8 is a block from malloc
// that the call takes: it is consumed from its end, shrinking as each piece is made, and freed,
// so the bytes and the pieces together hold little more than the text once. An engine out of
// memory gives the empty text, reported.
JSValueRef makeLargeJsStringValue(JSContextRef ctx, char* utf8, size_t length, bool owned);

// A new engine string from UTF-8 bytes (NUL bytes included); the caller releases it. Never null.
JSStringRef makeJsString(const char* utf8, size_t length);
inline JSStringRef makeJsString(std::string_view utf8) {
    return makeJsString(utf8.data(), utf8.size());
}
// A script string value from UTF-8 bytes (in pieces from kLargeTextBytes on).
JSValueRef makeJsStringValue(JSContextRef ctx, const char* utf8, size_t length);
inline JSValueRef makeJsStringValue(JSContextRef ctx, std::string_view utf8) {
    return makeJsStringValue(ctx, utf8.data(), utf8.size());
}

// A script string value from WTF-8 (TextCodecs.h): UTF-8 whose lone surrogates' own three-byte
// sequences come back as those units, for text that must reach the script exactly as it left.
JSValueRef makeJsStringValueFromWtf8(JSContextRef ctx, std::string_view wtf8);

// UTF-8 of an engine string; a null string gives "".
std::string jsStringToUtf8(JSStringRef string);
// The same into a malloc'd, NUL-terminated block the caller frees; null (length 0) only when
// the string is null or memory runs out.
char* jsStringToMallocUtf8(JSStringRef string, size_t* length);
// The value's ToString as UTF-8. No value (word 0) reads as "undefined", as a missing string
// argument does; a ToString that throws prints "Failed toString" and the exception, and gives "".
// The one conversion of script values to native text (bindings, the DOM's jsValueToString).
std::string jsValueToUtf8(JSContextRef ctx, JSValueRef value);
// The same, unless the text has more than `maxUnits` UTF-16 units: then false, and nothing is
// converted. UTF-8 takes at least a byte a unit, so a caller that keeps at most that many bytes
// refuses a larger text before its conversion (which reserves three bytes a unit) makes a copy.
bool jsValueToUtf8Within(JSContextRef ctx, JSValueRef value, size_t maxUnits, std::string& out);
// The same as WTF-8: the text's lone surrogates are kept instead of dropped.
bool jsValueToWtf8Within(JSContextRef ctx, JSValueRef value, size_t maxUnits, std::string& out);

}  // namespace velmo
