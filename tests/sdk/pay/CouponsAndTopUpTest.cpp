// The coupon picker over the pay centre (its request, its rows as the server sends them, the use
// button's rule, choosing, closing, the box page) and the platform-coin top-up (presets, a typed
// amount, Alipay with the pending rule, the WeChat page, the balance reloads); with their
// pictures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PayScreenFixture.h"
#include "platform/payclient/AlipayClient.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/core/QxplSDK.h"
#include "sdk/pay/QxCouponsVC.h"
#include "sdk/pay/QxSuPtbVC.h"
#include "sdk/pay/QxWebPayVC.h"
#include "sdk/ui/QxNavigationController.h"

namespace velmo::test {
namespace {

using namespace platform;

// Builds one coupon record as the server would send it, with a fixed name and game name and the
// same expiry on every record; a gid given becomes a "gid" key, and without one the record has no
// such key at all.
Value coupon(Value cid, Value payMoney, Value couponMoney, Value av, std::optional<Value> gid = std::nullopt) {
    Value::Dictionary d{{"cid", std::move(cid)},          {"pay_money", std::move(payMoney)}, {"coupon_money", std::move(couponMoney)},
           {"av", std::move(av)},            {"coupon_name", Value("满减券")},     {"av_time", Value("2026-12-31")},
           {"gamename", Value("示例游戏")}};
    if (gid)
        d["gid"] = *gid;
    return Value(d);
}

// Opens the pay centre and then the coupon picker over it, and reaches the picker's table rows.
class CouponsTest : public PayScreenFixture {
protected:
    // The coupon reply puts the given array under "data" with code 1. The pay centre opens for
    // "30" with ways 1 and 4, and the coupon button is tapped. The half second lets the picker's
    // presentation finish before it is looked for.
    void openPicker(Array coupons) {
        setReplies({{"payxiao/getcoupons", Value(Dict{{"code", Value(1)}, {"data", Value(std::move(coupons))}})}});
        open("30", ways({way(1, "平台币"), way(4, "代金券")}));
        ASSERT_TRUE(driver.tap(*pay().couponBtn.lock())) << driver.lastFailure();
        driver.advance(0.5);
        ASSERT_NE(picker(), nullptr);
    }
    // The picker is whatever the pay controller presents, cast without a check. It is null when no
    // pay controller is shown or when it presents nothing.
    sdk::QxCouponsVC* picker() {
        sdk::QxPayVC* vc = payVC();
        return vc ? static_cast<sdk::QxCouponsVC*>(vc->presentedViewController().get()) : nullptr;
    }
    // Rows live in section 0; picker() must already be non-null here.
    sdk::QxCouponsCell* cell(int row) {
        return static_cast<sdk::QxCouponsCell*>(picker()->tableView->cellForRowAtIndexPath(NSIndexPath{0, row}));
    }
};

TEST_F(CouponsTest, ThePickerListsTheCouponsAsTheServerSendsThem) {
    // Set as the number 31, the id goes out as the text "31".
    sdk::ShareVale::sharedInstance()->xiaohao_id = Value(31);
    // Six entries, of which "x" and 3 are no objects. The four coupons cover a gid of 1001, "0",
    // "" and none, and "av" as "1", "0" and the number 1.
    openPicker({coupon(Value(7), Value(20), Value(5), Value("1"), Value(1001)), Value("x"),
                coupon(Value("c-8"), Value("10.5"), Value("2"), Value("0"), Value("0")),
                coupon(Value("c-9"), Value("满百"), Value("5"), Value("1"), Value("")), Value(3),
                coupon(Value("c-10"), Value("0"), Value(1.5), Value(1))});
    // Exactly one coupon request is made per opening; "mm" carries the order amount passed to
    // open.
    std::vector<Value> asked = requestsTo("payxiao/getcoupons");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(field(asked[0], "mm"), Value("30"));
    EXPECT_EQ(field(asked[0], "z"), Value("player01"));
    EXPECT_EQ(field(asked[0], "e"), Value("1001"));
    EXPECT_EQ(field(asked[0], "xiaohao_id"), Value("31"));
    // The expected row texts. Kind follows gid: 1001 gives 专用券, while "0", "" or no gid gives 通用券.
    // The minimum is pay_money as sent, so "满百" shows as "满满百元可用".
    struct Row {
        const char* cid;
        const char* value;
        const char* minimum;
        const char* kind;
        bool usable;
    } rows[] = {
        {"7", "5元", "满20元可用", "专用券", true},
        {"c-8", "2元", "满10.5元可用", "通用券", false},   // "av" other than "1"
        {"c-9", "5元", "满满百元可用", "通用券", false},   // an amount that is no decimal
        {"c-10", "1.5元", "满0元可用", "通用券", true},    // "av" the number 1 is "1"
    };
    ASSERT_EQ(picker()->dataSource().size(), 4u) << "records that are no objects are skipped";
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(rows[r].cid);
        sdk::QxCouponsCell* shown = cell(r);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->model().cid, rows[r].cid);
        EXPECT_EQ(textOf(shown->couponsL), rows[r].value);
        EXPECT_EQ(textOf(shown->moneyL), rows[r].minimum);
        EXPECT_EQ(textOf(shown->showL), rows[r].kind);
        EXPECT_EQ(textOf(shown->timeL), "有效期:2026-12-31");
        // c-9 has "av" "1" yet is disabled, because its pay_money is no decimal.
        EXPECT_EQ(shown->btn.lock()->isEnabled(), rows[r].usable);
    }
    // A use button that is off cannot be tapped.
    EXPECT_FALSE(driver.tap(*cell(1)->btn.lock()));
    EXPECT_NE(picker(), nullptr);
}

