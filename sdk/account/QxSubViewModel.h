#pragma once
// A sub-account ("xiaohao") as the list replies give it: the reply's "id" is `xiaohao_id`, every
// other field takes the key of its own name. Texts keep what the server sent (a number becomes
// its text); `lasttime` marks the sub-account used last only when it is the text "1" or the
// number 1, so a login time such as "2024-05-01 10:00" marks nothing. Pure.

#include <optional>
#include <vector>

#include "sdk/core/api/ReplyValue.h"
#include "sdk/core/api/SdkRequest.h"

namespace velmo::sdk {

struct QxSubViewModel {
    ReplyField xiaohao_id;
    OptionalText nickname, username, sign, login_time;
    ReplyField lasttime;

    static QxSubViewModel modelWithDictionary(const platform::Value::Dictionary& row);
    // The rows of a reply's "data": a value that is no array reads as none, and rows that are not
    // objects are skipped.
    static std::vector<QxSubViewModel> modelsFrom(const ReplyField& data);
};

// Whether a `lasttime` marks the sub-account used last.
bool isUsedLast(const ReplyField& lasttime);

}  // namespace velmo::sdk
