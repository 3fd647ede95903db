// Paying through the Alipay app and the WeChat payment page, and how a payment ends: the order's
// path and arguments, the server's "11" (nothing to pay), refused orders, the Alipay return
// through the application's URL handler with the pending rule and the server's confirmation, the
// payment page's request and the return from WeChat, the result poll on the stepped clock (31
// requests naming the order, 2 s apart), the result notice's two buttons and its cover over the
// back arrow, the wait for the Alipay app in sight, and no Alipay app at all.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PayScreenFixture.h"
#include "platform/foundation/Settings.h"
#include "platform/payclient/AlipayClient.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/core/QxplSDK.h"
#include "sdk/pay/QxPayPlug.h"
#include "sdk/pay/QxWebPayVC.h"

namespace velmo::test {
namespace {

using namespace platform;

class PayResultsTest : public PayScreenFixture {
protected:
    void SetUp() override {
        PayScreenFixture::SetUp();
        sdk::installPayScreens();
        // Each test starts with an Alipay app that takes the order and then waits; tests that need
        // a scripted answer or no app at all install another client over it.
        AlipayClient::install(std::make_unique<WaitingAlipayApp>());
        // The payment page sends this value as its Referer header, as the page request test
        // checks.
        Settings::override("sdk.referer", "pay.example.test://");
        // The rebate button opens this address with the channel id appended as "?ag=".
        Settings::override("sdk.boxWebPage", "https://box.example.test/");
        Settings::override("sdk.boxScheme", "quorixbox://");
    }
    // The player comes back from another application.
    void returnToGame() {
        // Resigning and then becoming active again is what starts the WeChat result poll; its
        // first request goes out before the 0.1 s advance, which the 2 s timing checks depend on.
        UIApplication::shared().resignActive();
        UIApplication::shared().becomeActive();
        driver.advance(0.1);
    }
    std::string noticeText() {
        // Looked up by class name, so there is no need to hold a pointer across steps.
        UIView* notice = driver.byClassName("QxPayNoticeView");
        // Returning "(no notice)" instead of dereferencing null keeps a missing notice a readable
        // mismatch in EXPECT_EQ.
        return notice ? textOf(static_cast<sdk::QxPayNoticeView*>(notice)->statusL) : "(no notice)";
    }
    // The default "返回游戏" button only closes the notice; "领取返利" also opens the rebate page.
    void closeNotice(const char* button = "返回游戏") {
        // ASSERT inside a void helper aborts only this helper, so the calling test keeps running
        // after a failed tap.
        ASSERT_TRUE(driver.tapText(button)) << driver.lastFailure();
        // Half a second on the stepped clock lets the close finish before callers check that the
        // pay screen is gone.
        driver.advance(0.5);
    }
    // The order number the last order request carried.
    std::string orderSent(const char* path) {
        // With several cases in one test, back() picks the order of the latest attempt; an empty
        // string means no order request was sent.
        std::vector<Value> sent = requestsTo(path);
        return sent.empty() ? "" : field(sent.back(), "x").asString();
    }
    // The poll's requests so far, and how many named `order`.
    size_t polls(const std::string& order) {
        // Every poll request must also carry the player's id in "z". Requests naming another order
        // are checked but not counted.
        size_t n = 0;
        for (const Value& entry : requestsTo("Pay/getUserSuccess")) {
            EXPECT_EQ(field(entry, "z"), Value("player01"));
            // The comparison adds 1 or 0, so n counts only the requests whose "x" equals the
            // order.
            n += field(entry, "x").asString() == order;
        }
        return n;
    }
    // A poll reply with z = 1 that names the order. The WeChat poll test shows that a reply naming
    // a different order does not end the poll.
    static Value confirmed(const std::string& order) { return Value(Dict{{"z", Value(1)}, {"x", Value(order)}}); }
    sdk::QxWebPayVC* payPage() {
        UINavigationController* navigation = pay().navigationController();
        // The pay screen sits at the bottom of the stack, so a page is shown only when at least
        // two controllers are stacked; otherwise the result is nullptr.
        if (!navigation || navigation->viewControllers().size() < 2)
            return nullptr;
        return static_cast<sdk::QxWebPayVC*>(navigation->viewControllers().back().get());
    }
};

// Styles 5 and 31 order through the Alipay app paths with kind "zfb". Styles 6 and 32 order
// through the WeChat page paths with kind "wx".
TEST_F(PayResultsTest, TheAppAndPageOrdersGoToTheirWaysPathsWithTheOrderNumber) {
    struct Case {
        int style;
        const char* path;
        const char* kind;
    } cases[] = {{5, "AlipayappBillion/apppay", "zfb"},
                 {31, "AlipayappotherBillion/apppay", "zfb"},
                 {6, "Wxh5Billion/h5pay", "wx"},
                 {32, "Wxh5otherBillion/h5pay", "wx"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The server and the block list are reset for each case, so request counts and callbacks
        // belong to that case alone.
        resetServer();
        driver.blocks().clear();
        // Refused, so the screen stays and nothing else starts.
        setReplies({{c.path, Value(Dict{{"z", Value(0)}, {"code", Value(0)}, {"b", Value("拒绝")}, {"msg", Value("拒绝")}})}});
        open("9.99", ways({way(c.style, "way")}, {{"discount", Value("0.95")}}));
        tapPay();
        std::vector<Value> sent = requestsTo(c.path);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(field(sent[0], "z"), Value(c.kind));
        EXPECT_EQ(field(sent[0], "p"), Value("9.99"));
        // The discounted price is 9.99 × 0.95 = 9.4905, sent as "9.49".
        EXPECT_EQ(field(sent[0], "b"), Value("9.49"));
        EXPECT_EQ(field(sent[0], "xx"), Value("0.95"));
        EXPECT_EQ(field(sent[0], "sb"), Value("0"));
        EXPECT_FALSE(field(sent[0], "x").asString().empty()) << "an order number";
        EXPECT_EQ(lastToast(), "拒绝");
        EXPECT_TRUE(pay().payBtn.lock()->isEnabled());
        EXPECT_TRUE(driver.blocks().empty());
        tapBack();
        // A refused order reaches the game only when the player leaves, with code 3 and the
        // undiscounted price.
        EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 无法通知服务器 3 9.99"});
    }
}

TEST_F(PayResultsTest, NothingToPayShowsSuccessWithoutAnyPage) {
    for (int style : {5, 6}) {
        resetServer();
        driver.blocks().clear();
        // "Nothing to pay" is 11 in "z" for the Alipay path and 11 in "code" for the WeChat path.
        setReplies({{"AlipayappBillion/apppay", Value(Dict{{"z", Value(11)}})},
                    {"Wxh5Billion/h5pay", Value(Dict{{"code", Value(11)}})}});
        open("6", ways({way(style, "way")}));
        tapPay();
        EXPECT_EQ(noticeText(), "支付成功") << style;
        // Neither a payment page nor an Alipay order is created; the notice appears straight after
        // the order reply.
        EXPECT_EQ(payPage(), nullptr);
        EXPECT_TRUE(AlipayClient::defaultService().orders().empty());
        closeNotice();
        EXPECT_EQ(payVC(), nullptr);
        EXPECT_EQ(driver.blocks(), std::vector<std::string>{"success 支付成功 6"});
    }
}

TEST_F(PayResultsTest, AnAlipayPaymentIsConfirmedByTheServerBeforeItSucceeds) {
    setReplies({{"AlipayappBillion/apppay", Value(Dict{{"z", Value(1)}, {"c", Value("app_id=1&sign=abc")}})}});
    open("6", ways({way(5, "支付宝")}));
    tapPay();
    ASSERT_EQ(AlipayClient::defaultService().orders().size(), 1u);
    EXPECT_EQ(AlipayClient::defaultService().orders()[0].order, "app_id=1&sign=abc");
    // The order string is handed over exactly as the server sent it, in "c".
    EXPECT_EQ(AlipayClient::defaultService().orders()[0].fromScheme, "QuorixAliPayScheme1001");
    // The button stays disabled while the Alipay app holds the order.
    EXPECT_FALSE(pay().payBtn.lock()->isEnabled());
    std::string order = orderSent("AlipayappBillion/apppay");

    // A 9000 from the app only starts the poll. Its first request goes out at once and finds no
    // confirmation yet.
    alipayReturns("9000");
    EXPECT_EQ(noticeText(), "支付中...") << "the app's word alone is not a payment";
    EXPECT_EQ(polls(order), 1u);
    // This reply is keyed to requests naming this order, so only the poll's next request is
    // confirmed.
    setReplies({{"Pay/getUserSuccess x=" + order, confirmed(order)}});
    driver.advance(2);
    EXPECT_EQ(noticeText(), "充值成功");
    // Ten more seconds would allow five more requests at 2 s apart; the count stays at 2.
    driver.advance(10);
    EXPECT_EQ(polls(order), 2u) << "confirmed: the poll stopped";
    closeNotice();
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"success 充值成功 6"});
}

TEST_F(PayResultsTest, TheAlipayAppsOwnReturnReachesThePayCentreThroughTheApplication) {
    // The kit's scripted Alipay app answers the order by opening the return URL on the application.
    AlipayClient::install(std::make_unique<ScriptedAlipayClient>(Value::Dictionary{{"resultStatus", Value("6001")}}));
    setReplies({{"AlipayappotherBillion/apppay", Value(Dict{{"z", Value(1)}, {"c", Value("order-string")}})}});
    open("6", ways({way(31, "支付宝")}));
    tapPay();
    // The half second lets that URL reach the application's handler and the pay centre.
    driver.advance(0.5);
    EXPECT_EQ(noticeText(), "取消充值");
    closeNotice();
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 取消充值 1 6"});
}

TEST_F(PayResultsTest, AlipayResultsEndThePaymentAsTheNoticeSays) {
    struct Case {
        const char* status;
        const char* notice;
        const char* block;
    } cases[] = {
        {"6001", "取消充值", "failure 取消充值 1 6"},
        {"4000", "充值失败", "failure 充值失败 1 6"},
        {"", "充值失败", "failure 充值失败 1 6"},
        {"9000", "支付中...", "failure 支付失败 1 6"},  // closed before the server confirmed it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        resetServer();
        driver.blocks().clear();
        setReplies({{"AlipayappBillion/apppay", Value(Dict{{"z", Value(1)}, {"c", Value("order-string")}})}});
        open("6", ways({way(5, "支付宝")}));
        tapPay();
        alipayReturns(c.status);
        EXPECT_EQ(noticeText(), c.notice);
        closeNotice();
        EXPECT_EQ(payVC(), nullptr);
        EXPECT_EQ(driver.blocks(), std::vector<std::string>{c.block});
        size_t asked = requestsTo("Pay/getUserSuccess").size();
        driver.advance(10);
        // Closing must stop the poll that the 9000 case started.
        EXPECT_EQ(requestsTo("Pay/getUserSuccess").size(), asked) << "no poll after the close";
    }
    std::optional<sdk::PayError> error;
    // statusOf returns the notice text and fills the error. For 6001 the domain names the cancel,
    // the code is the number parsed from resultStatus, and memo is copied through.
    EXPECT_EQ(sdk::QxPayPlug::statusOf({{"resultStatus", Value("6001")}, {"memo", Value("用户中途取消")}}, error), "取消充值");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "支付失败,用户取消支付");
    EXPECT_EQ(error->code, 6001);
    EXPECT_EQ(error->memo, "用户中途取消");
    // The same optional is reused; a status without memo still gets its domain and code replaced.
    EXPECT_EQ(sdk::QxPayPlug::statusOf({{"resultStatus", Value("4000")}}, error), "充值失败");
    EXPECT_EQ(error->domain, "支付失败");
    EXPECT_EQ(error->code, 4000);
}