// Choosing a coupon closes the picker, titles the button from pay_money and coupon_money, and
// lowers the amount due.
TEST_F(CouponsTest, AChosenCouponComesBackToThePayCentreAndIsPaidWith) {
    openPicker({coupon(Value(7), Value(20), Value(5), Value("1"))});
    ASSERT_TRUE(driver.tap(*cell(0)->btn.lock())) << driver.lastFailure();
    driver.advance(0.5);
    EXPECT_EQ(picker(), nullptr) << "the picker closed itself";
    EXPECT_EQ(pay().couponBtn.lock()->currentTitle(), "满20减5");
    // 30 yuan less the 5-yuan coupon leaves 25 yuan, which is 250 coins at ten coins a yuan.
    EXPECT_EQ(textOf(pay().realMoneyL), "250平台币");
    tapPay();
    std::vector<Value> paid = requestsTo("TtbpayBillion/ttbnew");
    ASSERT_EQ(paid.size(), 1u);
    // The pay request carries the chosen cid, "b" as the 250 coins due and "p" as the 300-coin
    // list price.
    EXPECT_EQ(field(paid[0], "cid"), Value("7"));
    EXPECT_EQ(field(paid[0], "b"), Value("250"));
    EXPECT_EQ(field(paid[0], "p"), Value("300"));
}

// Both the close mark and the box link dismiss the picker without choosing, so the button keeps
// its unchosen title.
TEST_F(CouponsTest, ClosingTheOrOpeningTheBoxChangesNothingOfThePayment) {
    sdk::ShareVale::sharedInstance()->iosWapBoxUrl = std::string("https://box.example.test/game");
    openPicker({coupon(Value(7), Value(20), Value(5), Value("1"))});
    ASSERT_TRUE(driver.tapText("×"));
    driver.advance(0.5);
    EXPECT_EQ(picker(), nullptr);
    EXPECT_EQ(pay().couponBtn.lock()->currentTitle(), "选择抵扣券");

    ASSERT_TRUE(driver.tap(*pay().couponBtn.lock()));
    driver.advance(0.5);
    ASSERT_TRUE(driver.tapText("去盒子领取更多优惠券"));
    driver.advance(0.5);
    EXPECT_EQ(picker(), nullptr);
    // The box link opens iosWapBoxUrl as it is set.
    EXPECT_EQ(driver.openedURLs(), std::vector<std::string>{"https://box.example.test/game"});

    // The box address comes from the server: one that is no web page is not opened.
    sdk::ShareVale::sharedInstance()->iosWapBoxUrl = std::string("file:///etc/passwd");
    ASSERT_TRUE(driver.tap(*pay().couponBtn.lock()));
    driver.advance(0.5);
    ASSERT_TRUE(driver.tapText("去盒子领取更多优惠券"));
    driver.advance(0.5);
    // The count stays at the one address opened by the first box tap.
    EXPECT_EQ(driver.openedURLs().size(), 1u);
    EXPECT_EQ(pay().couponBtn.lock()->currentTitle(), "选择抵扣券");
}

