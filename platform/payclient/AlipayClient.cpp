#include "platform/payclient/AlipayClient.h"

#include "platform/foundation/InstalledService.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/URLComponents.h"
#include "platform/uikit/UIApplication.h"

namespace velmo::platform {

namespace {

std::unique_ptr<AlipayClient> makeDefaultClient() { return std::make_unique<AlipayClient>(); }
using InstalledClient = InstalledService<AlipayClient, &makeDefaultClient>;

}  // namespace

AlipayClient& AlipayClient::defaultService() { return InstalledClient::get(); }

void AlipayClient::install(std::unique_ptr<AlipayClient> client) { InstalledClient::install(std::move(client)); }

void AlipayClient::payOrder(const std::string& order, const std::string& fromScheme, ResultCallback) {
    handed.push_back(Order{order, fromScheme});
    systemLog("AlipayClient: no Alipay app is here; the order (%zu characters) was not paid", order.size());
}

std::string AlipayClient::returnURL(const std::string& fromScheme, const Value::Dictionary& result) {
    return fromScheme + "://safepay/?result=" + URLComponents::percentEncodingValue(Value(result).toJson());
}

void ScriptedAlipayClient::payOrder(const std::string& order, const std::string& fromScheme, ResultCallback) {
    handed.push_back(Order{order, fromScheme});
    std::string url = returnURL(fromScheme, result);
    std::string from = source;
    MainQueue::post([url, from] {
        if (UIApplicationDelegate* delegate = UIApplication::shared().delegate())
            delegate->openURL(url, from, Value::Dictionary{});
        else
            systemLog("AlipayClient: no application delegate takes the return URL");
    });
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
