#include "platform/payclient/AlipayClient.h"

#include "platform/foundation/SystemLog.h"
#include "platform/foundation/URLComponents.h"

namespace velmo::platform {

AlipayClient& AlipayClient::defaultService() {
    static AlipayClient service;  // stateless
    return service;
}

bool AlipayClient::processOrderWithPaymentResult(const std::string& url, const ResultCallback& callback) const {
    std::optional<URLComponents> parts = URLComponents::fromString(url);
    std::optional<std::vector<URLQueryItem>> items = parts ? parts->queryItems() : std::nullopt;
    if (items)
        for (const URLQueryItem& item : *items) {
            Value result;
            if (item.name != "result" || !item.value || !Value::fromJson(*item.value, result) || !result.dictionary())
                continue;
            if (callback)
                callback(*result.dictionary());
            return true;
        }
    systemLog("AlipayClient: the returned URL holds no payment result; ignored");
    return false;
}

}  // namespace velmo::platform
