// The pay centre's money: the decimal arithmetic every label and request argument comes from,
// checked against whole-cent arithmetic over every amount up to 1,000 yuan; and the amounts table
// through the screen: what the player sees for an order, a discount, the subsidy, a coupon and a
// way, and what the pay request then carries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PayScreenFixture.h"
#include "sdk/pay/PayMoney.h"

namespace velmo::test {
namespace {

using namespace platform;
namespace money = sdk::PayMoney;

// From each text "X.YY", coins are cents rounded up to tenths of a yuan, and whole yuan are cents
// rounded up to yuan. For example "9.49" is 949 cents, (949 + 9) / 10 = 95 coins and (949 + 99) /
// 100 = 10 yuan. The loop covers 0 to 1,000 yuan.
TEST(PayMoneyTest, CoinsAndWholeYuanRoundUpFromTheDecimalTextForEveryCentAmount) {
    // Reading the text as a float and widening it gives 2 coins for "0.10"; from the decimal
    // text each cent amount is exact.
    for (long cents = 0; cents <= 100000; ++cents) {
        // Cents under ten get a leading zero, so 5 cents is "0.05" and not "0.5".
        std::string text = std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
        ASSERT_EQ(money::coins(text), std::to_string((cents + 9) / 10)) << text;
        ASSERT_EQ(money::wholeYuan(text), std::to_string((cents + 99) / 100)) << text;
    }
    EXPECT_EQ(money::coins("0.10"), "1");
    EXPECT_EQ(money::coins("9.49"), "95");
    // Any fraction of a cent above zero still rounds up to one coin; text that is no decimal gives
    // "NaN".
    EXPECT_EQ(money::coins("0.001"), "1");
    EXPECT_EQ(money::coins("1.2.3"), "NaN");
}

// afterCoupon is the amount less the coupon, floored at 0. due applies the factor and never goes
// below 0 either: 9.99 × 0.95 = 9.4905 shows "9.49", 0.01 × 0.5 = 0.005 shows "0", and a factor of
// -1 gives "0".
TEST(PayMoneyTest, AmountsAfterACouponAndADiscountNeverGoBelowZero) {
    struct Case {
        const char* amount;
        const char* coupon;
        const char* factor;
        const char* after;
        const char* due;
    } cases[] = {
        {"9.99", "0", "0.95", "9.99", "9.49"},  {"10", "3", "0.9", "7", "6.3"},   {"5", "10", "0.9", "0", "0"},
        {"10", "10", "1", "0", "0"},            {"0.01", "0", "0.5", "0.01", "0"}, {"100", "0.5", "-1", "99.5", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(money::afterCoupon(c.amount, c.coupon), c.after) << c.amount << " - " << c.coupon;
        EXPECT_EQ(money::due(money::afterCoupon(c.amount, c.coupon), c.factor), c.due) << c.amount << " " << c.factor;
    }
}

// An amount is digits with at most one point and may end in the point. A lone point, spaces, a
// comma, a sign, a second point or a missing value is refused.
TEST(PayMoneyTest, OnlyDecimalAmountsPassAndBrokenFactorsChargeTheFullAmount) {
    struct Amount {
        std::optional<std::string> text;
        bool taken;
    } amounts[] = {{"9.99", true}, {"10", true}, {"0.10", true}, {"5.", true},   {"", false},     {"1,0", false},
                   {"-1", false},  {"1.2.3", false}, {".", false}, {" 1", false}, {std::nullopt, false}};
    for (const Amount& a : amounts)
        EXPECT_EQ(money::isAmount(a.text), a.taken) << a.text.value_or("(none)");

    // A decimal string or number is kept as the factor text, and its double is the balance.
    // Anything else, including missing, null, a bool or an array, gives factor "1" and balance 0.
    // No upper bound applies, so "300" passes.
    struct Factor {
        sdk::ReplyField value;
        const char* factor;
        double balance;
    } factors[] = {
        {Value("0.95"), "0.95", 0.95}, {Value(0.8), "0.8", 0.8},     {Value(1), "1", 1},        {Value(0), "0", 0},
        {std::nullopt, "1", 0},        {Value("abc"), "1", 0},       {Value(""), "1", 0},       {Value(nullptr), "1", 0},
        {Value(true), "1", 0},         {Value(Value::Array{}), "1", 0}, {Value("1.2.3"), "1", 0}, {Value("300"), "300", 300},
    };
    for (const Factor& f : factors) {
        EXPECT_EQ(money::factorFrom(f.value), f.factor) << (f.value ? f.value->toJson() : "missing");
        EXPECT_EQ(money::balanceFrom(f.value), f.balance) << (f.value ? f.value->toJson() : "missing");
    }
    // The argument has two places, so "1" becomes "1.00". The label is the factor times ten to one
    // place (0.95 → 9.5折), and the saving is (1 − factor) × 100 percent (0.8 → 20%).
    EXPECT_EQ(money::discountArgument("0.95"), "0.95");
    EXPECT_EQ(money::discountArgument("1"), "1.00");
    EXPECT_EQ(money::discountLabel("0.95"), "（9.5折）");
    EXPECT_EQ(money::savingLabel("0.8"), "优惠20%");
}

class PayAmountsTest : public PayScreenFixture {};

// Styles 1, 4, 10 and 5 are the coins, vouchers, star-coin and Alipay ways used below.
TEST_F(PayAmountsTest, WhatTheLabelsShowIsWhatThePayRequestCharges) {
    struct Case {
        const char* what;
        const char* amount;
        const char* discount;
        const char* bDiscount;
        // With the subsidy on, b_discount replaces discount: 10 × 0.8 = 8 yuan is 80 coins. With a
        // 2.5 coupon, (10 − 2.5) × 0.8 = 6 yuan is 60 coins.
        bool billion;         // the subsidy offered (and switched on for a way that allows it)
        const char* coupon;   // coupon_money, or null for none
        int style;
        // Shown:
        const char* listPrice;
        const char* due;
        const char* discountLabel;
        // Journaled by the wallet pay: path, "p", "b", "xx", "sb", "cid" (or "" for none).
        const char* path;
        const char* p;
        const char* b;
        const char* xx;
        const char* sb;
        const char* cid;
    } cases[] = {
        {"coins", "9.99", "0.95", "1", false, nullptr, 1, "100平台币", "95平台币", "（9.5折）",
         "TtbpayBillion/ttbnew", "100", "95", "0.95", "0", ""},
        {"a list price in coins rounded up as it is charged", "9.91", "1", "1", false, nullptr, 1, "100平台币",
         "100平台币", "（10.0折）", "TtbpayBillion/ttbnew", "100", "100", "1.00", "0", ""},
        {"a tenth of a yuan is one coin", "0.10", "1", "1", false, nullptr, 1, "1平台币", "1平台币", "（10.0折）",
         "TtbpayBillion/ttbnew", "1", "1", "1.00", "0", ""},
        {"vouchers in whole yuan", "9.99", "0.95", "1", false, nullptr, 4, "9.99元", "10元", "（9.5折）",
         "TtbpayBillion/djqpay", "9.99", "10", "0.95", "0", ""},
        {"a coupon above the amount", "10", "1", "1", false, "20", 4, "10元", "0元", "（10.0折）",
         "TtbpayBillion/djqpay", "10", "0", "1.00", "0", "c-1"},
        {"star coins after a coupon show what is charged", "10.5", "0.9", "1", false, "3", 10, "10.5元", "7元",
         "（9.0折）", "TtbpayBillion/starcoinpay", "10.5", "7", "0.90", "0", "c-1"},
        {"coins with the subsidy", "10", "0.95", "0.8", true, nullptr, 1, "100平台币", "80平台币", "（8.0折）",
         "TtbpayBillion/ttbnew", "100", "80", "0.80", "1", ""},
        {"coins with the subsidy and a coupon", "10", "0.95", "0.8", true, "2.5", 1, "100平台币", "60平台币", "（8.0折）",
         "TtbpayBillion/ttbnew", "100", "60", "0.80", "1", "c-1"},
        {"Alipay unrounded", "9.99", "0.95", "1", false, nullptr, 5, "9.99元", "9.49元", "（9.5折）", nullptr, "", "", "", "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh server journal and empty blocks. Its single way passes
        // Value(1) so the subsidy can switch on.
        resetServer();
        driver.blocks().clear();
        open(c.amount, ways({way(c.style, "way", Value(1))}, {{"discount", Value(c.discount)},
                                                             {"b_discount", Value(c.bDiscount)},
                                                             {"billion", Value(c.billion)}}));
        ASSERT_NE(payVC(), nullptr);
        // The coupon is handed straight to the pay centre without the picker; its pay_money of 1
        // sits under every amount.
        if (c.coupon) {
            Dict record{{"cid", Value("c-1")}, {"pay_money", Value(1)}, {"coupon_money", Value(c.coupon)}, {"av", Value("1")}};
            pay().couponChosen(sdk::QxCouponsModel::initWithDictionary(record));
        }
        EXPECT_EQ(textOf(pay().moneyL), c.listPrice);
        // The list price is drawn struck through.
        EXPECT_TRUE(pay().moneyL.lock()->attributedText().runs().at(0).attributes.strikethrough);
        EXPECT_EQ(textOf(pay().realMoneyL), c.due);
        EXPECT_EQ(textOf(pay().discountL), c.discountLabel);
        tapPay();
        // Alipay makes no wallet request; the coins path must stay empty.
        if (!c.path) {
            EXPECT_TRUE(requestsTo("TtbpayBillion/ttbnew").empty());
        } else {
            std::vector<Value> sent = requestsTo(c.path);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(field(sent[0], "p"), Value(c.p));
            EXPECT_EQ(field(sent[0], "b"), Value(c.b));
            EXPECT_EQ(field(sent[0], "xx"), Value(c.xx));
            EXPECT_EQ(field(sent[0], "sb"), Value(c.sb));
            // With no coupon, the field lookup gives an empty Value, so the key must be absent and
            // not blank.
            EXPECT_EQ(field(sent[0], "cid"), *c.cid ? Value(c.cid) : Value()) << "no coupon, no key";
            EXPECT_EQ(field(sent[0], "x"), Value("role-7"));
            EXPECT_EQ(field(sent[0], "y"), Value("cp-order-1"));
            // One success block per case, ending in the order amount as passed to open.
            EXPECT_EQ(driver.blocks(), std::vector<std::string>{std::string("success ok ") + c.amount});
        }
        // A screen left open, as after Alipay, is closed so the next case opens a fresh one.
        if (payVC())
            tapBack();
    }
}

// So is one due as nothing: under a cent, a 0-yuan order.
TEST_F(PayAmountsTest, AnAmountThatIsNoDecimalIsRefusedWithOneFailureAndNoScreen) {
    // Texts that are no decimal, amounts under a cent and zero amounts. Each gives one failure
    // block with code 1 and the amount as passed, plus one toast, and leaves no pay screen.
    for (const char* amount : {"", "1,0", "-1", "1.2.3", "0.001", "0.009", "0", "0.00"}) {
        driver.blocks().clear();
        size_t toasts = driver.toasts().size();
        openOnly(std::string(amount));
        driver.advance(0.5);
        EXPECT_EQ(payVC(), nullptr) << amount;
        EXPECT_EQ(driver.blocks(), std::vector<std::string>{std::string("failure 金额格式异常 1 ") + amount});
        ASSERT_EQ(driver.toasts().size(), toasts + 1) << amount;
        EXPECT_EQ(driver.toasts().back(), "金额格式异常");
    }
    // Across every refused amount, not one request reached the server.
    EXPECT_TRUE(journal().empty()) << "nothing asked of the server";
}

}  // namespace
}  // namespace velmo::test
