#pragma once
// A deduction coupon as the coupon picker lists it: every field a text, numbers in the reply
// becoming their decimal text ("%@"). Pure.

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace velmo::sdk {

struct QxCouponsModel {
    using OptionalText = std::optional<std::string>;
    OptionalText gamename, cid, coupon_name, pay_money, coupon_money, av_time, av, gid;

    static QxCouponsModel initWithDictionary(const platform::Value::Dictionary& record);
    // The coupon may be used for this payment: the server says so ("av" "1") and both amounts
    // are decimals the money arithmetic can take.
    bool usable() const;
};

}  // namespace velmo::sdk