// The table reports every row, but it makes cells only for those on screen, at most eight here.
TEST_F(CouponsTest, TenThousandCouponsMakeCellsOnlyForTheRowsInSight) {
    Array many;
    for (int i = 0; i < 10000; ++i)
        many.push_back(coupon(Value(i), Value(20), Value(5), Value("1")));
    openPicker(std::move(many));
    EXPECT_EQ(picker()->tableView->numberOfRowsInSection(0), 10000);
    EXPECT_LE(picker()->tableView->cellsMade(), 8u);
}

// A usable coupon with a gid and an unusable one without, drawn after a second so the picture is
// settled.
TEST_F(CouponsTest, GoldenPicture) {
    openPicker({coupon(Value(7), Value(20), Value(5), Value("1"), Value(1001)),
                coupon(Value(8), Value(100), Value(15), Value("0"))});
    driver.advance(1);
    EXPECT_TRUE(matchesGolden(screen(), "sdk_pay_coupons.png", 2));
}

// The picker and the top-up page on the 375 × 812 profile (a home indicator), through the
// layout check.
class TallCouponsTest : public CouponsTest {
protected:
    // Only the screen height changes; every other fixture setting is inherited.
    float screenHeight() const override { return 812; }
};

TEST_F(TallCouponsTest, ThePickerLiesRightWithAHomeIndicator) {
    openPicker({coupon(Value(7), Value(20), Value(5), Value("1"), Value(1001)),
                coupon(Value(8), Value(100), Value(15), Value("0"))});
    driver.advance(1);
    // An empty report means the layout check found nothing wrong.
    EXPECT_EQ(ScreenDriver::layoutReport("the coupon picker"), "");
}

// ---- The top-up ---------------------------------------------------------------------------------

class TopUpTest : public PayScreenFixture {
protected:
    // The pay screens are installed after the base set-up.
    void SetUp() override {
        PayScreenFixture::SetUp();
        sdk::installPayScreens();
    }
    // The page as its presenter shows it: in a navigation controller, with the balance it knows.
    void show(Value balanceReply = Value(Dict{{"z", Value(1)}, {"b", Value("520")}})) {
        // Only the balance request gets a reply here, so any other request made during show gets
        // whatever the fixture gives unset paths.
        setReplies({{"Ttbpay/getRUD", std::move(balanceReply)}});
        std::shared_ptr<UIStoryboard> storyboard = UIStoryboard::storyboardWithName("QxPayVC", bundlePath() + "/VaVAV.bundle");
        ASSERT_TRUE(storyboard);
        page = storyboard->instantiate<sdk::QxSuPtbVC>("QxSuPtbVC");
        ASSERT_TRUE(page);
        // A money of 100 is what the balance label shows until a usable balance reply replaces it;
        // see ABalanceReplyItCannotUseKeepsTheShownBalance.
        page->dataDic = {{"avatar", Value("")}, {"money", Value(100)}};
        // Each balance the page reports is logged as "balance <value>" among the driver's blocks.
        page->doRefreshBlock = [this](const std::string& balance) { driver.blocks().push_back("balance " + balance); };
        host->presentViewController(std::make_shared<sdk::QxNavigationController>(page), false);
        driver.advance(0.5);
    }
    void typeAmount(const std::string& text) {
        auto field = page->priceF.lock();
        ASSERT_TRUE(field);
        // Emptying the field first makes the typed text replace, rather than extend, the earlier
        // amount.
        field->setText("");
        ASSERT_TRUE(driver.type(*field, text)) << driver.lastFailure();
    }
    void tapPayButton() {
        ASSERT_TRUE(driver.tapText("立即充值")) << driver.lastFailure();
        driver.advance(0.5);
    }
    // Collects the "b" argument of each request to the path, in the order they were sent.
    std::vector<std::string> amountsSent(const char* path) {
        std::vector<std::string> out;
        for (const Value& entry : requestsTo(path))
            out.push_back(field(entry, "b").asString());
        return out;
    }

