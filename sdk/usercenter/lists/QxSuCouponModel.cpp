/*
 * Reads a coupon row into the model, and decides from cid whether the coupon has an id of its own.
 */
#include "sdk/usercenter/lists/QxSuCouponModel.h"

#include <cmath>

namespace velmo::sdk {

QxSuCouponModel QxSuCouponModel::modelWithDictionary(const ListRow& row) {
    QxSuCouponModel model;
    model.gamename = ReplyValue::text(rowField(row, "gamename"));
    model.time = ReplyValue::text(rowField(row, "time"));
    model.coupon_money = ReplyValue::text(rowField(row, "coupon_money"));
    model.pay_money = ReplyValue::text(rowField(row, "pay_money"));
    model.end_time = ReplyValue::text(rowField(row, "end_time"));
    // cid and is_get are kept as sent, so couponId and isGot can read them whether they came as
    // number or text.
    model.cid = rowField(row, "cid");
    model.is_get = rowField(row, "is_get");
    return model;
}

std::optional<std::string> QxSuCouponModel::couponId() const {
    if (!cid)
        return std::nullopt;
    if (cid->isNumber()) {
        double value = cid->asDouble();
        // A zero or a fractional number such as 3.5 yields no id; 12 yields its description.
        if (value == 0 || value != std::trunc(value))
            return std::nullopt;
        return ReplyValue::description(cid);
    }
    const std::string* text = cid->string();
    if (!text)
        return std::nullopt;
    // A text is an id when it is an optional '-' followed by at least one digit and nothing else,
    // not all zeros: "-7" and "007" qualify; "0", "-0", "-", "" and "1a" do not.
    size_t start = !text->empty() && (*text)[0] == '-' ? 1 : 0;
    bool digits = text->size() > start;
    bool zero = true;
    for (size_t i = start; i < text->size() && digits; ++i) {
        digits = (*text)[i] >= '0' && (*text)[i] <= '9';
        zero = zero && (*text)[i] == '0';
    }
    if (!digits || zero)
        return std::nullopt;
    return *text;
}

}  // namespace velmo::sdk
