/*
 * Learns how the engine packs numbers by reading its own value word for 0, tests that guess
 * against the public API, and stores it in gValueWords so the inline makers and readers can skip
 * the engine. Until initValueWords succeeds, gValueWords stays all zero and every conversion goes
 * through the public API. setValueWordsDirect switches the direct path using the saved learned
 * copy. jsValueGetType answers numbers and immediates straight from the word.
 */
#include "runtime/script/ValueWords.h"

#include <cmath>
#include <limits>

#include "runtime/core/Logger.h"

namespace velmo {

// Zero-initialised, so direct is false until initValueWords writes it; every inline reader in the
// header reads it.
ValueWordEncoding gValueWords;

namespace {

// What the self-check learned, kept so tests can switch paths and back.
ValueWordEncoding gLearned;

double bitsToDouble(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Any two NaNs match whatever their payload, since the encoding makes NaN canonical; other values
// compare bit for bit, so 0.0 and -0.0 differ.
bool sameNumber(double a, double b) {
    if (a != a || b != b)
        return a != a && b != b;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

namespace detail {

// A null value pointer and undefined both give 0, as on the direct path; with a null exception
// pointer, a throwing valueOf is dropped.
double toNumberSlow(JSContextRef ctx, JSValueRef value) {
    if (!value)
        return 0;
    switch (JSValueGetType(ctx, value)) {
    case kJSTypeBoolean:
        return JSValueToBoolean(ctx, value) ? 1.0 : 0.0;
    case kJSTypeUndefined:
    case kJSTypeNull:
        return 0;
    default:
        return JSValueToNumber(ctx, value, nullptr);
    }
}

bool toBoolSlow(JSContextRef ctx, JSValueRef value) {
    return value && JSValueToBoolean(ctx, value);
}

}  // namespace detail

bool valueWordsAgreeWithEngine(JSContextRef ctx, const ValueWordEncoding& e) {
    // A zero tag would make isNumberWord false for every word, so the candidate fails before any
    // probe.
    if (e.numberTag == 0 || e.doubleOffset == 0)
        return false;
    const double probes[] = {
        0.0, -0.0, 1.0, -1.0, 5.5, -5.5, 0.5,
        2147483647.0, -2147483648.0, 2147483648.0, -2147483649.0,
        4294967295.0, 9007199254740992.0, 1e300, -1e300, 4.9e-324,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        bitsToDouble(0x7ff4000000000001ull), bitsToDouble(0xfff8000000000000ull),
        bitsToDouble(0xffffffffffffffffull),
    };
    for (double d : probes) {
        JSValueRef engine = JSValueMakeNumber(ctx, d);
        uint64_t ours = detail::makeNumberWord(d, e);
        // The built word must equal the engine's word exactly, not merely decode to the same
        // number.
        if (ours != wordOf(engine))
            return false;
        uint64_t w = wordOf(engine);
        if (!detail::isNumberWord(w, e) || !JSValueIsNumber(ctx, valueOfWord(ours)))
            return false;
        // An int32 word holds the integer in its low half; any other number word is the double's
        // bits plus the offset.
        double back = detail::isInt32Word(w, e) ? static_cast<int32_t>(static_cast<uint32_t>(w))
                                                : detail::doubleOfWord(w, e);
        if (!sameNumber(back, JSValueToNumber(ctx, engine, nullptr)))
            return false;
        bool truth = back != 0 && back == back;
        if (truth != JSValueToBoolean(ctx, engine))
            return false;
    }
    struct Immediate {
        JSValueRef engine;
        uint64_t word;
        JSType type;
    } immediates[] = {
        {JSValueMakeNull(ctx), valueword::kNull, kJSTypeNull},
        {JSValueMakeBoolean(ctx, false), valueword::kFalse, kJSTypeBoolean},
        {JSValueMakeBoolean(ctx, true), valueword::kTrue, kJSTypeBoolean},
        {JSValueMakeUndefined(ctx), valueword::kUndefined, kJSTypeUndefined},
    };
    for (const Immediate& im : immediates) {
        if (wordOf(im.engine) != im.word || JSValueGetType(ctx, im.engine) != im.type)
            return false;
        // An immediate that looks like a number word would be misread by the direct readers.
        if (detail::isNumberWord(im.word, e))
            return false;
    }
    // Cells must fall outside both ranges.
    JSStringRef text = JSStringCreateWithUTF8CString("probe");
    JSValueRef string = JSValueMakeString(ctx, text);
    JSStringRelease(text);
    JSValueRef object = JSObjectMake(ctx, nullptr, nullptr);
    for (JSValueRef cell : {string, object}) {
        uint64_t w = wordOf(cell);
        // Cell pointers must lie at or above 16 and outside the number tag, or jsValueGetType
        // would misclassify them.
        if (w < 16 || detail::isNumberWord(w, e))
            return false;
    }
    return true;
}

bool initValueWords(JSContextRef ctx) {
    uint64_t zero = wordOf(JSValueMakeNumber(ctx, 0));
    ValueWordEncoding candidate;
    candidate.numberTag = static_cast<uint32_t>(zero >> 32);
    // The engine's 0 is an int32 word, so its high half is the tag. With tag 0xfffe: zero is
    // 0xfffe000000000000, zero<<1 is 0xfffc000000000000, and the XOR gives an offset of
    // 0x0002000000000000.
    candidate.doubleOffset = zero ^ (zero << 1);
    // Words are only pointers of 64 bits on 64-bit builds.
    candidate.direct = sizeof(void*) == 8 && valueWordsAgreeWithEngine(ctx, candidate);
    if (!candidate.direct) {
        VELMO_LOGW("script values: the engine's value words did not pass the self-check; "
                   "using the public conversions");
        // Resetting keeps direct false in both globals, so setValueWordsDirect cannot turn it back
        // on.
        candidate = ValueWordEncoding{};
    }
    gLearned = candidate;
    gValueWords = candidate;
    return candidate.direct;
}

void setValueWordsDirect(bool on) {
    gValueWords = gLearned;
    // Turning the path on only works when the learned encoding passed.
    gValueWords.direct = on && gLearned.direct;
}

JSType jsValueGetType(JSContextRef ctx, JSValueRef value) {
    uint64_t w = wordOf(value);
    if (w == 0)
        return kJSTypeNull;
    if (gValueWords.direct) {
        if (detail::isNumberWord(w, gValueWords))
            return kJSTypeNumber;
        // Words below 16 other than 0, null, false and true read as undefined.
        if (w < 16) {
            if (w == valueword::kNull)
                return kJSTypeNull;
            if (w == valueword::kFalse || w == valueword::kTrue)
                return kJSTypeBoolean;
            return kJSTypeUndefined;
        }
    }
    return JSValueGetType(ctx, value);
}

bool jsValueIsArray(JSContextRef ctx, JSValueRef value) {
    // The cheap object test runs first, so numbers and immediates never reach JSValueIsArray.
    return jsValueIsObject(ctx, value) && JSValueIsArray(ctx, value);
}

}  // namespace velmo
