/*
 * Builds a booking-list game from a reply row. "id" goes to gid, downloadnum stays a raw field,
 * the text fields go through ReplyValue::text, and each element of an array "fuli" becomes its
 * description text.
 */
#include "sdk/usercenter/lists/QxSuOrderModel.h"

namespace velmo::sdk {

using platform::Value;

QxSuOrderModel QxSuOrderModel::modelWithDictionary(const ListRow& row) {
    QxSuOrderModel model;
    model.gid = rowField(row, "id");
    model.pic1 = ReplyValue::text(rowField(row, "pic1"));
    model.welfare = ReplyValue::text(rowField(row, "welfare"));
    model.booking = ReplyValue::text(rowField(row, "booking"));
    model.box_discount = ReplyValue::text(rowField(row, "box_discount"));
    model.gamesize = ReplyValue::text(rowField(row, "gamesize"));
    model.gamename = ReplyValue::text(rowField(row, "gamename"));
    model.downloadnum = rowField(row, "downloadnum");
    ReplyField fuli = rowField(row, "fuli");
    if (fuli && fuli->array()) {
        for (const Value& tag : *fuli->array())
            model.fuli.push_back(ReplyValue::description(tag));
    }
    return model;
}

}  // namespace velmo::sdk
