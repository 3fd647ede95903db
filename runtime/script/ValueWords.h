#pragma once
// JavaScriptCore value words for numbers and booleans.
//
// On 64-bit builds a JSValueRef is the engine's NaN-boxed value itself, so numbers and booleans
// can be made and read without entering the engine. That matters inside callbacks: every API
// call takes the engine's lock again (about 60 ns), as much as half of a whole trivial call.
// The encoding is internal to the engine and has changed between versions (the int32 tag and
// the double offset moved), so it is learned at start from the engine's own word for 0 and
// checked against the public calls on a set of probes (signed zeros, int32 edges, NaN with and
// without payload, infinities, immediates). Only when every probe agrees are words built and read
// here; otherwise every function below calls the public API.
//
// Word layout when the direct path is on (derived, not assumed):
// - a word whose high half shares a bit with the number tag is a number; an int32 is the tag in
//   the high half and the integer in the low half; a double is its IEEE bits plus the offset;
// - a word below 16 is an immediate: 0 "no value", 2 null, 6 false, 7 true, 10 undefined;
// - anything else is a cell (string, object, symbol, bigint) and goes to the engine.
// Word 0 also stands for an argument past the end of a call: it reads as 0, false and null.
//
// NaN is made canonical before encoding: a NaN with a high payload plus the offset would wrap
// into the cell range and the engine would take it for a pointer.

#include <JavaScriptCore/JavaScript.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace velmo {

// The learned encoding. Written once by initValueWords; read on every conversion.
struct ValueWordEncoding {
    uint32_t numberTag = 0;
    uint64_t doubleOffset = 0;
    bool direct = false;
};
extern ValueWordEncoding gValueWords;

namespace valueword {
constexpr uint64_t kNoValue = 0;
constexpr uint64_t kNull = 2;
constexpr uint64_t kFalse = 6;
constexpr uint64_t kTrue = 7;
constexpr uint64_t kUndefined = 10;
constexpr uint64_t kCanonicalNaNBits = 0x7ff8000000000000ull;
}  // namespace valueword

inline uint64_t wordOf(JSValueRef value) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value));
}
inline JSValueRef valueOfWord(uint64_t word) {
    return reinterpret_cast<JSValueRef>(static_cast<uintptr_t>(word));
}

// Learns the encoding from the engine and runs the self-check; true when the direct path is on.
// Called by the script engine at start (any live context will do; the encoding is per process).
bool initValueWords(JSContextRef ctx);
// Whether words are built and read directly (false before initValueWords).
inline bool valueWordsDirect() { return gValueWords.direct; }
// Tests run the same tables through both paths. Turning the direct path on only takes effect
// when the self-check has passed.
void setValueWordsDirect(bool on);
// The self-check alone, against an encoding candidate; exposed for tests.
bool valueWordsAgreeWithEngine(JSContextRef ctx, const ValueWordEncoding& candidate);

