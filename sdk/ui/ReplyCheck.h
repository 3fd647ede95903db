#pragma once
// The screens' reading of replies: only a JSON object is a reply; a body that is no JSON, or JSON
// that is no object, takes the request's failure path, as a transport failure does
// ("服务器错误"). The SDK core's calls hand such a reply's failure on without a message or code,
// so the screens give it the transport failure's before showing it. Pure.

#include "platform/foundation/Value.h"
#include "sdk/core/api/ReplyValue.h"
#include "sdk/core/api/SdkRequest.h"

namespace velmo::sdk {

// The reply's object, or null when it is none.
inline const platform::Value::Dictionary* replyObject(const ReplyField& reply) {
    return reply ? reply->dictionary() : nullptr;
}

// A failure's message and code as shown: the reply's, or the transport failure's when it had none.
inline OptionalText failureMessage(const OptionalText& message) {
    return message ? message : OptionalText(SdkRequest::kServerError);
}
inline OptionalText failureCode(const OptionalText& code) {
    return code ? code : OptionalText(SdkRequest::kTransportCode);
}

}  // namespace velmo::sdk