TEST_F(PayResultsTest, AnAlipayReturnWithNothingPendingOrRepeatedIsIgnored) {
    // Nothing pending: a forged return.
    alipayReturns("9000");
    EXPECT_EQ(driver.byClassName("QxPayNoticeView"), nullptr);
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(log.contains("no payment pending"));

    setReplies({{"AlipayappBillion/apppay", Value(Dict{{"z", Value(1)}, {"c", Value("order-string")}})}});
    open("6", ways({way(5, "支付宝")}));
    tapPay();
    alipayReturns("6001");
    EXPECT_EQ(noticeText(), "取消充值");
    size_t before = journal().size();
    // The same return again, then a success that comes late: neither is taken.
    alipayReturns("6001");
    alipayReturns("9000");
    EXPECT_EQ(noticeText(), "取消充值");
    EXPECT_EQ(journal().size(), before);
    closeNotice();
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 取消充值 1 6"});
    // Even after the close, a late return adds no callback.
    alipayReturns("9000");
    EXPECT_EQ(driver.blocks().size(), 1u);
}

// While the result notice shows, its buttons alone end the payment: the back arrow under its
// cover takes no tap, whatever the notice says, and the payment ends once with the notice's result.
TEST_F(PayResultsTest, TheResultNoticeCoversBackAndThePaymentEndsWithItsResult) {
    struct Case {
        const char* shown;
        std::function<void()> payUntilTheNotice;
        const char* block;
    };
    const Case cases[] = {
        {"充值成功",
         [this] {
             // The poll reply here confirms at once, so the 9000 return reaches "充值成功" within the
             // half second.
             setReplies({{"AlipayappBillion/apppay", Value(Dict{{"z", Value(1)}, {"c", Value("order-string")}})},
                         {"Pay/getUserSuccess", Value(Dict{{"z", Value(1)}, {"x", Value("{x}")}})}});
             open("6", ways({way(5, "支付宝")}));
             tapPay();
             alipayReturns("9000");
             driver.advance(0.5);
         },
         "success 充值成功 6"},
        {"支付成功",
         [this] {
             setReplies({{"AlipayappBillion/apppay", Value(Dict{{"z", Value(11)}})}});
             open("6", ways({way(5, "支付宝")}));
             tapPay();
         },
         "success 支付成功 6"},
        {"支付中...",
         [this] {
             // The page address is one the test server serves, so the page opens. Coming back then
             // shows the pending notice.
             setReplies({{"Wxh5Billion/h5pay", Value(Dict{{"code", Value(1)}, {"data", Value(serverUrl() + "User/yinsi")}})}});
             open("6", ways({way(6, "微信支付")}));
             tapPay();
             returnToGame();
         },
         "failure 支付失败 1 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        resetServer();
        driver.blocks().clear();
        c.payUntilTheNotice();
        ASSERT_EQ(noticeText(), c.shown);
        UIView* back = driver.byAccessibilityId("Qx_nav_back");
        ASSERT_NE(back, nullptr) << "the arrow is there, under the cover";
        // The tap must fail because the arrow is covered, not because it is missing; the failure
        // text is checked next.
        EXPECT_FALSE(driver.tap(*back));
        EXPECT_NE(driver.lastFailure().find("is covered by"), std::string::npos) << driver.lastFailure();
        EXPECT_TRUE(driver.blocks().empty());
        EXPECT_NE(payVC(), nullptr);
        closeNotice();
        EXPECT_EQ(payVC(), nullptr);
        EXPECT_EQ(driver.blocks(), std::vector<std::string>{c.block});
        // Five seconds later there is still a single callback, so nothing runs after the close.
        driver.advance(5);
        EXPECT_EQ(driver.blocks().size(), 1u);
    }
}

// The Alipay app has the order: the pay button says the screen waits for it, back stays, and back
// ends the payment once; the plug forgets it, so a return after the close is only logged.
TEST_F(PayResultsTest, AnAlipayOrderWaitsInSightAndBackEndsItOnce) {
    setReplies({{"AlipayappBillion/apppay", Value(Dict{{"z", Value(1)}, {"c", Value("order-string")}})},
                {"Pay/getUserSuccess", Value(Dict{{"z", Value(1)}, {"x", Value("{x}")}})}});
    open("6", ways({way(5, "支付宝")}));
    tapPay();
    ASSERT_EQ(AlipayClient::defaultService().orders().size(), 1u);
    // While the Alipay app holds the order, the button shows the waiting text and stays disabled.
    EXPECT_EQ(driver.textOf(*pay().payBtn.lock()), "等待支付宝支付结果...");
    EXPECT_FALSE(pay().payBtn.lock()->isEnabled());
    // Back ends the waiting payment as a cancel with code 1, and the plug no longer holds it as
    // pending.
    tapBack();
    EXPECT_EQ(payVC(), nullptr);
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 取消充值 1 6"});
    EXPECT_FALSE(sdk::QxPayPlug::sharedInstance().isPending());
    size_t asked = journal().size();
    alipayReturns("9000");
    // Five seconds is enough for two polls at 2 s apart, yet the journal stays the same size.
    driver.advance(5);
    EXPECT_TRUE(log.contains("no payment pending"));
    EXPECT_EQ(driver.byClassName("QxPayNoticeView"), nullptr);
    EXPECT_EQ(journal().size(), asked) << "no poll for a closed payment";
    EXPECT_EQ(driver.blocks().size(), 1u);

    // The next Alipay payment waits for its own return, which ends it.
    driver.blocks().clear();
    open("8", ways({way(5, "支付宝")}));
    tapPay();
    alipayReturns("6001");
    EXPECT_EQ(noticeText(), "取消充值");
    // A cancelled return restores the button's normal title.
    EXPECT_EQ(driver.textOf(*pay().payBtn.lock()), "立即支付");
    closeNotice();
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 取消充值 1 8"});
}

// The default client, with no Alipay app and no result setting: the player is told on the
// screen, which is as it was before the tap; the game hears why when the player closes it.
TEST_F(PayResultsTest, WithNoAlipayAppThePlayerIsToldAndThePayButtonWorksAgain) {
    AlipayClient::install(nullptr);
    setReplies({{"AlipayappBillion/apppay", Value(Dict{{"z", Value(1)}, {"c", Value("order-string")}})}});
    open("6", ways({way(5, "支付宝")}));
    // Each tap sends a fresh order request, so the count equals the number of tries. Nothing stays
    // pending and the button is usable again.
    for (size_t tries = 1; tries <= 2; ++tries) {
        tapPay();
        EXPECT_EQ(lastToast(), "本机没有支付宝应用，无法支付");
        EXPECT_EQ(requestsTo("AlipayappBillion/apppay").size(), tries);
        EXPECT_TRUE(pay().payBtn.lock()->isEnabled());
        EXPECT_EQ(driver.textOf(*pay().payBtn.lock()), "立即支付");
        EXPECT_FALSE(sdk::QxPayPlug::sharedInstance().isPending());
    }
    // The toast alone informs the player; the game hears nothing until back.
    EXPECT_TRUE(driver.blocks().empty());
    tapBack();
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 本机没有支付宝应用，无法支付 1 6"});
}

TEST_F(PayResultsTest, AnAlipayOrderWithoutItsOrderStringIsARefusal) {
    // A z = 1 reply without "c" counts as a server error: no order reaches the Alipay app, and
    // back reports code 3.
    setReplies({{"AlipayappBillion/apppay", Value(Dict{{"z", Value(1)}})}});
    open("6", ways({way(5, "支付宝")}));
    tapPay();
    EXPECT_EQ(lastToast(), "服务器错误");
    EXPECT_TRUE(AlipayClient::defaultService().orders().empty());
    EXPECT_TRUE(pay().payBtn.lock()->isEnabled());
    tapBack();
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 无法通知服务器 3 6"});
}

TEST_F(PayResultsTest, ThePaymentPageAsksForTheEscapedAddressWithTheReferer) {
    // The address holds non-ASCII text and a space, so the escaping can be checked.
    std::string page = serverUrl() + "User/yinsi?item=钻石 礼包";
    setReplies({{"Wxh5Billion/h5pay", Value(Dict{{"code", Value(1)}, {"data", Value(page)}})}});
    open("6", ways({way(6, "微信支付")}));
    tapPay();
    sdk::QxWebPayVC* shown = payPage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->navigationItem().title, "微信支付");
    std::optional<NSURLRequest> asked = shown->request();
    ASSERT_TRUE(asked);
    // Each non-ASCII character becomes its UTF-8 bytes as %XX escapes, and the space becomes %20.
    EXPECT_EQ(asked->url, serverUrl() + "User/yinsi?item=%E9%92%BB%E7%9F%B3%20%E7%A4%BC%E5%8C%85");
    EXPECT_EQ(asked->method, "GET");
    EXPECT_EQ(asked->timeoutInterval, 60);
    EXPECT_EQ(asked->headers.at("Referer"), "pay.example.test://");
    ASSERT_TRUE(shown->webView()->lastRequest());
    EXPECT_EQ(shown->webView()->lastRequest()->url, asked->url);
    // The page hands the payment to the WeChat app: no such app here, and the policy refuses it.
    shown->webView()->simulateNavigation("weixin://wap/pay?prepayid=1", UIWebViewNavigationType::LinkClicked);
    for (const std::string& opened : driver.openedURLs())
        EXPECT_EQ(opened.rfind("weixin:", 0), std::string::npos) << opened;
    EXPECT_TRUE(log.contains("URL not opened: scheme \"weixin\""));
    // Without the WeChat mode the address goes as it is: not a loadable one.
    shown->isGFWXH5 = false;
    EXPECT_FALSE(shown->request());
}

