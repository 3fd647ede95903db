/*
 * Keeps the one Alipay payment in flight. doPay stores the caller's block and starts the client,
 * setAlipayResultDic consumes a returning result, and drop forgets a payment whose screen has
 * gone. The pending flag and the block together gate results. Both are cleared before the block
 * runs, so the same return arriving twice finds nothing pending.
 */
#include "sdk/pay/QxPayPlug.h"

#include <cstdlib>

#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/SystemLog.h"
#include "platform/payclient/AlipayClient.h"
#include "sdk/core/state/ShareVale.h"
#include "sdk/pay/PayTexts.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// Gives an empty string when the key is absent or its value is not a string.
std::string textAt(const Value::Dictionary& result, const char* key) {
    auto it = result.find(key);
    return it != result.end() && it->second.string() ? *it->second.string() : std::string();
}

}  // namespace

QxPayPlug& QxPayPlug::sharedInstance() {
    static QxPayPlug plug;
    // The registration runs once; a process reset then replaces the plug with a fresh one, which
    // clears any pending block.
    static const bool registered = ProcessReset::add([] { plug = QxPayPlug(); });
    (void)registered;
    return plug;
}

bool QxPayPlug::doPay(Block value) {
    block = std::move(value);
    // Only way 0 is handled; any other returns false and starts no payment.
    if (payWay != 0)
        return false;
    return Alipay();
}

bool QxPayPlug::Alipay() {
    OptionalText order = ReplyValue::text(alipayInfo.signStr);
    std::string scheme = std::string(PayTexts::kAlipayScheme) + ShareVale::sharedInstance()->gameID().value_or("");
    // The client's own completion only logs. The result that counts comes back later through
    // setAlipayResultDic.
    pending = AlipayClient::defaultService().payOrder(order.value_or(""), scheme, [](const Value::Dictionary& result) {
        systemLog("回调 = %s", Value(result).toJson().c_str());
    });
    // No payment started, so the block goes and a stray return cannot reach it.
    if (!pending)
        block = nullptr;
    return pending;
}

void QxPayPlug::drop() {
    if (pending)
        systemLog("QxPayPlug: the pending Alipay payment is dropped; its screen went");
    pending = false;
    block = nullptr;
}

std::string QxPayPlug::statusOf(const Value::Dictionary& result, std::optional<PayError>& error) {
    std::string status = textAt(result, "resultStatus");
    if (status == PayTexts::kAlipayPaid) {
        error.reset();
        return PayTexts::kRecharged;
    }
    bool cancelled = status == PayTexts::kAlipayCancelled;
    // A status such as "1234" becomes code 1234; text that does not start with digits becomes 0.
    error = PayError{cancelled ? PayTexts::kCancelledDomain : PayTexts::kFailedDomain, strtoll(status.c_str(), nullptr, 10),
                     textAt(result, "memo")};
    return cancelled ? PayTexts::kCancelled : PayTexts::kRechargeFailed;
}

void QxPayPlug::setAlipayResultDic(const Value::Dictionary& result) {
    // Stored before the check, so alipayResultDic shows the latest return even when it is ignored.
    lastResult = result;
    if (!pending || !block) {
        systemLog("QxPayPlug: an Alipay return with no payment pending is ignored (status \"%s\")",
                  textAt(result, "resultStatus").c_str());
        return;
    }
    pending = false;
    // Both are cleared before the call, because the block may start a new payment that sets its
    // own block and pending flag.
    Block taken = std::move(block);
    block = nullptr;
    std::optional<PayError> error;
    std::string status = statusOf(result, error);
    taken(payWay, status, error);
}

}  // namespace velmo::sdk
