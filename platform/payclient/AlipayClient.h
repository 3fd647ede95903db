#pragma once
// Stands for the Alipay mobile payment client's one call the SDK makes: processing the URL with
// which the Alipay app returns to the game after a payment, handing the result dictionary to a
// callback. The real client's return format is its own and closed; this stand-in reads a format
// of ours: the URL's query item "result" holds the result dictionary as JSON text
// ("resultStatus", "memo", "result"), e.g.
//     QuorixAliPayScheme1001://safepay/?result=%7B%22resultStatus%22%3A%229000%22%7D
// A URL without a readable result gives the callback nothing (a log line says why). Main thread.

#include <functional>
#include <string>

#include "platform/foundation/Value.h"

namespace velmo::platform {

class AlipayClient {
public:
    using ResultCallback = std::function<void(const Value::Dictionary& result)>;
    static AlipayClient& defaultService();
    // processOrderWithPaymentResult:standbyCallback:; true when the URL held a result.
    bool processOrderWithPaymentResult(const std::string& url, const ResultCallback& callback) const;
};

}  // namespace velmo::platform
