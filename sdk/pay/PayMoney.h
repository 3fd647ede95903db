#pragma once
// The pay centre's money, on decimal texts (DecimalNumber), never on binary floating point: what
// the labels show and what the requests send come from these same functions, so a label shows
// what is charged. Amounts are yuan as the game and the server write them ("9.99"); a factor is a
// discount as decimal text ("0.95"). Pure.

#include <optional>
#include <string>

#include "sdk/core/api/ReplyValue.h"

namespace velmo::sdk::PayMoney {

using OptionalText = std::optional<std::string>;

// printf into a std::string.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An amount the pay centre takes: digits and points only (isNumber:) that also read as one
// decimal number ("1.2.3" passes the first test and fails the second).
bool isAmount(const OptionalText& text);

// The amount less the coupon, never below "0"; "NaN" when either is no decimal.
std::string afterCoupon(const std::string& amount, const std::string& couponMoney);
// The amount times the factor, rounded down to cents, never below "0".
std::string due(const std::string& amount, const std::string& factor);
// Platform coins for an amount: ten to the yuan, a part of a coin charged as a whole one
// ("0.10" is 1 coin, "9.49" 95). "NaN" for no decimal.
std::string coins(const std::string& amount);
// The amount rounded up to whole yuan ("9.01" → "10").
std::string wholeYuan(const std::string& amount);

// A factor from a reply's value: its decimal text when it is a number or a decimal text, else
// "1" (a missing or broken discount charges the full amount, never nothing).
std::string factorFrom(const ReplyField& value);
// A balance from a reply's value; 0 when it is no number.
double balanceFrom(const ReplyField& value);
// The factor as the requests send it ("%.2f") and as the labels show it.
std::string discountArgument(const std::string& factor);
std::string discountLabel(const std::string& factor);
// The subsidy's saving ("优惠%.f%%" of 1 − factor).
std::string savingLabel(const std::string& factor);

}  // namespace velmo::sdk::PayMoney
