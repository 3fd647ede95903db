/*
 * Reads a coupon record field by field into optional texts. Only usable() judges the values: the
 * server's "av" flag and both amounts have to pass the pay centre's amount test.
 */
#include "sdk/pay/QxCouponsModel.h"

#include "sdk/core/api/ReplyValue.h"
#include "sdk/pay/PayMoney.h"

namespace velmo::sdk {

namespace {

std::optional<std::string> textOf(const platform::Value::Dictionary& record, const char* key) {
    return ReplyValue::text(ReplyValue::field(record, key));
}

}  // namespace

QxCouponsModel QxCouponsModel::initWithDictionary(const platform::Value::Dictionary& record) {
    QxCouponsModel m;
    m.gamename = textOf(record, "gamename");
    m.cid = textOf(record, "cid");
    m.coupon_name = textOf(record, "coupon_name");
    m.pay_money = textOf(record, "pay_money");
    m.coupon_money = textOf(record, "coupon_money");
    m.av_time = textOf(record, "av_time");
    m.av = textOf(record, "av");
    m.gid = textOf(record, "gid");
    return m;
}

bool QxCouponsModel::usable() const {
    // A missing "av" compares unequal to "1", so that coupon is unusable. Both amounts must pass
    // isAmount, so "1.2.3" or an absent value blocks the coupon.
    return av == "1" && PayMoney::isAmount(pay_money) && PayMoney::isAmount(coupon_money);
}

}  // namespace velmo::sdk
