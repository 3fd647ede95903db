/*
 * Builds a message from one list row: "id" and "status" stay raw reply fields, while title,
 * content, addtime and url are read as optional text, absent when the row lacks them.
 */
#include "sdk/usercenter/lists/QxUserMsgModel.h"

namespace velmo::sdk {

QxUserMsgModel QxUserMsgModel::modelWithDictionary(const ListRow& row) {
    QxUserMsgModel model;
    model.msgId = rowField(row, "id");
    model.status = rowField(row, "status");
    model.title = ReplyValue::text(rowField(row, "title"));
    model.content = ReplyValue::text(rowField(row, "content"));
    model.addtime = ReplyValue::text(rowField(row, "addtime"));
    model.url = ReplyValue::text(rowField(row, "url"));
    return model;
}

}  // namespace velmo::sdk
