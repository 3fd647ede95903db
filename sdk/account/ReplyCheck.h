#pragma once
// The screens' reading of replies they request themselves: only a JSON object is a reply; a body
// that is no JSON, or JSON that is no object, takes the request's failure path, as a transport
// failure does ("服务器错误"). Pure.

#include "platform/foundation/Value.h"
#include "sdk/core/api/ReplyValue.h"

namespace velmo::sdk {

// The reply's object, or null when it is none.
inline const platform::Value::Dictionary* replyObject(const ReplyField& reply) {
    return reply ? reply->dictionary() : nullptr;
}

}  // namespace velmo::sdk
