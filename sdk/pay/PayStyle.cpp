/*
 * Maps a pay style number to its row of data with a linear search of a fixed table. Styles 5 and
 * 31 share the Alipay icon and kind but pay through different paths, as do 6 and 32 for WeChat.
 */
#include "sdk/pay/PayStyle.h"

#include "sdk/pay/PayTexts.h"

namespace velmo::sdk {

namespace {

constexpr const char* kCoinIcon = "zeb_pay_ptbIcon.png";
constexpr const char* kVoucherIcon = "zeb_pay_djqIcon.png";
constexpr const char* kAlipayIcon = "zeb_pay_alipayIcon.png";
constexpr const char* kWeChatIcon = "zeb_pay_wxIcon.png";
constexpr const char* kStarIcon = "qx_tabbar_xin.png";

constexpr PayStyle kStyles[] = {
    {1, kCoinIcon, PayBalance::Coins, PayTexts::kCoinBalance, PayKind::Coins, nullptr},
    {4, kVoucherIcon, PayBalance::Vouchers, PayTexts::kYuanBalance, PayKind::Vouchers, nullptr},
    {5, kAlipayIcon, PayBalance::None, nullptr, PayKind::AlipayApp, "AlipayappBillion/apppay"},
    {6, kWeChatIcon, PayBalance::None, nullptr, PayKind::WeChatPage, "Wxh5Billion/h5pay"},
    {10, kStarIcon, PayBalance::StarCoins, PayTexts::kYuanBalance, PayKind::StarCoins, nullptr},
    {31, kAlipayIcon, PayBalance::None, nullptr, PayKind::AlipayApp, "AlipayappotherBillion/apppay"},
    {32, kWeChatIcon, PayBalance::None, nullptr, PayKind::WeChatPage, "Wxh5otherBillion/h5pay"},
};

// Returned for any unknown number: an empty icon, no balance, no path and a pay kind of Nothing.
constexpr PayStyle kNoStyle{0, "", PayBalance::None, nullptr, PayKind::Nothing, nullptr};

}  // namespace

// The first row that matches wins. The result refers to static storage, so it remains valid for
// the program's whole run.
const PayStyle& PayStyle::of(int64_t style) {
    for (const PayStyle& row : kStyles) {
        if (row.style == style)
            return row;
    }
    return kNoStyle;
}

}  // namespace velmo::sdk