namespace detail {
inline bool isNumberWord(uint64_t w, const ValueWordEncoding& e) {
    return ((w >> 32) & e.numberTag) != 0;
}
inline bool isInt32Word(uint64_t w, const ValueWordEncoding& e) {
    return (w >> 32) == e.numberTag;
}
inline double doubleOfWord(uint64_t w, const ValueWordEncoding& e) {
    uint64_t bits = w - e.doubleOffset;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
inline uint64_t makeNumberWord(double d, const ValueWordEncoding& e) {
    if (d >= -2147483648.0 && d <= 2147483647.0) {
        int32_t i = static_cast<int32_t>(d);
        if (static_cast<double>(i) == d && (i != 0 || !std::signbit(d)))
            return (static_cast<uint64_t>(e.numberTag) << 32) | static_cast<uint32_t>(i);
    }
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    if (d != d)
        bits = valueword::kCanonicalNaNBits;
    return bits + e.doubleOffset;
}
// Truncation toward zero into a signed 64-bit integer with saturation; NaN gives 0.
inline int64_t truncateToInt64(double d) {
    if (d != d)
        return 0;
    if (d >= 9223372036854775807.0)
        return INT64_MAX;
    if (d <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(d);
}
double toNumberSlow(JSContextRef ctx, JSValueRef value);
bool toBoolSlow(JSContextRef ctx, JSValueRef value);
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Makers

inline JSValueRef jsValueMakeNumber(JSContextRef ctx, double d) {
    if (gValueWords.direct)
        return valueOfWord(detail::makeNumberWord(d, gValueWords));
    return JSValueMakeNumber(ctx, d);
}
inline JSValueRef jsValueMakeBool(JSContextRef ctx, bool b) {
    if (gValueWords.direct)
        return valueOfWord(b ? valueword::kTrue : valueword::kFalse);
    return JSValueMakeBoolean(ctx, b);
}
inline JSValueRef jsValueMakeUndefined(JSContextRef ctx) {
    if (gValueWords.direct)
        return valueOfWord(valueword::kUndefined);
    return JSValueMakeUndefined(ctx);
}
inline JSValueRef jsValueMakeNull(JSContextRef ctx) {
    if (gValueWords.direct)
        return valueOfWord(valueword::kNull);
    return JSValueMakeNull(ctx);
}

// ---------------------------------------------------------------------------------------------
// Readers. None of them throws into the caller: an exception raised by a conversion of a cell
// (a valueOf that throws) is dropped and the conversion gives NaN or false.

// The number: int32 and double words directly; true 1, other immediates (no value, null, false,
// undefined) 0; cells through the engine's ToNumber (NaN when they are no number).
inline double jsValueToNumber(JSContextRef ctx, JSValueRef value) {
    if (gValueWords.direct) {
        uint64_t w = wordOf(value);
        if (detail::isNumberWord(w, gValueWords)) {
            if (detail::isInt32Word(w, gValueWords))
                return static_cast<int32_t>(static_cast<uint32_t>(w));
            return detail::doubleOfWord(w, gValueWords);
        }
        if (w < 16)
            return w == valueword::kTrue ? 1.0 : 0.0;
    }
    return detail::toNumberSlow(ctx, value);
}

// JavaScript truthiness: non-zero int32, a double other than 0 and NaN, true; cells through the
// engine's ToBoolean.
inline bool jsValueToBool(JSContextRef ctx, JSValueRef value) {
    if (gValueWords.direct) {
        uint64_t w = wordOf(value);
        if (detail::isNumberWord(w, gValueWords)) {
            if (detail::isInt32Word(w, gValueWords))
                return static_cast<uint32_t>(w) != 0;
            double d = detail::doubleOfWord(w, gValueWords);
            return d != 0 && d == d;
        }
        if (w < 16)
            return w == valueword::kTrue;
    }
    return detail::toBoolSlow(ctx, value);
}

// The low 32 bits of the number truncated toward zero to a 64-bit integer (NaN gives 0): the
// modular reading scripts expect of GLenum and GLuint arguments (0xFFFFFFFF stays all ones).
inline uint32_t jsValueToUInt32(JSContextRef ctx, JSValueRef value) {
    if (gValueWords.direct) {
        uint64_t w = wordOf(value);
        if (detail::isInt32Word(w, gValueWords))
            return static_cast<uint32_t>(w);
    }
    return static_cast<uint32_t>(
        static_cast<uint64_t>(detail::truncateToInt64(jsValueToNumber(ctx, value))));
}
inline int32_t jsValueToInt32(JSContextRef ctx, JSValueRef value) {
    return static_cast<int32_t>(jsValueToUInt32(ctx, value));
}
// Truncated toward zero to a signed 64-bit integer, NaN giving 0 (buffer offsets).
inline int64_t jsValueToInt64(JSContextRef ctx, JSValueRef value) {
    return detail::truncateToInt64(jsValueToNumber(ctx, value));
}

// The engine's type; no value counts as null, immediates are answered without the engine.
JSType jsValueGetType(JSContextRef ctx, JSValueRef value);
// False for no value, immediates and numbers without asking the engine.
inline bool jsValueIsObject(JSContextRef ctx, JSValueRef value) {
    uint64_t w = wordOf(value);
    if (w == 0)
        return false;
    if (gValueWords.direct && (w < 16 || detail::isNumberWord(w, gValueWords)))
        return false;
    return JSValueIsObject(ctx, value);
}
// The array test (Array.isArray).
bool jsValueIsArray(JSContextRef ctx, JSValueRef value);

}  // namespace velmo
