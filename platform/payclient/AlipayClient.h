#pragma once
// Stands for the Alipay mobile payment client's two calls the SDK makes: handing an order to the
// Alipay app (payOrder:fromScheme:callback:) and processing the URL with which the Alipay app
// returns to the game after a payment, handing the result dictionary to a callback.
//
// No Alipay app exists here: the default client records each order, logs that nothing was paid
// and says so to its caller (payOrder answers false); it never reports a result it did not see. A scripted client (tests, demonstrations)
// answers each order by opening the return URL through the application's delegate, the road a
// real return takes. The real client's return format is its own and closed; this stand-in reads
// and writes a format of ours: the URL's query item "result" holds the result dictionary as JSON
// text ("resultStatus", "memo", "result"), e.g.
//     QuorixAliPayScheme1001://safepay/?result=%7B%22resultStatus%22%3A%229000%22%7D
// A URL without a readable result gives the callback nothing (a log line says why).
//
// For a person trying the payments by hand, the setting "alipay.fakeResult" (a result status such
// as "9000" or "6001") makes the default client a scripted one that answers every order with that
// status a second later; the log says so once, and nothing is paid. Main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace velmo::platform {

class AlipayClient {
public:
    // The setting that makes the default client answer every order (see above).
    static constexpr const char* kFakeResultSetting = "alipay.fakeResult";
    using ResultCallback = std::function<void(const Value::Dictionary& result)>;
    virtual ~AlipayClient() = default;

    // The installed client, or the default.
    static AlipayClient& defaultService();
    // Null goes back to the default.
    static void install(std::unique_ptr<AlipayClient> client);

    // payOrder:fromScheme:callback: the order string as the server signed it, and the scheme the
    // Alipay app returns through. The callback is for a payment finished without the app (in a
    // page), which does not happen here; results come back as URLs. True when an Alipay app took
    // the order and its return is to be waited for; false when none did (nothing will come back).
    virtual bool payOrder(const std::string& order, const std::string& fromScheme, ResultCallback callback);
    struct Order {
        std::string order;
        std::string fromScheme;
    };
    // Every order handed over, in order.
    const std::vector<Order>& orders() const { return handed; }

    // processOrderWithPaymentResult:standbyCallback:; true when the URL held a result.
    bool processOrderWithPaymentResult(const std::string& url, const ResultCallback& callback) const;
    // The return URL of our format for a result.
    static std::string returnURL(const std::string& fromScheme, const Value::Dictionary& result);

protected:
    std::vector<Order> handed;
};

// Answers every order with `result` on the next turn of the main queue, or `delaySeconds` later
// on the clock, opening the return URL through UIApplication's delegate
// (openURL:sourceApplication:) as the Alipay app would.
class ScriptedAlipayClient : public AlipayClient {
public:
    explicit ScriptedAlipayClient(Value::Dictionary result, std::string sourceApplication = "com.alipay.iphoneclient",
                                  double delaySeconds = 0)
        : result(std::move(result)), source(std::move(sourceApplication)), delay(delaySeconds) {}
    bool payOrder(const std::string& order, const std::string& fromScheme, ResultCallback callback) override;

private:
    Value::Dictionary result;
    std::string source;
    double delay;
};

}  // namespace velmo::platform
