// The Alipay client stand-in: the default keeps orders and reports nothing it did not see; the
// scripted one returns through the application's delegate with a URL that the client reads back.

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "ScreenDriver.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLComponents.h"
#include "platform/payclient/AlipayClient.h"

namespace velmo::test {
namespace {

using namespace platform;

// Records each URL opened through the application with its source. Launching always succeeds.
struct RecordingDelegate : UIApplicationDelegate {
    bool didFinishLaunching(const Value::Dictionary&) override { return true; }
    bool openURL(const std::string& url, const std::string& source, const Value::Dictionary&) override {
        opened.push_back({url, source});
        return true;
    }
    std::vector<std::pair<std::string, std::string>> opened;
};

TEST(AlipayClientTest, TheDefaultKeepsTheOrderSaysNothingWasPaidAndNeverAnswers) {
    ScreenDriver driver;
    RecordingDelegate delegate;
    UIApplication::shared().setDelegate(&delegate);
    // install(nullptr) returns defaultService to the default client.
    AlipayClient::install(nullptr);
    LogCapture log;
    bool answered = false;
    // false tells the caller that no answer will come; the callback is never called.
    EXPECT_FALSE(AlipayClient::defaultService().payOrder("app_id=1&sign=x", "QuorixAliPayScheme1001",
                                                         [&](const Value::Dictionary&) { answered = true; }))
        << "the caller hears that no app took the order";
    // A second passes, and still nothing answers and nothing is opened.
    driver.advance(1);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(delegate.opened.empty());
    // The default client keeps each order with the scheme it gave.
    ASSERT_EQ(AlipayClient::defaultService().orders().size(), 1u);
    EXPECT_EQ(AlipayClient::defaultService().orders()[0].fromScheme, "QuorixAliPayScheme1001");
    EXPECT_TRUE(log.contains("no Alipay app is here"));
}

TEST(AlipayClientTest, TheScriptedClientReturnsThroughTheDelegateWithAURLTheClientReadsBack) {
    ScreenDriver driver;
    RecordingDelegate delegate;
    UIApplication::shared().setDelegate(&delegate);
    // The memo mixes '&', '=', '?' and non-ASCII text, to test the round trip through the URL
    // query.
    Value::Dictionary result{{"resultStatus", Value("6001")}, {"memo", Value("用户中途取消 & more=1?")}};
    AlipayClient::install(std::make_unique<ScriptedAlipayClient>(result));
    // true means an answer will come. A null callback is accepted because the result returns
    // through the delegate.
    EXPECT_TRUE(AlipayClient::defaultService().payOrder("order", "QuorixAliPayScheme1001", nullptr));
    EXPECT_TRUE(delegate.opened.empty()) << "the return comes on a later turn, as an app switch does";
    // Only once due work runs does the return arrive.
    driver.runDue();
    ASSERT_EQ(delegate.opened.size(), 1u);
    const auto& [url, source] = delegate.opened[0];
    // The URL starts with the order's fromScheme, then "://safepay/?result=".
    EXPECT_EQ(url.rfind("QuorixAliPayScheme1001://safepay/?result=", 0), 0u) << url;
    EXPECT_EQ(source, "com.alipay.iphoneclient");
    Value::Dictionary read;
    EXPECT_TRUE(AlipayClient::defaultService().processOrderWithPaymentResult(
        url, [&](const Value::Dictionary& r) { read = r; }));
    EXPECT_EQ(read, result);
    // Restoring the default keeps this scripted client out of later tests.
    AlipayClient::install(nullptr);
}

// A person trying the pay centre by hand names the result in a setting: every order is answered
// with it a second later, through the delegate as a real return; a setting that is no result
// status leaves the default client, which never answers.
TEST(AlipayClientTest, TheFakeResultSettingAnswersEveryOrderASecondLater) {
    struct Case {
        const char* setting;
        const char* status;  // null: no answer
        const char* logged;
    };
    // A bare status answers every order. "9000&x=1" is no status, so the setting is ignored. An
    // empty setting behaves as no setting.
    const Case table[] = {
        {"9000", "9000", "answers every order with 9000 after a second; nothing is paid"},
        {"6001", "6001", "answers every order with 6001 after a second"},
        {"9000&x=1", nullptr, "wants a result status such as 9000; it is ignored"},
        {"", nullptr, "no Alipay app is here"},
    };
    for (const Case& c : table) {
        ScreenDriver driver;
        RecordingDelegate delegate;
        UIApplication::shared().setDelegate(&delegate);
        Settings::override(AlipayClient::kFakeResultSetting, c.setting);
        AlipayClient::install(nullptr);
        LogCapture log;
        for (int order = 0; order < 2; ++order) {
            EXPECT_EQ(AlipayClient::defaultService().payOrder("order", "QuorixAliPayScheme1001", nullptr),
                      c.status != nullptr)
                << c.setting << ": an answer is to be waited for only when one comes";
            // At 0.9 s only the earlier orders have been answered, so the count equals the order
            // index. At 1.1 s the current one has been answered too.
            driver.advance(0.9);
            EXPECT_EQ(delegate.opened.size(), c.status ? size_t(order) : 0u) << c.setting << ": not before a second";
            driver.advance(0.2);
            if (!c.status) {
                EXPECT_TRUE(delegate.opened.empty()) << c.setting;
                continue;
            }
            ASSERT_EQ(delegate.opened.size(), size_t(order + 1)) << c.setting;
            Value::Dictionary read;
            EXPECT_TRUE(AlipayClient::defaultService().processOrderWithPaymentResult(
                delegate.opened.back().first, [&](const Value::Dictionary& r) { read = r; }));
            // The answer holds resultStatus alone.
            EXPECT_EQ(read, (Value::Dictionary{{"resultStatus", Value(c.status)}})) << c.setting;
        }
        EXPECT_TRUE(log.contains(c.logged)) << c.setting;
        // Both orders are kept in every row, answered or not.
        EXPECT_EQ(AlipayClient::defaultService().orders().size(), 2u) << c.setting;
        // Overrides, client and delegate are reset so that the next row starts fresh.
        Settings::clearOverrides();
        AlipayClient::install(nullptr);
        UIApplication::shared().setDelegate(nullptr);
    }
}

// Only letters, digits and "-._~" pass unchanged. Every other byte becomes "%" and two upper-case
// hex digits, one per UTF-8 byte. removingPercentEncoding must restore the exact text.
TEST(AlipayClientTest, QueryValuesKeepOnlyUnreservedCharacters) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    const Case table[] = {
        {"", ""}, {"aZ09-._~", "aZ09-._~"}, {"a b&c=d?e/f#", "a%20b%26c%3Dd%3Fe%2Ff%23"},
        {"{\"x\":1}", "%7B%22x%22%3A1%7D"}, {"支", "%E6%94%AF"}, {"%", "%25"},
    };
    for (const Case& c : table) {
        EXPECT_EQ(URLComponents::percentEncodingValue(c.text), c.encoded) << c.text;
        EXPECT_EQ(URLComponents::removingPercentEncoding(c.encoded), std::string(c.text));
    }
}

}  // namespace
}  // namespace velmo::test
