#pragma once
// The screens' reading of replies: only a JSON object is a reply; a body that is no JSON, or JSON
// that is no object, takes the request's failure path, as a transport failure does
// ("服务器错误"). The SDK core's calls hand such a reply's failure on without a message or code,
// so the screens give it the transport failure's before showing it.
//
// One refusal rule for the user centre's replies that carry a code ("a", 1 for success, message
// "b"): a reply is accepted only as an object that carries its code with the success value; any
// other reply is refused, and a refusal shows the reply's own message, or "服务器错误" when it
// has none (a reply that is no object, an object without its code or without a message). So no
// refusal passes silently, and every page words the same reply alike. Pure.

#include <cstdint>
#include <string>
#include <string_view>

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

// A reply judged by the refusal rule above.
struct ReplyVerdict {
    // The reply is an object that carries its code (a number or a text, read as an integer).
    bool hasCode = false;
    int32_t code = 0;
    // The reply's own message, when it has a text that is not empty.
    OptionalText message;

    bool accepted(int32_t success = 1) const { return hasCode && code == success; }
    // What a refusal shows.
    std::string refusal() const { return message ? *message : std::string(SdkRequest::kServerError); }
};

inline ReplyVerdict judgeReply(const ReplyField& reply, std::string_view codeKey = "a",
                               std::string_view messageKey = "b") {
    ReplyVerdict verdict;
    if (!replyObject(reply))
        return verdict;
    ReplyField code = ReplyValue::field(reply, codeKey);
    verdict.hasCode = code && (code->isNumber() || code->string() || code->type() == platform::Value::Type::Bool);
    verdict.code = ReplyValue::intValue(code);
    verdict.message = ReplyValue::text(ReplyValue::field(reply, messageKey));
    if (verdict.message && verdict.message->empty())
        verdict.message.reset();
    return verdict;
}

}  // namespace velmo::sdk