    std::shared_ptr<sdk::QxSuPtbVC> page;
};

// Digits with at most one place after the point, above zero. "12" and "12." both give "12.0", and
// the leading zero of "012.3" is dropped. Two places, even "12.30", a second point, an empty text,
// zero, a sign, an exponent or a non-ASCII digit give nothing.
TEST(TopUpAmountTest, ATypedAmountIsTakenWithAtMostOneDecimalPlace) {
    struct Case {
        const char* typed;
        std::optional<std::string> sent;
    } cases[] = {
        {"12.3", "12.3"}, {"12", "12.0"},         {"12.", "12.0"},        {"0.5", "0.5"},       {"012.3", "12.3"},
        {"12.34", std::nullopt}, {"12.30", std::nullopt}, {"1.2.3", std::nullopt}, {"", std::nullopt}, {"0", std::nullopt},
        {"-5", std::nullopt},  {"1e3", std::nullopt},  {"十", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdk::QxSuPtbVC::typedAmount(c.typed), c.sent) << '"' << c.typed << '"';
}

TEST_F(TopUpTest, PresetsAndATypedAmountChooseWhatIsBought) {
    show();
    EXPECT_EQ(textOf(page->ptbL), "520") << "the balance asked at the start";
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"balance 520"});
    std::vector<Value> asked = requestsTo("Ttbpay/getRUD");
    ASSERT_EQ(asked.size(), 1u);
    // The balance request sends "z" as "101" and "b" as the player name.
    EXPECT_EQ(field(asked[0], "z"), Value("101"));
    EXPECT_EQ(field(asked[0], "b"), Value("player01"));
    // With no preset chosen and the field empty, the amount is "10".
    EXPECT_EQ(page->money(), "10");

    ASSERT_TRUE(driver.tapText("100元"));
    // The 100-yuan preset is the button tagged 13.
    EXPECT_EQ(page->priceBtn()->tag(), 13);
    tapPayButton();
    ASSERT_TRUE(driver.tapText("100元")) << "the chosen preset again";
    EXPECT_EQ(page->priceBtn()->tag(), 13);
    typeAmount("12.34");
    EXPECT_EQ(page->priceBtn(), nullptr) << "editing the field drops the preset";
    tapPayButton();
    EXPECT_EQ(lastToast(), "请输入有效金额");
    typeAmount("12.3");
    tapPayButton();
    typeAmount("");
    tapPayButton();
    EXPECT_EQ(lastToast(), "请输入有效金额");
    // Of the four pay taps, only those with the 100 preset and with "12.3" reached Alipay; "12.34"
    // and the empty field were refused.
    EXPECT_EQ(amountsSent("Alipay/alipay"), (std::vector<std::string>{"100", "12.3"}))
        << "a refused amount is not paid changed";
    ASSERT_TRUE(driver.tapText("30元"));
    EXPECT_EQ(page->priceF.lock()->text(), "") << "a preset empties the field";
    tapPayButton();
    EXPECT_EQ(amountsSent("Alipay/alipay").back(), "30");
}

