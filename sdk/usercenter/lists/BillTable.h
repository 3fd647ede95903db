#pragma once
// The bills' currencies as one table: each currency's name and title, and for income and for
// spending the log path and the source filter's options (none: the menu stays hidden). A menu
// choice is sent as "screen" = its position counted from 1; the screen opens with 0 and a type
// switch sends 1. Pure.

#include <array>
#include <span>

namespace velmo::sdk {

enum class BillCurrency { PlatformCoin, StarCoin, Voucher };

struct BillSide {
    const char* path;
    std::span<const char* const> options;
};

struct BillCurrencyRow {
    BillCurrency currency;
    const char* name;   // shown in `showL`
    const char* title;  // the navigation title
    BillSide income;
    BillSide spending;
};

namespace bill_options {
inline constexpr std::array<const char*, 2> kStarIncome{"后台发放", "金币兑换"};
inline constexpr std::array<const char*, 3> kVoucherIncome{"后台代充", "金币兑换", "渠道代充"};
inline constexpr std::array<const char*, 2> kVoucherSpending{"游戏充值", "代理撤回"};
}  // namespace bill_options

inline constexpr std::array<BillCurrencyRow, 3> kBillCurrencies{{
    {BillCurrency::PlatformCoin, "平台币", "平台币明细", {"Userexpand/getptblog", {}}, {"Userexpand/payptblog", {}}},
    {BillCurrency::StarCoin, "星币", "星币明细", {"Sdkhome/getstarcoinlog", bill_options::kStarIncome},
     {"Sdkhome/paystarcoinlog", {}}},
    {BillCurrency::Voucher, "代金券", "代金券明细", {"Sdkhome/getdjqlog", bill_options::kVoucherIncome},
     {"Sdkhome/paydjqlog", bill_options::kVoucherSpending}},
}};

// The currency the screen was opened for: platform coin wins over star coin; neither is voucher.
inline BillCurrency billCurrencyOf(bool isPtb, bool isStars) {
    return isPtb ? BillCurrency::PlatformCoin : isStars ? BillCurrency::StarCoin : BillCurrency::Voucher;
}

inline const BillCurrencyRow& billRow(BillCurrency currency) {
    for (const BillCurrencyRow& row : kBillCurrencies) {
        if (row.currency == currency)
            return row;
    }
    return kBillCurrencies.back();
}

inline const BillSide& billSide(BillCurrency currency, bool income) {
    const BillCurrencyRow& row = billRow(currency);
    return income ? row.income : row.spending;
}

}  // namespace velmo::sdk
