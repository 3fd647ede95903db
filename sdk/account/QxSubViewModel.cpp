/*
 * Builds sub-account records from a list reply. modelsFrom walks the reply's array and hands each
 * object row to modelWithDictionary, which reads each field by its key through member. isUsedLast
 * holds the one last-used rule both cells apply.
 */
#include "sdk/account/QxSubViewModel.h"

namespace velmo::sdk {

using platform::Value;

namespace {

// A missing key yields an empty ReplyField, so a field absent from a row reads as none instead of
// failing.
ReplyField member(const Value::Dictionary& row, const char* key) {
    auto it = row.find(key);
    return it == row.end() ? ReplyField() : ReplyField(it->second);
}

}  // namespace

QxSubViewModel QxSubViewModel::modelWithDictionary(const Value::Dictionary& row) {
    QxSubViewModel model;
    // The id and lasttime stay raw reply values; the others are read as texts.
    model.xiaohao_id = member(row, "id");
    model.nickname = ReplyValue::text(member(row, "nickname"));
    model.username = ReplyValue::text(member(row, "username"));
    model.sign = ReplyValue::text(member(row, "sign"));
    model.login_time = ReplyValue::text(member(row, "login_time"));
    model.lasttime = member(row, "lasttime");
    return model;
}

std::vector<QxSubViewModel> QxSubViewModel::modelsFrom(const ReplyField& data) {
    std::vector<QxSubViewModel> models;
    // A null or non-array value gives an empty list.
    if (!data || !data->array())
        return models;
    for (const Value& row : *data->array()) {
        if (const Value::Dictionary* object = row.dictionary())
            models.push_back(modelWithDictionary(*object));
    }
    return models;
}

bool isUsedLast(const ReplyField& lasttime) { return ReplyValue::boolValue(lasttime); }

}  // namespace velmo::sdk
