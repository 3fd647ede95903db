/*
 * Implements a decimal value as an __int128 mantissa times a power of ten, with a NaN flag for
 * every failure. fromString and the arithmetic build their results through the normalising
 * constructor. Subtraction, multiplication and upward rounding reach a fixed scale through
 * roundedDown, which truncates towards negative infinity. description prints the value back
 * without an exponent.
 */
#include "platform/foundation/DecimalNumber.h"

#include <algorithm>
#include <array>

namespace velmo::platform {

namespace {

constexpr int kMinExponent = -128;
constexpr int kMaxExponent = 127;

// Entry k is 10^k for k up to kMaxDigits; the largest entry is the bound that a mantissa's
// magnitude must stay below.
constexpr auto kPowersOfTen = [] {
    std::array<__int128, DecimalNumber::kMaxDigits + 1> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

__int128 magnitude(__int128 m) {
    return m < 0 ? -m : m;
}

}  // namespace

// Normalised: trailing zeros of the mantissa move into the exponent, zero is 0e0, and a mantissa
// past 38 digits or an exponent out of range makes NaN.
DecimalNumber::DecimalNumber(__int128 m, int e) : mantissa(m), exponent(e), nan(false) {
    if (mantissa == 0) {
        exponent = 0;
        return;
    }
    // The exponent test stops the loop at the top exponent, so 1000e126 ends as 100e127, with the
    // extra zeros left in the mantissa.
    while (mantissa % 10 == 0 && exponent < kMaxExponent) {
        mantissa /= 10;
        ++exponent;
    }
    if (magnitude(mantissa) >= kPowersOfTen[kMaxDigits] || exponent < kMinExponent || exponent > kMaxExponent)
        *this = notANumber();
}

DecimalNumber DecimalNumber::notANumber() {
    DecimalNumber n(0, 0);
    n.nan = true;
    return n;
}

DecimalNumber DecimalNumber::fromString(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    __int128 m = 0;
    int digits = 0;       // significant digits taken into m
    int exponent = 0;
    bool sawDigit = false;
    bool sawPoint = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !sawPoint) {
            sawPoint = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        sawDigit = true;
        // Leading zeros add no digit: "0.050" skips the first zero, moves the point once for the
        // zero after it, and ends as 50e-3, which normalises to 5e-2.
        if (m == 0 && c == '0') {
            if (sawPoint)
                --exponent;  // leading zeros after the point only move the point
            continue;
        }
        // Zeros after the first nonzero digit count here, so a text with more than kMaxDigits such
        // digits is NaN even when its normalised value would fit.
        if (++digits > kMaxDigits)
            return notANumber();
        m = m * 10 + (c - '0');
        if (sawPoint)
            --exponent;
    }
    if (!sawDigit)
        return notANumber();
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        if (i == text.size())
            return notANumber();
        int value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + (text[i] - '0');
            // The cap keeps value from overflowing an int; the constructor then rejects any
            // exponent still outside -128 to 127.
            if (value > 10000)
                return notANumber();
        }
        exponent += negativeExponent ? -value : value;
    }
    if (i != text.size())
        return notANumber();
    if (m == 0)
        return DecimalNumber(0, 0);
    return DecimalNumber(negative ? -m : m, exponent);
}

DecimalNumber DecimalNumber::roundedDown(__int128 m, int e, int scale) {
    if (e >= -scale)
        return DecimalNumber(m, e);
    // With m = -1234, e = -3 and scale 2 (-1.234), k is 1: -1234 / 10 is -123 with remainder -4,
    // so the quotient becomes -124, giving -1.24.
    int k = -scale - e;  // digits to drop
    __int128 quotient;
    if (k > kMaxDigits) {
        // |m| < 2^127 < 10^39 <= 10^k: the exact value lies strictly between -1 and 1 units of the
        // scale.
        quotient = m < 0 ? -1 : 0;
    } else {
        quotient = m / kPowersOfTen[k];
        if (m % kPowersOfTen[k] < 0)
            --quotient;  // towards negative infinity
    }
    return DecimalNumber(quotient, -scale);
}

DecimalNumber DecimalNumber::subtracting(const DecimalNumber& other, int scale) const {
    if (nan || other.nan)
        return notANumber();
    // Both sides on the smaller exponent: exact, unless that needs more than 128 bits.
    int e = std::min(exponent, other.exponent);
    __int128 a = mantissa;
    __int128 b = other.mantissa;
    int shiftA = exponent - e;
    int shiftB = other.exponent - e;
    // A nonzero side that would be shifted by more than kMaxDigits places cannot fit, and a zero
    // side needs no shift, so only the first case is NaN.
    if ((a != 0 && shiftA > kMaxDigits) || (b != 0 && shiftB > kMaxDigits))
        return notANumber();
    __int128 difference;
    // 1.5 minus 0.25 aligns 15e-1 and 25e-2 on e = -2 as 150 and 25, then rounds 125e-2 to the
    // scale.
    if ((a != 0 && __builtin_mul_overflow(a, kPowersOfTen[std::min(shiftA, kMaxDigits)], &a)) ||
        (b != 0 && __builtin_mul_overflow(b, kPowersOfTen[std::min(shiftB, kMaxDigits)], &b)) ||
        __builtin_sub_overflow(a, b, &difference))
        return notANumber();
    return roundedDown(difference, e, scale);
}

DecimalNumber DecimalNumber::multiplying(const DecimalNumber& other, int scale) const {
    if (nan || other.nan)
        return notANumber();
    __int128 product;
    if (__builtin_mul_overflow(mantissa, other.mantissa, &product))
        return notANumber();
    return roundedDown(product, exponent + other.exponent, scale);
}

DecimalNumber DecimalNumber::roundedUp(int scale) const {
    if (nan)
        return notANumber();
    // Up is down of the negated number, negated back.
    DecimalNumber down = roundedDown(-mantissa, exponent, scale);
    return down.nan ? down : DecimalNumber(-down.mantissa, down.exponent);
}

std::string DecimalNumber::description() const {
    if (nan)
        return "NaN";
    if (mantissa == 0)
        return "0";
    std::string digits;
    for (__int128 m = magnitude(mantissa); m > 0; m /= 10)
        digits.insert(digits.begin(), char('0' + int(m % 10)));
    std::string out = mantissa < 0 ? "-" : "";
    if (exponent >= 0) {
        out += digits;
        out.append(size_t(exponent), '0');
    } else if (digits.size() > size_t(-exponent)) {
        size_t point = digits.size() - size_t(-exponent);
        out += digits.substr(0, point) + "." + digits.substr(point);
    } else {
        out += "0." + std::string(size_t(-exponent) - digits.size(), '0') + digits;
    }
    return out;
}

}  // namespace velmo::platform
