/*
 * Tests ValueWords, which learns how the engine encodes values in 64-bit words: the number tag of
 * the int32 form and the offset added to doubles. When a self-check passes, ValueWords builds and
 * reads numbers, booleans, null and undefined directly on those words. Otherwise it falls back to
 * the public API. Each test compares the two paths, or the direct path alone, with the engine's
 * public API, for random doubles and conversion edge cases. setValueWordsDirect switches paths,
 * and ScriptTest's TearDown switches the direct path back on.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "ScriptTestContext.h"
#include "runtime/script/ValueWords.h"

namespace velmo::test {
namespace {

using ValueWords = ScriptTest;

// memcpy moves the bits between double and uint64_t without breaking aliasing rules.
double fromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
uint64_t bitsOf(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Zero is stored in the int32 form, so the high half of its word must equal the learned number
// tag. The expected offset is derived from the same word rather than from a constant written in
// the test.
TEST_F(ValueWords, SelfCheckTurnsTheDirectPathOnForThisEngine) {
    ASSERT_TRUE(valueWordsDirect()) << "the engine's value words failed the self-check";
    uint64_t zero = wordOf(JSValueMakeNumber(ctx, 0));
    EXPECT_EQ(gValueWords.numberTag, zero >> 32);
    EXPECT_EQ(gValueWords.doubleOffset, zero ^ (zero << 1));
    // One bit: the offset that moves doubles clear of the int32 and cell ranges.
    EXPECT_EQ(gValueWords.doubleOffset & (gValueWords.doubleOffset - 1), 0u);
}

TEST_F(ValueWords, AWrongEncodingIsRefused) {
    // The learned encoding must pass the check. An offset moved to another bit, a different tag,
    // or a default-constructed encoding must fail. The ternary makes sure the wrong offset really
    // differs from the learned one.
    ValueWordEncoding learned = gValueWords;
    ValueWordEncoding wrongOffset = learned;
    wrongOffset.doubleOffset = learned.doubleOffset == (1ull << 48) ? 1ull << 49 : 1ull << 48;
    ValueWordEncoding wrongTag = learned;
    wrongTag.numberTag = 0xffff0000;
    EXPECT_TRUE(valueWordsAgreeWithEngine(ctx, learned));
    EXPECT_FALSE(valueWordsAgreeWithEngine(ctx, wrongOffset));
    EXPECT_FALSE(valueWordsAgreeWithEngine(ctx, wrongTag));
    EXPECT_FALSE(valueWordsAgreeWithEngine(ctx, ValueWordEncoding{}));
}

// Words built here equal the engine's own, and words read here equal the engine's reading,
// for random bit patterns (NaN payloads, denormals, infinities), int32 values and edges.
TEST_F(ValueWords, RandomDoublesAgreeWithThePublicApi) {
    ASSERT_TRUE(valueWordsDirect());
    // A fixed seed makes every run test the same patterns.
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<int64_t> int32s(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 100000; ++i) {
        double d;
        // Four kinds of input rotate. Any bit pattern. A forced all-ones exponent with random
        // mantissa and sign, giving NaNs and infinities. An exact int32. An int32 plus 0.5 (when i
        // % 8 == 3) or plus 2^31 (when i % 8 == 7), which is no longer an int32.
        switch (i % 4) {
        case 0: d = fromBits(rng()); break;                                    // any pattern
        case 1: d = fromBits(0x7ff0000000000000ull | rng() | (rng() << 63)); break;  // NaN/Inf
        case 2: d = static_cast<double>(int32s(rng)); break;
        default: d = static_cast<double>(int32s(rng)) + (i % 8 == 3 ? 0.5 : 2147483648.0); break;
        }
        JSValueRef engine = JSValueMakeNumber(ctx, d);
        JSValueRef ours = jsValueMakeNumber(ctx, d);
        // The words must match bit for bit, so the maker must produce the same NaN and int32
        // choices as the engine.
        ASSERT_EQ(wordOf(ours), wordOf(engine)) << "bits " << std::hex << bitsOf(d);
        double read = jsValueToNumber(ctx, engine);
        double expected = JSValueToNumber(ctx, engine, nullptr);
        // NaN results are compared only as NaN, since their payloads may differ.
        if (std::isnan(expected))
            ASSERT_TRUE(std::isnan(read)) << std::hex << bitsOf(d);
        else
            ASSERT_EQ(bitsOf(read), bitsOf(expected)) << std::hex << bitsOf(d);
        ASSERT_EQ(jsValueToBool(ctx, engine), JSValueToBoolean(ctx, engine));
    }
}

TEST_F(ValueWords, NaNWithAHighPayloadStaysANumber) {
    // All ones plus the offset would wrap into the cell range if it were not made canonical.
    for (uint64_t bits : {0xffffffffffffffffull, 0xfff8000000000001ull, 0x7ff4000000000000ull}) {
        JSValueRef v = jsValueMakeNumber(ctx, fromBits(bits));
        EXPECT_EQ(jsValueGetType(ctx, v), kJSTypeNumber);
        JSValueRef args[] = {v};
        JSObjectRef isNaN = JSValueToObject(ctx, eval("isNaN"), nullptr);
        EXPECT_TRUE(JSValueToBoolean(ctx, JSObjectCallAsFunction(ctx, isNaN, nullptr, 1, args, nullptr)));
    }
}

TEST_F(ValueWords, IntegralNumbersUseTheInt32FormAndOthersTheDoubleForm) {
    ASSERT_TRUE(valueWordsDirect());
    auto isInt32 = [&](double d) {
        // A word is in the int32 form when its high half equals the number tag. -0.0 must take the
        // double form to keep its sign. 2^31 is out of range, while -2^31 fits.
        return (wordOf(jsValueMakeNumber(ctx, d)) >> 32) == gValueWords.numberTag;
    };
    EXPECT_TRUE(isInt32(5.0));
    EXPECT_TRUE(isInt32(0.0));
    EXPECT_TRUE(isInt32(-2147483648.0));
    EXPECT_FALSE(isInt32(5.5));
    EXPECT_FALSE(isInt32(-0.0));
    EXPECT_FALSE(isInt32(2147483648.0));
}

struct ConversionCase {
    // One row: the script (or null for the word 0), then the expected number, truth, int32, uint32
    // and type.
    const char* script;  // null: the word 0 (an argument past the end)
    double number;       // NaN: expect NaN
    bool truth;
    int32_t int32;
    uint32_t uint32;
    JSType type;
};

// The readers on both paths: the direct words and the public API fallback must agree.
TEST_F(ValueWords, ReadersFollowTheAdapterRulesOnBothPaths) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The int32 and uint32 readers wrap modulo 2^32: 4294967295 gives -1 and 2^31 gives INT32_MIN.
    // 1e300 saturates to INT64_MAX, whose low 32 bits are all ones, giving -1. -Infinity gives 0.
    // A valueOf that throws reads as NaN, yet the object is still true.
    const ConversionCase cases[] = {
        {nullptr, 0, false, 0, 0, kJSTypeNull},
        {"undefined", 0, false, 0, 0, kJSTypeUndefined},
        {"null", 0, false, 0, 0, kJSTypeNull},
        {"true", 1, true, 1, 1, kJSTypeBoolean},
        {"false", 0, false, 0, 0, kJSTypeBoolean},
        {"5", 5, true, 5, 5, kJSTypeNumber},
        {"5.5", 5.5, true, 5, 5, kJSTypeNumber},
        {"-1.9", -1.9, true, -1, 0xffffffffu, kJSTypeNumber},
        {"-0", -0.0, false, 0, 0, kJSTypeNumber},
        {"NaN", nan, false, 0, 0, kJSTypeNumber},
        {"4294967295", 4294967295.0, true, -1, 0xffffffffu, kJSTypeNumber},
        {"2147483648", 2147483648.0, true, INT32_MIN, 0x80000000u, kJSTypeNumber},
        {"-2147483649", -2147483649.0, true, INT32_MAX, 0x7fffffffu, kJSTypeNumber},
        // Truncation saturates at 64 bits before the low half is taken.
        {"1e300", 1e300, true, -1, 0xffffffffu, kJSTypeNumber},
        {"-Infinity", -inf, true, 0, 0, kJSTypeNumber},
        {"'12'", 12, true, 12, 12, kJSTypeString},
        {"'abc'", nan, true, 0, 0, kJSTypeString},
        {"''", 0, false, 0, 0, kJSTypeString},
        {"({valueOf() { return 7.9; }})", 7.9, true, 7, 7, kJSTypeObject},
        {"({valueOf() { throw 1; }})", nan, true, 0, 0, kJSTypeObject},
    };
    // Both paths must pass every row.
    for (bool direct : {true, false}) {
        setValueWordsDirect(direct);
        for (const ConversionCase& c : cases) {
            SCOPED_TRACE(std::string(direct ? "direct " : "api ") + (c.script ? c.script : "(no value)"));
            // The parentheses let object literals parse as expressions instead of blocks.
            JSValueRef v = c.script ? eval(std::string("(") + c.script + ")") : nullptr;
            double n = jsValueToNumber(ctx, v);
            if (std::isnan(c.number))
                EXPECT_TRUE(std::isnan(n));
            else
                EXPECT_EQ(bitsOf(n), bitsOf(c.number));
            EXPECT_EQ(jsValueToBool(ctx, v), c.truth);
            EXPECT_EQ(jsValueToInt32(ctx, v), c.int32);
            EXPECT_EQ(jsValueToUInt32(ctx, v), c.uint32);
            EXPECT_EQ(jsValueGetType(ctx, v), c.type);
            EXPECT_EQ(jsValueIsObject(ctx, v), c.type == kJSTypeObject);
        }
    }
}

TEST_F(ValueWords, MakersGiveWhatScriptsSee) {
    for (bool direct : {true, false}) {
        setValueWordsDirect(direct);
        // -0 is checked through 1/n, which is -Infinity only if the maker kept the sign.
        setGlobal("n", jsValueMakeNumber(ctx, -0.0));
        setGlobal("t", jsValueMakeBool(ctx, true));
        setGlobal("u", jsValueMakeUndefined(ctx));
        setGlobal("z", jsValueMakeNull(ctx));
        EXPECT_EQ(evalString("[1/n, t === true, u === undefined, z === null].join()"),
                  "-Infinity,true,true,true")
            << (direct ? "direct" : "api");
    }
}

}  // namespace
}  // namespace velmo::test
