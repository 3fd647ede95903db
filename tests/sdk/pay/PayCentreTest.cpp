// The pay centre's opening and its list: the pay-way request, the rows and their balances, the
// replies it cannot use, the subsidy and coupon rules with their toasts and colours, the one
// result per opening (a refusal kept for the close, the back button, a second opening, back away
// while a wallet order is with the server, a payment opened from a result block), a long list,
// its picture, and a payment driven from the channel adapter to its pay notice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PayScreenFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "sdk/channel/ChannelAdapter.h"
#include "sdk/pay/QxPayCell.h"
#include "sdk/core/views/BVMHelperBtn.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/usercenter/QxSuTabBarVC.h"

namespace velmo::test {
namespace {

using namespace platform;

class PayCentreTest : public PayScreenFixture {
protected:
    // The pay centre with four ways, the subsidy and a discount, its toasts gone.
    void openShownPayCentre() {
        open("9.99", ways({way(1, "平台币", Value(1)), way(5, "支付宝"), way(6, "微信支付"), way(4, "代金券")},
                          {{"billion", Value(true)}, {"b_discount", Value("0.9")}, {"discount", Value("0.95")}}));
        driver.advance(3);
    }
    std::vector<std::string> rowTexts() {
        std::vector<std::string> rows;
        auto table = pay().tableView.lock();
        for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
            auto* cell = static_cast<sdk::QxPayCell*>(table->cellForRowAtIndexPath(NSIndexPath{0, r}));
            if (!cell)
                continue;
            auto balance = cell->moneyL.lock();
            rows.push_back(cell->nameL.lock()->text() + (balance->isHidden() ? "" : " " + balance->text()) +
                           (cell->line.lock()->isHidden() ? " (last)" : ""));
        }
        return rows;
    }
    UIButton& couponButton() { return *pay().couponBtn.lock(); }
    UIButton& billionButton() { return *pay().billionBtn.lock(); }
};

TEST_F(PayCentreTest, OpeningAsksForThePayWaysAndListsThemWithTheirBalances) {
    open("6", ways({way(1, "平台币"), Value(7), way(4, "代金券"), Value("x"), way(10, "星币"), way(5, "支付宝"),
                    way(99, "<b>新方式</b>")}));
    ASSERT_NE(payVC(), nullptr);
    std::vector<Value> asked = requestsTo("PayBillion/getPayWayios");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(field(asked[0], "zz"), Value("player01"));
    EXPECT_EQ(field(asked[0], "z"), Value("101"));
    EXPECT_EQ(field(asked[0], "b"), Value("1001"));
    EXPECT_EQ(textOf(pay().productNameL), "60 钻石");
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"平台币 （余额:300平台币）", "代金券 （余额:12元）", "星币 （余额:4元）",
                                                    "支付宝", "<b>新方式</b> (last)"}))
        << "records that are no objects skipped; names shown literally";
    EXPECT_EQ(pay().tableView.lock()->frame().size.height, 250);
    EXPECT_EQ(pay().selectedIndex(), 0);
    EXPECT_EQ(pay().payStyle(), 1);
    EXPECT_TRUE(pay().billionView.lock()->isHidden()) << "no subsidy offered";
    EXPECT_NE(driver.byText("充值中心"), nullptr);

    // The unknown way pays nothing, without a word.
    tapRow(4);
    EXPECT_EQ(pay().payStyle(), 99);
    EXPECT_EQ(textOf(pay().realMoneyL), "6元");
    size_t toasts = driver.toasts().size();
    tapPay();
    EXPECT_EQ(journal().size(), 1u);
    EXPECT_EQ(driver.toasts().size(), toasts);
    EXPECT_TRUE(driver.blocks().empty());
}