TEST_F(PayResultsTest, APaymentPageThatIsNoWebPageIsARefusal) {
    // Neither a non-http scheme, a file address nor an empty address is loaded; each is treated
    // like a refused order with code 3.
    for (const char* page : {"weixin://wap/pay?prepayid=1", "file:///etc/passwd", ""}) {
        resetServer();
        driver.blocks().clear();
        setReplies({{"Wxh5Billion/h5pay", Value(Dict{{"code", Value(1)}, {"data", Value(page)}})}});
        open("6", ways({way(6, "微信支付")}));
        tapPay();
        EXPECT_EQ(payPage(), nullptr) << page;
        EXPECT_EQ(lastToast(), "服务器错误");
        tapBack();
        EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 无法通知服务器 3 6"});
    }
}

TEST_F(PayResultsTest, TheReturnFromWeChatPollsTheOrder31TimesTwoSecondsApart) {
    setReplies({{"Wxh5Billion/h5pay", Value(Dict{{"code", Value(1)}, {"data", Value(serverUrl() + "User/yinsi")}})},
                // Another order's success says nothing of this one.
                {"Pay/getUserSuccess", confirmed("another-order")}});
    open("6", ways({way(6, "微信支付")}));
    tapPay();
    ASSERT_NE(payPage(), nullptr);
    std::string order = orderSent("Wxh5Billion/h5pay");
    EXPECT_EQ(polls(order), 0u) << "no poll while the page is shown";
    // Times are taken from this instant, before returnToGame, so request k is due at start +
    // 2(k-1) s.
    double start = driver.now();
    returnToGame();
    EXPECT_EQ(noticeText(), "支付中...");
    EXPECT_TRUE(pay().payBtn.lock()->isEnabled());
    EXPECT_EQ(polls(order), 1u) << "the first at once";
    for (int k = 1; k <= 30; ++k) {
        // Moving to an absolute time: for k = 1 the clock goes to start + 1.95 s, where one
        // request is expected, then to start + 2.05 s, where two are expected.
        driver.advance(start + 2.0 * k - 0.05 - driver.now());
        EXPECT_EQ(polls(order), size_t(k)) << "just before " << 2 * k << " s";
        driver.advance(0.1);
        EXPECT_EQ(polls(order), size_t(k + 1)) << "at " << 2 * k << " s";
    }
    driver.advance(20);
    // The 31st request goes out at start + 60 s, and none follow even 20 s later.
    EXPECT_EQ(polls(order), 31u) << "none after the 31st";
    EXPECT_EQ(payPage(), nullptr) << "the page was popped";
    // When the count runs out, the page is popped and released; the log line is the release.
    EXPECT_TRUE(log.contains("web销毁了")) << "and released, its observer gone";
    EXPECT_FALSE(pay().isPolling());
    EXPECT_EQ(noticeText(), "支付中...");
    closeNotice();
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 支付失败 1 6"});
}

