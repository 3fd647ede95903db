#include "sdk/usercenter/lists/QxSuCouponModel.h"

namespace velmo::sdk {

QxSuCouponModel QxSuCouponModel::modelWithDictionary(const ListRow& row) {
    QxSuCouponModel model;
    model.gamename = ReplyValue::text(rowField(row, "gamename"));
    model.time = ReplyValue::text(rowField(row, "time"));
    model.coupon_money = ReplyValue::text(rowField(row, "coupon_money"));
    model.pay_money = ReplyValue::text(rowField(row, "pay_money"));
    model.end_time = ReplyValue::text(rowField(row, "end_time"));
    model.cid = rowField(row, "cid");
    model.is_get = rowField(row, "is_get");
    return model;
}

}  // namespace velmo::sdk