TEST_F(PayCentreTest, RepliesItCannotUseToastAndKeepTheScreen) {
    struct Case {
        const char* what;
        Value reply;
        const char* toast;
    } cases[] = {
        {"refused", Value(Dict{{"code", Value(0)}, {"msg", Value("游戏未开放充值")}}), "游戏未开放充值"},
        {"data no array", Value(Dict{{"code", Value(1)}, {"data", Value(Dict{})}}), "数据格式错误"},
        {"no JSON", Value(Dict{{"raw", Value("<html>busy</html>")}}), "服务器错误"},
        {"JSON but no object", Value(Dict{{"reply", Value(Array{Value(1)})}}), "服务器错误"},
        {"no answer", Value(Dict{{"drop", Value(true)}}), "服务器错误"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver.blocks().clear();
        open("6", c.reply);
        ASSERT_NE(payVC(), nullptr);
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(pay().tableView.lock()->numberOfRowsInSection(0), 0);
        // Nothing chosen, nothing paid; the subsidy and the coupon find no way.
        tapPay();
        EXPECT_EQ(journal().size(), 1u);
        tapBack();
        EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 取消充值 1 6"});
        resetServer();
    }
}

TEST_F(PayCentreTest, BrokenDiscountsChargeTheFullAmountAndBrokenBalancesReadZero) {
    open("8.8", ways({way(1, "平台币"), way(4, "代金券")},
                     {{"discount", Value("九折")}, {"djq", Value(nullptr)}, {"rud", Value("many")}}));
    EXPECT_EQ(textOf(pay().realMoneyL), "88平台币");
    EXPECT_EQ(textOf(pay().discountL), "（10.0折）");
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"平台币 （余额:0平台币）", "代金券 （余额:0元） (last)"}));
}

TEST_F(PayCentreTest, TheSubsidyAndTheCouponFollowTheChosenWay) {
    // The subsidy offered without coupons; the first way allows it, the second does not.
    open("10", ways({way(1, "平台币", Value(1)), way(4, "代金券", Value(0))},
                    {{"billion", Value(true)}, {"coupon", Value(false)}, {"b_discount", Value("0.8")}}));
    EXPECT_FALSE(pay().billionView.lock()->isHidden());
    EXPECT_EQ(textOf(pay().billionShowL), "优惠20%");
    EXPECT_TRUE(billionButton().isSelected()) << "switched on where the first way allows it";
    EXPECT_EQ(couponButton().currentTitle(), "不可使用");
    EXPECT_EQ(couponButton().titleColorForState(UIControlStateNormal), sdk::colorWithHexString("#969696"));
    EXPECT_EQ(textOf(pay().realMoneyL), "80平台币");

    ASSERT_TRUE(driver.tap(couponButton()));
    EXPECT_EQ(lastToast(), "百亿补贴不支持抵扣券");

    tapRow(1);
    EXPECT_EQ(lastToast(), "该支付不支持百亿补贴");
    EXPECT_FALSE(billionButton().isSelected());
    EXPECT_EQ(couponButton().currentTitle(), "选择抵扣券");
    EXPECT_EQ(couponButton().titleColorForState(UIControlStateNormal), sdk::colorWithHexString("#6137E7"));
    EXPECT_EQ(textOf(pay().realMoneyL), "10元");

    ASSERT_TRUE(driver.tap(billionButton()));
    EXPECT_EQ(lastToast(), "当前支付不支持百亿补贴");
    EXPECT_FALSE(billionButton().isSelected());

    // A coupon chosen on the second way goes when the subsidy that forbids it comes back on.
    Dict record{{"cid", Value(77)}, {"pay_money", Value(5)}, {"coupon_money", Value(3)}, {"av", Value("1")}};
    pay().couponChosen(sdk::QxCouponsModel::initWithDictionary(record));
    EXPECT_EQ(couponButton().currentTitle(), "满5减3");
    EXPECT_EQ(textOf(pay().realMoneyL), "7元");
    tapRow(0);
    ASSERT_TRUE(driver.tap(billionButton()));
    EXPECT_TRUE(billionButton().isSelected());
    EXPECT_EQ(couponButton().currentTitle(), "不可使用");
    EXPECT_EQ(sdk::QxPayVC::order().cid, std::nullopt);
    EXPECT_EQ(textOf(pay().realMoneyL), "80平台币") << "the coupon's 3 yuan no longer taken off";
}

