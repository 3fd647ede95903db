/*
 * Checks DecimalNumber's parsing, its printed form, subtraction and multiplication rounded down at
 * a scale, and rounding up. Anything that cannot be held, from bad text to results past 38 digits,
 * prints as "NaN".
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/DecimalNumber.h"

using velmo::platform::DecimalNumber;

namespace {

// Parses and prints in one step, so a rejected text shows up as "NaN".
std::string read(const char* text) {
    return DecimalNumber::fromString(text).description();
}

// Leading zeros, trailing fraction zeros and the sign of zero drop out, and exponents are written
// out in full; a leading space, a bare exponent, a huge exponent or 39 digits are refused.
TEST(DecimalNumber, TextReadsAndPrintsAsThePlatformPrintsDecimals) {
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {
        {"10.00", "10"}, {"007", "7"},        {"-0", "0"},         {"0.50", "0.5"},    {".5", "0.5"},
        {"5.", "5"},     {"+3", "3"},         {"1e3", "1000"},     {"1.5E-3", "0.0015"}, {"-0.001", "-0.001"},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        // Not numbers: NaN.
        {"", "NaN"},     {".", "NaN"},        {"1.2.3", "NaN"},    {"10a", "NaN"},     {" 1", "NaN"},
        {"1e", "NaN"},   {"--1", "NaN"},      {"1e500", "NaN"},
        {"123456789012345678901234567890123456789", "NaN"},  // 39 digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text), c.printed) << '"' << c.text << '"';
}

TEST(DecimalNumber, ResultsRoundTowardsNegativeInfinityAtTheScale) {
    struct Case {
        const char* a;
        char way;
        const char* b;
        const char* result;
    } cases[] = {
        {"10.00", '-', "3", "7"},        {"6", '*', "0.95", "5.7"},      {"9.99", '*', "0.85", "8.49"},
        {"3", '-', "10.005", "-7.01"},   {"0.001", '-', "0", "0"},      {"-0.001", '-', "0", "-0.01"},
        {"0.1", '-', "0.3", "-0.2"},     {"1", '*', "-0.001", "-0.01"}, {"1e-60", '-', "0", "0"},
        {"-1e-60", '-', "0", "-0.01"},   {"2.5", '*', "4", "10"},       {"NaN", '-', "1", "NaN"},
        // Past 38 digits: NaN where the platform would have rounded.
        {"1e30", '-', "1e-30", "NaN"},
        {"99999999999999999999", '*', "99999999999999999999", "NaN"},
    };
    for (const auto& c : cases) {
        DecimalNumber a = DecimalNumber::fromString(c.a);
        DecimalNumber b = DecimalNumber::fromString(c.b);
        DecimalNumber r = c.way == '-' ? a.subtracting(b, 2) : a.multiplying(b, 2);
        EXPECT_EQ(r.description(), c.result) << c.a << ' ' << c.way << ' ' << c.b;
    }
}

// Ceiling at the scale: 9.41 becomes 10 and −0.5 becomes 0; isNegative is asked of the unrounded
// input, so −0.5 stays negative while NaN does not count as negative.
TEST(DecimalNumber, RoundingUpGoesTowardsPositiveInfinityAndKnowsItsSign) {
    struct Case {
        const char* text;
        int scale;
        const char* up;
        bool negative;
    } cases[] = {
        {"9.41", 0, "10", false}, {"9", 0, "9", false},       {"0.001", 0, "1", false},  {"0", 0, "0", false},
        {"-0.5", 0, "0", true},   {"-1.5", 0, "-1", true},    {"1.001", 2, "1.01", false}, {"1.1", 2, "1.1", false},
        {"1e-60", 0, "1", false}, {"-1e-60", 0, "0", true},   {"NaN", 0, "NaN", false},
    };
    for (const auto& c : cases) {
        DecimalNumber n = DecimalNumber::fromString(c.text);
        EXPECT_EQ(n.roundedUp(c.scale).description(), c.up) << c.text;
        EXPECT_EQ(n.isNegative(), c.negative) << c.text;
    }
}

}  // namespace
