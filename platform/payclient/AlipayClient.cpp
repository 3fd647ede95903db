/*
 * Supplies the process's Alipay client. The default records each order and refuses it, while a
 * scripted one records it and later opens a return URL carrying a fixed result through the
 * application delegate. makeDefaultClient picks the scripted one when the fake-result setting
 * holds a digit string. returnURL writes the result as percent-encoded JSON under the query item
 * "result", and processOrderWithPaymentResult reads that item back, so the two must keep that
 * format in step.
 */
#include "platform/payclient/AlipayClient.h"

#include <cmath>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/URLComponents.h"
#include "platform/uikit/UIApplication.h"

namespace velmo::platform {

namespace {

// How long the fake answer of the setting takes, as a person switching apps would.
constexpr double kFakeAnswerSeconds = 1;

// A result status is a short number ("9000", "6001"): anything else is no answer to give.
bool isResultStatus(const std::string& text) {
    // Allows at most eight ASCII digits: "9000" passes, while "90a0", "" and "123456789" do not.
    return !text.empty() && text.size() <= 8 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

std::unique_ptr<AlipayClient> makeDefaultClient() {
    // An unset or empty setting gives the plain client silently, while a non-numeric one is logged
    // and falls back to it.
    std::string status = Settings::getString(AlipayClient::kFakeResultSetting);
    if (status.empty())
        return std::make_unique<AlipayClient>();
    if (!isResultStatus(status)) {
        systemLog("AlipayClient: the setting %s wants a result status such as 9000; it is ignored",
                  AlipayClient::kFakeResultSetting);
        return std::make_unique<AlipayClient>();
    }
    systemLog("AlipayClient: the setting %s answers every order with %s after a second; nothing is paid",
              AlipayClient::kFakeResultSetting, status.c_str());
    return std::make_unique<ScriptedAlipayClient>(Value::Dictionary{{"resultStatus", Value(status)}},
                                                  "com.alipay.iphoneclient", kFakeAnswerSeconds);
}
using InstalledClient = InstalledService<AlipayClient, &makeDefaultClient>;

}  // namespace

AlipayClient& AlipayClient::defaultService() { return InstalledClient::get(); }

void AlipayClient::install(std::unique_ptr<AlipayClient> client) { InstalledClient::install(std::move(client)); }

bool AlipayClient::payOrder(const std::string& order, const std::string& fromScheme, ResultCallback) {
    // The order is recorded even though it is refused, so orders() lists it. The callback is never
    // used.
    handed.push_back(Order{order, fromScheme});
    systemLog("AlipayClient: no Alipay app is here; the order (%zu characters) was not paid", order.size());
    return false;
}

std::string AlipayClient::returnURL(const std::string& fromScheme, const Value::Dictionary& result) {
    return fromScheme + "://safepay/?result=" + URLComponents::percentEncodingValue(Value(result).toJson());
}

bool ScriptedAlipayClient::payOrder(const std::string& order, const std::string& fromScheme, ResultCallback) {
    handed.push_back(Order{order, fromScheme});
    // The URL and the source are copied into the lambda, so the answer does not touch this client
    // after payOrder returns.
    std::string url = returnURL(fromScheme, result);
    std::string from = source;
    auto answer = [url, from] {
        if (UIApplicationDelegate* delegate = UIApplication::shared().delegate())
            delegate->openURL(url, from, Value::Dictionary{});
        else
            systemLog("AlipayClient: no application delegate takes the return URL");
    };
    // The delay in seconds is multiplied by 1e9 and rounded, so 1 becomes 1000000000. A delay of
    // zero or less posts to the main queue instead.
    if (delay > 0)
        Dispatch::after(std::llround(delay * 1e9), DispatchQueue::Main, std::move(answer));
    else
        MainQueue::post(std::move(answer));
    return true;
}

bool AlipayClient::processOrderWithPaymentResult(const std::string& url, const ResultCallback& callback) const {
    // A URL that does not parse or has no query gives no items and falls through to the log line.
    std::optional<URLComponents> parts = URLComponents::fromString(url);
    std::optional<std::vector<URLQueryItem>> items = parts ? parts->queryItems() : std::nullopt;
    if (items)
        for (const URLQueryItem& item : *items) {
            Value result;
            // Items with another name, no value, unreadable JSON or JSON that is not an object are
            // skipped. The first item that passes wins, and later "result" items are never read.
            if (item.name != "result" || !item.value || !Value::fromJson(*item.value, result) || !result.dictionary())
                continue;
            // An empty callback still returns true, since the URL did hold a result.
            if (callback)
                callback(*result.dictionary());
            return true;
        }
    systemLog("AlipayClient: the returned URL holds no payment result; ignored");
    return false;
}

}  // namespace velmo::platform