TEST_F(PayCentreTest, TheSubsidyOfferedToAFirstWayWithoutItToastsRightAfterLoading) {
    open("10", ways({way(4, "代金券", Value(0)), way(1, "平台币", Value(1))}, {{"billion", Value(true)}}));
    EXPECT_EQ(lastToast(), "当前支付不支持百亿补贴");
    EXPECT_FALSE(billionButton().isSelected());
}

TEST_F(PayCentreTest, EveryOpeningEndsInExactlyOneBlockCall) {
    // Refused twice, then closed: one failure, with the last refusal's message and code.
    setReplies({{"TtbpayBillion/ttbnew", Value(Array{Value(Dict{{"z", Value(3)}, {"c", Value("余额不足")}}),
                                                     Value(Dict{{"z", Value(7)}, {"c", Value("订单超时")}})})}});
    open("6", ways({way(1, "平台币")}));
    tapPay();
    EXPECT_EQ(lastToast(), "余额不足");
    EXPECT_TRUE(pay().payBtn.lock()->isEnabled()) << "another try is possible";
    tapPay();
    EXPECT_EQ(lastToast(), "订单超时");
    EXPECT_TRUE(driver.blocks().empty()) << "a refusal keeps the screen and calls no block";
    tapBack();
    EXPECT_EQ(payVC(), nullptr);
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 订单超时 7 6"});

    // A refused order then paid: one success.
    driver.blocks().clear();
    setReplies({{"TtbpayBillion/ttbnew", Value(Array{Value(Dict{{"z", Value(3)}, {"c", Value("余额不足")}}),
                                                     Value(Dict{{"z", Value(1)}, {"c", Value("支付成功")}})})}});
    open("6", ways({way(1, "平台币")}));
    tapPay();
    tapPay();
    EXPECT_EQ(payVC(), nullptr);
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"success 支付成功 6"});

    // A transport failure is a refusal with the transport's message and code.
    driver.blocks().clear();
    setReplies({{"TtbpayBillion/ttbnew", Value(Dict{{"raw", Value("not json")}})}});
    open("6", ways({way(1, "平台币")}));
    tapPay();
    EXPECT_EQ(lastToast(), "服务器错误");
    tapBack();
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 服务器错误 501 6"});

    // A second opening while one is shown is refused; the first goes on.
    driver.blocks().clear();
    open("6", ways({way(1, "平台币")}));
    sdk::QxPayVC* first = payVC();
    openOnly(std::string("30"));
    driver.advance(0.5);
    EXPECT_EQ(payVC(), first);
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 取消充值 1 30"});
    tapBack();
    EXPECT_EQ(driver.blocks(), (std::vector<std::string>{"failure 取消充值 1 30", "failure 取消充值 1 6"}));
    EXPECT_EQ(sdk::QxPayVC::order().afterCoupon, std::nullopt) << "the amounts are cleared at the close";
}

