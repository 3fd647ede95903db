#pragma once
// Stands for NSDecimalNumber as the system computes money with it: decimal numbers read from text
// (decimalNumberWithString:), subtracted or multiplied under a handler that rounds towards
// negative infinity at a given scale and raises nothing (decimalNumberBySubtracting:withBehavior:,
// decimalNumberByMultiplyingBy:withBehavior:), and printed as "%@" prints them: no exponent, no
// trailing zeros ("7", "5.7", "-7.01", "0.05").
//
// A number is a mantissa of at most 38 decimal digits times a power of ten from -128 to 127, as
// NSDecimal's. No binary floating point is involved anywhere. Where NSDecimal would round a result
// that needs more than 38 digits, this gives NaN; text that is not a decimal number also reads as
// NaN, and NaN prints "NaN". Pure; any thread.

#include <string>
#include <string_view>

namespace velmo::platform {

class DecimalNumber {
public:
    static constexpr int kMaxDigits = 38;

    // Text of the form [+-]digits[.digits][(e|E)[+-]digits] (at least one digit in the mantissa,
    // nothing around it); anything else, or a number out of range, is NaN.
    static DecimalNumber fromString(std::string_view text);
    static DecimalNumber notANumber();

    bool isNaN() const { return nan; }
    // Below zero (NaN is not).
    bool isNegative() const { return !nan && mantissa < 0; }

    // The exact result rounded towards negative infinity to `scale` digits after the point (a
    // result with fewer digits stays as it is). NaN when either side is NaN or the result does
    // not fit.
    DecimalNumber subtracting(const DecimalNumber& other, int scale) const;
    DecimalNumber multiplying(const DecimalNumber& other, int scale) const;
    // The number rounded towards positive infinity to `scale` digits after the point (money that
    // is charged in whole units: 9.41 coins are 10).
    DecimalNumber roundedUp(int scale) const;

    std::string description() const;

    bool operator==(const DecimalNumber&) const = default;

private:
    DecimalNumber(__int128 m, int e);
    // The exact value m * 10^e rounded towards negative infinity to `scale` digits.
    static DecimalNumber roundedDown(__int128 m, int e, int scale);

    __int128 mantissa = 0;
    int exponent = 0;
    bool nan = true;
};

}  // namespace velmo::platform