TEST_F(PayResultsTest, TheFifthPollConfirmsAndStopsIt) {
    setReplies({{"Wxh5Billion/h5pay", Value(Dict{{"code", Value(1)}, {"data", Value(serverUrl() + "User/yinsi")}})}});
    open("6", ways({way(6, "微信支付")}));
    tapPay();
    std::string order = orderSent("Wxh5Billion/h5pay");
    Value no(Dict{{"z", Value(0)}, {"x", Value(order)}});
    // The array's replies answer successive requests: a no, an unreadable reply, two more noes,
    // then the confirmation.
    setReplies({{"Pay/getUserSuccess x=" + order, Value(Array{no, Value(Dict{{"raw", Value("busy")}}), no, no, confirmed(order)})}});
    returnToGame();
    // With the 0.1 s from returnToGame, the clock is at 7.6 s, after requests at 0, 2, 4 and 6 s;
    // the next one, at 8 s, confirms.
    driver.advance(7.5);
    EXPECT_EQ(polls(order), 4u);
    EXPECT_EQ(noticeText(), "支付中...");
    driver.advance(1);
    EXPECT_EQ(polls(order), 5u);
    EXPECT_EQ(noticeText(), "支付成功");
    driver.advance(20);
    EXPECT_EQ(polls(order), 5u);
    closeNotice("领取返利");
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"success 支付成功 6"});
    ASSERT_FALSE(driver.openedURLs().empty());
    // value_or("") leaves "ag=" empty when there is no channel id.
    EXPECT_EQ(driver.openedURLs().back(),
              "https://box.example.test/?ag=" + sdk::ShareVale::sharedInstance()->chanelid().value_or(""))
        << "the rebate page after the result";
}

