#pragma once
// The pay ways as data: each PayStyle's row icon, the balance its row shows, what the pay button
// does with it and the path it pays through. A style outside the table pays nothing and shows no
// icon. Pure.

#include <cstdint>

namespace velmo::sdk {

// Which balance of the pay-way reply a row shows.
enum class PayBalance { None, Coins, Vouchers, StarCoins };
// What the pay button does.
enum class PayKind { Nothing, Coins, Vouchers, StarCoins, AlipayApp, WeChatPage };

struct PayStyle {
    int64_t style;
    const char* icon;        // "" for none
    PayBalance balance;
    const char* balanceFormat;  // with the balance ("%.f"); null without a balance
    PayKind kind;
    const char* path;        // the order's path for the app and page ways; null for the wallet
    // The amount due is shown and charged in whole units: coins ("%d平台币") or yuan ("%.f元").
    bool wholeCoins() const { return kind == PayKind::Coins; }
    bool wholeYuan() const { return kind == PayKind::Vouchers || kind == PayKind::StarCoins; }

    // The row of a style; a style outside the table gets the empty row (no icon, pays nothing).
    static const PayStyle& of(int64_t style);
};

}  // namespace velmo::sdk
