#pragma once
// A deduction coupon as the my-coupons list and the coupon centre give it, each field from the
// key of its own name. Texts keep what the server sent (a number becomes its text); `is_get`
// marks a received coupon by the SDK's boolean reading. Pure.

#include <vector>

#include "sdk/core/api/SdkRequest.h"
#include "sdk/usercenter/lists/ListRows.h"

namespace velmo::sdk {

struct QxSuCouponModel {
    OptionalText gamename, time, coupon_money, pay_money, end_time;
    ReplyField cid;
    ReplyField is_get;

    bool isGot() const { return ReplyValue::boolValue(is_get); }

    static QxSuCouponModel modelWithDictionary(const ListRow& row);
};

}  // namespace velmo::sdk