TEST_F(PayResultsTest, ASecondReturnRestartsAFullCountAndClosingStopsThePoll) {
    setReplies({{"Wxh5Billion/h5pay", Value(Dict{{"code", Value(1)}, {"data", Value(serverUrl() + "User/yinsi")}})}});
    open("6", ways({way(6, "微信支付")}));
    tapPay();
    std::string order = orderSent("Wxh5Billion/h5pay");
    // The page still alive (on its way out) when the player comes back a second time.
    ASSERT_NE(payPage(), nullptr);
    // Holding a shared pointer keeps the page alive, so the second return reaches it as well.
    std::shared_ptr<UIViewController> page = payPage()->shared_from_this();
    returnToGame();
    // At 4.6 s three requests have gone out, at 0, 2 and 4 s.
    driver.advance(4.5);
    EXPECT_EQ(polls(order), 3u);
    returnToGame();
    EXPECT_EQ(polls(order), 4u) << "the new count's first request at once";
    driver.advance(70);
    // The second return starts a full count of 31, and the first count's remaining requests stop:
    // 3 + 31 = 34 in all.
    EXPECT_EQ(polls(order), 3u + 31u) << "a full count after the second return";
    page.reset();
    closeNotice();
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 支付失败 1 6"});

    // Closed at the third request: no more.
    resetServer();
    driver.blocks().clear();
    open("6", ways({way(6, "微信支付")}));
    // The reply is set after open but before the tap, which is when the order request is sent.
    setReplies({{"Wxh5Billion/h5pay", Value(Dict{{"code", Value(1)}, {"data", Value(serverUrl() + "User/yinsi")}})}});
    tapPay();
    std::string next = orderSent("Wxh5Billion/h5pay");
    returnToGame();
    driver.advance(4.5);
    EXPECT_EQ(polls(next), 3u);
    // Closing the notice during the count stops it after the third request.
    closeNotice();
    driver.advance(20);
    EXPECT_EQ(polls(next), 3u);
    EXPECT_EQ(driver.blocks(), std::vector<std::string>{"failure 支付失败 1 6"});
}

