/*
 * Pay-centre money done on decimal texts. Each amount is parsed into a DecimalNumber, computed at
 * a fixed scale and written back as text. The reply readers turn numbers or numeric texts into the
 * same form. Only the label and argument formatting goes through double.
 */
#include "sdk/pay/PayMoney.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/DecimalNumber.h"
#include "sdk/core/URLEncode.h"
#include "sdk/pay/PayTexts.h"

namespace velmo::sdk::PayMoney {

using platform::DecimalNumber;

namespace {

constexpr int kCents = 2;

// Parses with DecimalNumber's own rules; a text that is not a decimal becomes NaN.
DecimalNumber decimal(const std::string& text) { return DecimalNumber::fromString(text); }

// Only a negative result is raised to "0", so a NaN passes through as its description.
std::string atLeastZero(const DecimalNumber& n) { return n.isNegative() ? "0" : n.description(); }

double toDouble(const std::string& factor) { return strtod(factor.c_str(), nullptr); }

// A number, or a text that reads as one decimal number, as decimal text; none for the rest.
std::optional<std::string> decimalText(const ReplyField& value) {
    if (!value || !(value->isNumber() || value->string()))
        return std::nullopt;
    std::optional<std::string> text = ReplyValue::text(value);
    DecimalNumber n = DecimalNumber::fromString(text.value_or(""));
    if (n.isNaN())
        return std::nullopt;
    return n.description();
}

}  // namespace

// The arguments are copied first because the sizing call uses up the first list. A negative size
// (an encoding error) gives an empty string. The second call writes size + 1 bytes, which includes
// the terminator.
std::string formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int size = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}

bool isAmount(const OptionalText& text) {
    return URLEncode::isNumber(text) && !decimal(*text).isNaN();
}

std::string afterCoupon(const std::string& amount, const std::string& couponMoney) {
    // For example, "9.99" less a coupon of "10" is negative, which yields "0".
    return atLeastZero(decimal(amount).subtracting(decimal(couponMoney), kCents));
}

std::string due(const std::string& amount, const std::string& factor) {
    return atLeastZero(decimal(amount).multiplying(decimal(factor), kCents));
}

// Multiplying by ten first, then rounding up to whole coins: "9.49" gives 94.9 and then 95.
std::string coins(const std::string& amount) {
    // Exact: a product of two decimals keeps every digit below the largest scale.
    DecimalNumber tenfold = decimal(amount).multiplying(DecimalNumber::fromString("10"), DecimalNumber::kMaxDigits);
    return tenfold.roundedUp(0).description();
}

std::string wholeYuan(const std::string& amount) { return decimal(amount).roundedUp(0).description(); }

// A missing or non-decimal value charges the full amount, at factor "1".
std::string factorFrom(const ReplyField& value) { return decimalText(value).value_or("1"); }

double balanceFrom(const ReplyField& value) {
    std::optional<std::string> text = decimalText(value);
    return text ? toDouble(*text) : 0;
}

std::string discountArgument(const std::string& factor) { return formatted("%.2f", toDouble(factor)); }

// Factor "0.95" gives 9.5, shown as the one-decimal discount text.
std::string discountLabel(const std::string& factor) { return formatted(PayTexts::kDiscount, toDouble(factor) * 10); }

std::string savingLabel(const std::string& factor) {
    // Factor "0.95" gives about 5, which "%.f" prints as 5.
    return formatted(PayTexts::kSaving, (1 - toDouble(factor)) * 100);
}

}  // namespace velmo::sdk::PayMoney
