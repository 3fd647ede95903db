#pragma once
// A deduction coupon as the my-coupons list and the coupon centre give it, each field from the
// key of its own name. Texts keep what the server sent (a number becomes its text); `is_get`
// marks a received coupon by the SDK's boolean reading. Pure.

#include <optional>
#include <string>
#include <vector>

#include "sdk/core/api/SdkRequest.h"
#include "sdk/usercenter/lists/ListRows.h"

namespace velmo::sdk {

struct QxSuCouponModel {
    OptionalText gamename, time, coupon_money, pay_money, end_time;
    ReplyField cid;
    ReplyField is_get;

    bool isGot() const { return ReplyValue::boolValue(is_get); }
    // The id a request names the coupon by: `cid` as sent when it is a whole number other than 0
    // (a number, or a text of one); none otherwise, as the server's 0 means every coupon.
    std::optional<std::string> couponId() const;

    static QxSuCouponModel modelWithDictionary(const ListRow& row);
};

}  // namespace velmo::sdk