// A wallet way's server answers a second late: back is away meanwhile (a tap where it was reaches
// nothing), so the game hears the server's answer, once, and never "取消充值" for an order the
// server charged.
TEST_F(PayCentreTest, AWalletPaymentKeepsBackAwayUntilTheServerAnswers) {
    struct Case {
        int style;
        const char* path;
    } cases[] = {{1, "TtbpayBillion/ttbnew"}, {4, "TtbpayBillion/djqpay"}, {10, "TtbpayBillion/starcoinpay"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        resetServer();
        driver.blocks().clear();
        // Held until the checks are done: a reply that only waited a while could come before
        // them on a slow machine.
        setReplies({{c.path, Value(Dict{{"hold", Value("order")},
                                        {"reply", Value(Dict{{"z", Value(1)}, {"b", Value("o-1")}, {"c", Value("支付成功")}})}})}});
        open("6", ways({way(c.style, "钱包")}));
        ASSERT_NE(payVC(), nullptr);
        ASSERT_NE(driver.byAccessibilityId("Qx_nav_back"), nullptr);
        std::shared_ptr<UIView> back = driver.byAccessibilityId("Qx_nav_back")->shared_from_this();
        // The taps come while the reply is on its way: the driver does not wait for it here.
        driver.setSettle(nullptr);
        ASSERT_TRUE(driver.tap(*pay().payBtn.lock())) << driver.lastFailure();
        EXPECT_FALSE(driver.tap(*back)) << "back while the server takes the order";
        EXPECT_EQ(driver.byAccessibilityId("Qx_nav_back"), nullptr);
        ASSERT_NE(payVC(), nullptr);
        EXPECT_FALSE(pay().payBtn.lock()->isEnabled());
        EXPECT_TRUE(driver.blocks().empty());
        releaseHeld("order");
        driver.setSettle([this] { waitForReplies(); });
        driver.advance(0.5);
        EXPECT_EQ(payVC(), nullptr);
        EXPECT_EQ(driver.blocks(), std::vector<std::string>{"success 支付成功 6"});
        EXPECT_EQ(lastToast(), "支付成功") << "the player reads the server's word over the game";
        driver.advance(3);
        EXPECT_EQ(driver.blocks().size(), 1u);
    }
}

// A game may ask for its next payment from inside the block of the last one: the last screen is
// gone by then, the new one opens with its own back, ends once, and the one after opens as usual.
TEST_F(PayCentreTest, APaymentOpenedFromAResultBlockOpensAfterTheLastScreenClosed) {
    for (bool paid : {true, false}) {
        SCOPED_TRACE(paid ? "from the success block" : "from the failure block");
        resetServer();
        driver.blocks().clear();
        setReplies({{"PayBillion/getPayWayios", ways({way(1, "平台币")})},
                    {"TtbpayBillion/ttbnew", Value(Dict{{"z", Value(1)}, {"b", Value("o-1")}, {"c", Value("支付成功")}})}});
        openOnly(std::string("6"), "60 钻石", [this] { openOnly(std::string("30")); });
        driver.advance(0.5);
        sdk::QxPayVC* first = payVC();
        ASSERT_NE(first, nullptr);
        if (paid)
            tapPay();
        else
            tapBack();
        EXPECT_EQ(driver.blocks(), std::vector<std::string>{paid ? "success 支付成功 6" : "failure 取消充值 1 6"});
        ASSERT_NE(payVC(), nullptr) << "the payment of 30 is open";
        EXPECT_NE(payVC(), first);
        EXPECT_EQ(payVC()->presentedViewController(), nullptr);
        EXPECT_EQ(textOf(pay().moneyL), "300平台币") << "the list price of 30 yuan";
        tapBack();
        EXPECT_EQ(payVC(), nullptr);
        ASSERT_EQ(driver.blocks().size(), 2u);
        EXPECT_EQ(driver.blocks()[1], "failure 取消充值 1 30");

        driver.blocks().clear();
        open("8", ways({way(1, "平台币")}));
        ASSERT_NE(payVC(), nullptr) << "the next opening is not refused";
        tapPay();
        EXPECT_EQ(payVC(), nullptr);
        EXPECT_EQ(driver.blocks(), std::vector<std::string>{"success 支付成功 8"});
    }
}

// The game may ask for a payment while the player is in the user centre (its tab bar, full
// screen, presented by the game's controller): the pay centre stands over it, its close leaves the
// user centre as it was (the tab bar lets the pay centre's own dismissal through; the floating
// button stays away), and the payment ends once; the next one opens as usual.
TEST_F(PayCentreTest, APaymentAskedForOverTheUserCentreStandsOverItAndEndsOnce) {
    auto centre = std::make_shared<sdk::QxSuTabBarVC>();
    host->presentViewController(centre, false);
    sdk::BVMHelperBtn::hide();
    setReplies({{"PayBillion/getPayWayios", ways({way(1, "平台币")})}});
    openOnly(std::string("6"));
    driver.advance(0.5);
    UIViewController* shown = centre->presentedViewController().get();
    ASSERT_NE(shown, nullptr) << "the pay centre stands over the user centre";
    ASSERT_NE(shown->asNavigationController(), nullptr);
    EXPECT_EQ(requestsTo("PayBillion/getPayWayios").size(), 1u);
    tapBack();
    EXPECT_EQ(centre->presentedViewController(), nullptr);
    EXPECT_EQ(host->presentedViewController().get(), centre.get()) << "the user centre stays";
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 取消充值 1 6"});
    EXPECT_TRUE(sdk::BVMHelperBtn::shared().isHidden()) << "no floating button over the user centre";

    host->dismissViewControllerAnimated(false);
    driver.blocks().clear();
    open("30", ways({way(1, "平台币")}));
    ASSERT_NE(payVC(), nullptr) << "nothing of the earlier payment stands in the way";
    tapBack();
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 取消充值 1 30"});
}

TEST_F(PayCentreTest, TenThousandWaysScrollInsideTheRoomAboveThePayButton) {
    Array many;
    for (int i = 0; i < 10000; ++i)
        many.push_back(way(i % 2 ? 5 : 1, ("方式" + std::to_string(i)).c_str()));
    open("6", ways(std::move(many)));
    auto table = pay().tableView.lock();
    ASSERT_EQ(table->numberOfRowsInSection(0), 10000);
    float bottom = table->frame().origin.y + table->frame().size.height;
    EXPECT_LE(bottom, pay().payBtn.lock()->frame().origin.y);
    EXPECT_GT(table->frame().size.height, 100);
    EXPECT_LE(table->cellsMade(), 20u) << "cells only for the rows in sight";
    tapRow(9999);
    EXPECT_EQ(pay().payStyle(), 5);
}

// With its pictures at their size: the rows' marks 22 points.
TEST_F(PayCentreTest, GoldenPicture) {
    openShownPayCentre();
    EXPECT_TRUE(matchesGolden(screen(), "sdk_pay_centre.png", 2));
    std::vector<UITableViewCell*> rows = pay().tableView.lock()->visibleCells();
    ASSERT_EQ(rows.size(), 4u);
    for (UITableViewCell* row : rows)
        EXPECT_EQ(static_cast<sdk::QxPayCell&>(*row).statusBtn.lock()->imageView().frame().size, (CGSize{22, 22}));
}

// The same on the 375 × 812 profile (a home indicator), through the layout check.
class TallPayCentreTest : public PayCentreTest {
protected:
    float screenHeight() const override { return 812; }
};

TEST_F(TallPayCentreTest, ItLiesRightWithAHomeIndicator) {
    openShownPayCentre();
    EXPECT_EQ(ScreenDriver::layoutReport("the pay centre"), "");
}

TEST_F(PayCentreTest, APaymentFromTheChannelAdaptersPayToItsPayNotice) {
    setReplies({{"PayBillion/getPayWayios", ways({way(1, "平台币")})}});
    sdk::installPayScreens();
    std::vector<std::string> notices;
    auto token = NotificationCenter::defaultCenter().addObserver("", [&](const Notification& n) {
        if (n.name.rfind("Channel", 0) == 0)
            notices.push_back(n.name + " " + Value(n.userInfo).toJson());
    });
    sdk::ChannelAdapter& adapter = sdk::ChannelAdapter::defaultChannel();
    ChannelProductInfo product;
    product.productOrderID = "cp-9";
    product.productName = "Gems";
    product.amount = 6;
    ChannelRoleInfo role;
    role.gameRoleID = "r1";
    role.serverId = "s1";
    adapter.updatePayDict({{"order_id", "ord-1"}});
    EXPECT_EQ(adapter.buyOrderId("ord-1", product, role), 0);
    driver.advance(0.5);
    // Only what a player does from here on.
    ASSERT_TRUE(driver.tapText("立即支付")) << driver.lastFailure();
    driver.advance(0.5);
    NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("ChannelRechargeResultNotification"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("\"error\":0"), std::string::npos) << notices[0];
    std::vector<Value> paid = requestsTo("TtbpayBillion/ttbnew");
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(field(paid[0], "p"), Value("60"));
    EXPECT_EQ(field(paid[0], "y"), Value("ord-1"));
    EXPECT_EQ(payVC(), nullptr);
}

}  // namespace
}  // namespace velmo::test
