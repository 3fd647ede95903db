// The Alipay client stand-in: the default keeps orders and reports nothing it did not see; the
// scripted one returns through the application's delegate with a URL that the client reads back.

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "ScreenDriver.h"
#include "platform/foundation/URLComponents.h"
#include "platform/payclient/AlipayClient.h"

namespace velmo::test {
namespace {

using namespace platform;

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
    AlipayClient::install(nullptr);
    LogCapture log;
    bool answered = false;
    AlipayClient::defaultService().payOrder("app_id=1&sign=x", "QuorixAliPayScheme1001",
                                            [&](const Value::Dictionary&) { answered = true; });
    driver.advance(1);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(delegate.opened.empty());
    ASSERT_EQ(AlipayClient::defaultService().orders().size(), 1u);
    EXPECT_EQ(AlipayClient::defaultService().orders()[0].fromScheme, "QuorixAliPayScheme1001");
    EXPECT_TRUE(log.contains("no Alipay app is here"));
}

TEST(AlipayClientTest, TheScriptedClientReturnsThroughTheDelegateWithAURLTheClientReadsBack) {
    ScreenDriver driver;
    RecordingDelegate delegate;
    UIApplication::shared().setDelegate(&delegate);
    Value::Dictionary result{{"resultStatus", Value("6001")}, {"memo", Value("用户中途取消 & more=1?")}};
    AlipayClient::install(std::make_unique<ScriptedAlipayClient>(result));
    AlipayClient::defaultService().payOrder("order", "QuorixAliPayScheme1001", nullptr);
    EXPECT_TRUE(delegate.opened.empty()) << "the return comes on a later turn, as an app switch does";
    driver.runDue();
    ASSERT_EQ(delegate.opened.size(), 1u);
    const auto& [url, source] = delegate.opened[0];
    EXPECT_EQ(url.rfind("QuorixAliPayScheme1001://safepay/?result=", 0), 0u) << url;
    EXPECT_EQ(source, "com.alipay.iphoneclient");
    Value::Dictionary read;
    EXPECT_TRUE(AlipayClient::defaultService().processOrderWithPaymentResult(
        url, [&](const Value::Dictionary& r) { read = r; }));
    EXPECT_EQ(read, result);
    AlipayClient::install(nullptr);
}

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
