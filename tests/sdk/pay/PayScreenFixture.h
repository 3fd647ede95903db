#pragma once
// The pay screens over their own loopback SDK server: the login screens' world (the SDK's real
// bundle, a 375 × 667 screen, the game's white key window, the driver on the stepped clock) with
// the pay classes registered, a signed-in player, and the game's controller to present from.
// Openings record their blocks in the driver's block log as "success <status> <money>" and
// "failure <message> <code> <money>".

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UINavigationController.h"
#include "platform/payclient/AlipayClient.h"
#include "sdk/account/LoginScreenFixture.h"
#include "sdk/core/QxplSDK.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/pay/PayScreens.h"
#include "sdk/pay/QxPayVC.h"

namespace velmo::test {

// The application's delegate as the host has it: URLs opened on the application reach the SDK.
struct ForwardingDelegate : platform::UIApplicationDelegate {
    bool didFinishLaunching(const platform::Value::Dictionary&) override { return true; }
    bool openURL(const std::string& url, const std::string& source, const platform::Value::Dictionary&) override {
        sdk::QxplSDK::openURL(url, source);
        return true;
    }
};

// An Alipay app that takes every order and returns only when the test opens its return URL.
struct WaitingAlipayApp : platform::AlipayClient {
    bool payOrder(const std::string& order, const std::string& fromScheme, ResultCallback) override {
        handed.push_back(Order{order, fromScheme});
        return true;
    }
};

class PayScreenFixture : public LoginScreenFixture {
protected:
    using Dict = platform::Value::Dictionary;
    using Array = platform::Value::Array;

    void SetUp() override {
        LoginScreenFixture::SetUp();
        paintIcons();
        sdk::registerPayClasses();
        sdk::ShareVale::sharedInstance()->setUserName(std::string("player01"));
        host = std::make_shared<platform::UIViewController>();
        host->loadViewIfNeeded();
        game->setRootViewController(host);
        platform::UIApplication::shared().setDelegate(&delegate);
    }
    void TearDown() override {
        platform::UIApplication::shared().setDelegate(nullptr);
        platform::AlipayClient::install(nullptr);
        game->setRootViewController(nullptr);
        LoginScreenFixture::TearDown();
    }

    // A pay-way record.
    static platform::Value way(int style, const char* name, platform::Value billion = platform::Value(0)) {
        return platform::Value(Dict{{"z", platform::Value(style)}, {"b", platform::Value(name)}, {"c", std::move(billion)}});
    }
    // The pay-way reply: these ways, balances and discounts, merged with `extra`.
    static platform::Value ways(Array records, Dict extra = {}) {
        Dict reply{{"code", platform::Value(1)}, {"msg", platform::Value("ok")}, {"data", platform::Value(std::move(records))},
                   {"djq", platform::Value("12")}, {"rud", platform::Value(300)}, {"starcoin", platform::Value("4.5")},
                   {"discount", platform::Value("1")}, {"b_discount", platform::Value("1")}, {"billion", platform::Value(false)},
                   {"coupon", platform::Value(true)}};
        for (auto& [key, value] : extra)
            reply[key] = value;
        return platform::Value(reply);
    }

    // Opens the pay centre as the facade does, the blocks recorded; the ways answered.
    void open(const std::string& money, const platform::Value& waysReply, const char* product = "60 钻石") {
        setReplies({{"PayBillion/getPayWayios", waysReply}});
        openOnly(money, product);
        driver.advance(0.5);
    }
    // `then` runs inside either block, after it is recorded (a game that asks for its next payment).
    void openOnly(const std::optional<std::string>& money, const char* product = "60 钻石",
                  std::function<void()> then = nullptr) {
        sdk::QxPayVC::loadToPayVCWithroleid(
            sdk::PayCentreRequest{std::string("role-7"), std::string("s-3"), money, std::string("cp-order-1"),
                                  std::string(product), std::string("钻石礼包")},
            [this, then](const sdk::OptionalText& status, const sdk::OptionalText& m) {
                driver.blocks().push_back("success " + status.value_or("(null)") + " " + m.value_or("(null)"));
                if (then)
                    then();
            },
            [this, then](const sdk::OptionalText& message, const sdk::OptionalText& code, const sdk::OptionalText& m) {
                driver.blocks().push_back("failure " + message.value_or("(null)") + " " + code.value_or("(null)") + " " +
                                          m.value_or("(null)"));
                if (then)
                    then();
            });
    }

    // The pay centre on screen, or null.
    sdk::QxPayVC* payVC() const {
        platform::UIViewController* shown = host->presentedViewController().get();
        platform::UINavigationController* navigation = shown ? shown->asNavigationController() : nullptr;
        if (!navigation || navigation->viewControllers().empty())
            return nullptr;
        // Only the pay centre is presented from the game's controller, at its navigation's root.
        return static_cast<sdk::QxPayVC*>(navigation->viewControllers().front().get());
    }
    sdk::QxPayVC& pay() {
        sdk::QxPayVC* vc = payVC();
        EXPECT_NE(vc, nullptr) << "the pay centre is not shown";
        return *vc;
    }
    static std::string textOf(const std::weak_ptr<platform::UILabel>& label) {
        auto shown = label.lock();
        return shown ? shown->text() : "(no label)";
    }
    void tapRow(int row) {
        auto table = pay().tableView.lock();
        ASSERT_TRUE(table);
        ASSERT_TRUE(driver.tapRow(*table, platform::NSIndexPath{0, row})) << driver.lastFailure();
    }
    void tapPay() {
        auto button = pay().payBtn.lock();
        ASSERT_TRUE(button);
        ASSERT_TRUE(driver.tap(*button)) << driver.lastFailure();
        driver.advance(0.5);
    }
    void tapBack() {
        platform::UIView* back = driver.byAccessibilityId("Qx_nav_back");
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(driver.tap(*back)) << driver.lastFailure();
        driver.advance(0.5);
    }

    // Alipay's return to the application, as the Alipay app opens it.
    void alipayReturns(const char* status) {
        std::string url = platform::AlipayClient::returnURL(
            "QuorixAliPayScheme1001", {{"resultStatus", platform::Value(status)}, {"memo", platform::Value("memo")}});
        ASSERT_TRUE(platform::UIApplication::shared().delegate()->openURL(url, "com.alipay.iphoneclient", {}));
        driver.advance(0.1);
    }

    std::shared_ptr<platform::UIViewController> host;
    ForwardingDelegate delegate;
};

}  // namespace velmo::test
