#pragma once
// Alipay app payment: hands the order string the server signed to the Alipay client, and turns
// the result that comes back through the application's URL into a status text and an error.
// A result is taken only while a payment this plug started is pending, and the payment's block
// is dropped after its first result, or when the screen that waited for it goes: a return with
// nothing pending (forged, late, or the same return again) is logged and ignored. With no Alipay
// app to take the order nothing is pending, and the caller hears so at once. A "9000" is still only the client's word: the screens
// confirm it with the server before they report success. One plug for the process; main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "sdk/core/api/ReplyModels.h"

namespace velmo::sdk {

// A failed payment as the screens show and report it.
struct PayError {
    std::string domain;  // "支付失败,用户取消支付" or "支付失败"
    int64_t code = 0;    // the result status as a number, 0 when it is none
    std::string memo;    // the client's "memo" ("ErrorInfo")
};

class QxPayPlug {
public:
    using Block = std::function<void(unsigned payWay, const std::string& status, const std::optional<PayError>& error)>;

    static QxPayPlug& sharedInstance();

    // 0 is Alipay app payment, the only kind handled.
    unsigned payWay = 0;
    AlipayInfo alipayInfo;
    const platform::Value::Dictionary& alipayResultDic() const { return lastResult; }
    bool isPending() const { return pending; }

    // Keeps the block; with payWay 0 hands the order to the client and waits for its result.
    // True when a result is waited for; false when no Alipay app took the order (the block is
    // dropped: it will never be called).
    bool doPay(Block block);
    bool Alipay();
    void setAlipayResultDic(const platform::Value::Dictionary& result);
    // The screen that waited for the pending payment went: its block goes, and a later return
    // finds nothing pending.
    void drop();

    // The status text and error of a result.
    static std::string statusOf(const platform::Value::Dictionary& result, std::optional<PayError>& error);

private:
    Block block;
    bool pending = false;
    platform::Value::Dictionary lastResult;
};

}  // namespace velmo::sdk