// A result counts only while an order started from this page is pending. A cancel ends it without
// a reload, a success ends it with one reload, and any later result finds nothing pending.
TEST_F(TopUpTest, AlipayTakesOnlyThePendingResultAndReloadsTheBalanceAfterSuccess) {
    setReplies({{"Alipay/alipay", Value(Dict{{"z", Value(1)}, {"c", Value("ptb-order")}})}});
    // The waiting app records each order handed to it, so the test can read the order string and
    // return results by hand.
    AlipayClient::install(std::make_unique<WaitingAlipayApp>());
    show();
    alipayReturns("9000");
    EXPECT_EQ(requestsTo("Ttbpay/getRUD").size(), 1u) << "nothing pending: ignored";
    tapPayButton();
    ASSERT_EQ(AlipayClient::defaultService().orders().size(), 1u);
    EXPECT_EQ(AlipayClient::defaultService().orders()[0].order, "ptb-order");
    alipayReturns("6001");
    EXPECT_EQ(lastToast(), "取消充值");
    EXPECT_EQ(requestsTo("Ttbpay/getRUD").size(), 1u);
    tapPayButton();
    alipayReturns("9000");
    EXPECT_EQ(lastToast(), "充值成功");
    EXPECT_EQ(requestsTo("Ttbpay/getRUD").size(), 2u) << "the server's balance after the payment";
    alipayReturns("9000");
    EXPECT_EQ(requestsTo("Ttbpay/getRUD").size(), 2u) << "the same return again is ignored";

    // With no Alipay app the player is told at once, and nothing waits for a return.
    AlipayClient::install(nullptr);
    tapPayButton();
    EXPECT_EQ(lastToast(), "本机没有支付宝应用，无法支付");
    alipayReturns("9000");
    EXPECT_EQ(requestsTo("Ttbpay/getRUD").size(), 2u);
}

// The WeChat order opens its page in the same navigation controller. Returning to the foreground
// pops that page and asks for the balance again.
TEST_F(TopUpTest, TheWeChatPageReturnsToAReloadedBalance) {
    setReplies({{"Wxh5ptb/wxpay", Value(Dict{{"z", Value(1)}, {"c", Value(serverUrl() + "User/yinsi")}})}});
    show();
    // The WeChat panel's button lies over its name and mark.
    ASSERT_TRUE(driver.tap(*page->wxView.lock()->subviews().back())) << driver.lastFailure();
    EXPECT_TRUE(page->wxView.lock()->subviews().back()->isDescendantOfView(page->nowBtn()->superview()));
    tapPayButton();
    std::vector<Value> ordered = requestsTo("Wxh5ptb/wxpay");
    ASSERT_EQ(ordered.size(), 1u);
    // No preset chosen, so the order is for the default 10.
    EXPECT_EQ(field(ordered[0], "b"), Value("10"));
    UINavigationController* navigation = page->navigationController();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->viewControllers().back()->navigationItem().title, "微信支付");
    setReplies({{"Ttbpay/getRUD", Value(Dict{{"z", Value(1)}, {"b", Value("620")}})}});
    // Only the resign-then-become-active pair triggers the pop and the reload.
    UIApplication::shared().resignActive();
    UIApplication::shared().becomeActive();
    driver.advance(0.5);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(textOf(page->ptbL), "620");
    EXPECT_EQ(driver.blocks().back(), "balance 620");

    // A page address that is no web page is not shown.
    setReplies({{"Wxh5ptb/wxpay", Value(Dict{{"z", Value(1)}, {"c", Value("weixin://wap/pay")}})}});
    tapPayButton();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(lastToast(), "服务器错误");
}

// A reply without "z" and "b" leaves the label at the dataDic money of 100 and reports no balance.
TEST_F(TopUpTest, ABalanceReplyItCannotUseKeepsTheShownBalance) {
    show(Value(Dict{{"raw", Value("<html>")}}));
    EXPECT_EQ(textOf(page->ptbL), "100");
    EXPECT_TRUE(driver.blocks().empty());
}

// The 50-yuan preset is selected so the picture shows a chosen preset.
TEST_F(TopUpTest, GoldenPicture) {
    show();
    ASSERT_TRUE(driver.tapText("50元"));
    driver.advance(1);
    EXPECT_TRUE(matchesGolden(screen(), "sdk_pay_topup.png", 2));
}

class TallTopUpTest : public TopUpTest {
protected:
    float screenHeight() const override { return 812; }
};

// Same screen as the golden picture, checked for layout on the taller profile.
TEST_F(TallTopUpTest, ItLiesRightWithAHomeIndicator) {
    show();
    ASSERT_TRUE(driver.tapText("50元"));
    driver.advance(1);
    EXPECT_EQ(ScreenDriver::layoutReport("the top-up page"), "");
}

}  // namespace
}  // namespace velmo::test