TEST_F(PayResultsTest, GoldenPictureOfTheResultNotice) {
    setReplies({{"AlipayappBillion/apppay", Value(Dict{{"z", Value(1)}, {"c", Value("order-string")}})}});
    open("6", ways({way(5, "支付宝")}));
    tapPay();
    alipayReturns("9000");
    // Three seconds lets the toasts fade, so the picture holds only the screen and the notice.
    driver.advance(3);  // the toasts are gone
    EXPECT_TRUE(matchesGolden(screen(), "sdk_pay_notice.png", 2));
}

// The notice on the 375 × 812 profile (a home indicator), through the layout check.
class TallPayResultsTest : public PayResultsTest {
protected:
    // 812 points of height gives the profile with a home indicator; the width comes from the base
    // fixture.
    float screenHeight() const override { return 812; }
};

TEST_F(TallPayResultsTest, TheNoticeLiesRightWithAHomeIndicator) {
    setReplies({{"AlipayappBillion/apppay", Value(Dict{{"z", Value(1)}, {"c", Value("order-string")}})}});
    open("6", ways({way(5, "支付宝")}));
    tapPay();
    alipayReturns("9000");
    driver.advance(3);
    // The layout check must return an empty report for the result notice.
    EXPECT_EQ(ScreenDriver::layoutReport("the result notice"), "");
}

}  // namespace
}  // namespace velmo::test
