#pragma once
// A sub-account ("xiaohao") as the list replies give it: the reply's "id" is `xiaohao_id`, every
// other field takes the key of its own name. Texts keep what the server sent (a number becomes
// its text); `lasttime` marks the sub-account used last when it reads as a flag that is set
// (ReplyValue::boolValue: JSON true, a number not zero, a text that after blanks, a sign and zeros
// begins with 1-9, Y or T), the same on the login list and the management page. Pure.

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
