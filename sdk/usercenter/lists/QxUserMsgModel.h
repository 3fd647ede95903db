#pragma once
// A message of the message centre: the reply's "id" is `msgId`, every other field takes the key
// of its own name. `status` marks a read message by the SDK's boolean reading; the screen sets it
// to "1" once the server accepts the read. Pure.

#include <vector>

#include "sdk/core/api/SdkRequest.h"
#include "sdk/usercenter/lists/ListRows.h"

namespace velmo::sdk {

struct QxUserMsgModel {
    ReplyField msgId;
    ReplyField status;
    OptionalText title, content, addtime, url;

    bool isRead() const { return ReplyValue::boolValue(status); }

    static QxUserMsgModel modelWithDictionary(const ListRow& row);
};

}  // namespace velmo::sdk
