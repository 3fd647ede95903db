#pragma once
// What the account and pay calls share: their block shapes, the rule that a missing value leaves
// its key out of a request, and the transport-failure texts. Main thread.

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "sdk/core/api/ReplyValue.h"

namespace velmo::sdk {

using OptionalText = std::optional<std::string>;
// A failed block that takes a message; one that also takes a code (a reply's code as its text,
// or "501" for a transport failure).
using MessageFailed = std::function<void(const OptionalText& message)>;
using CodeFailed = std::function<void(const OptionalText& message, const OptionalText& code)>;

struct SdkRequest {
    static constexpr const char* kServerError = "服务器错误";
    static constexpr const char* kCannotConnect = "无法连接服务器";
    static constexpr const char* kTransportCode = "501";

    // Sets key to the value; a missing value leaves the key out.
    static void put(platform::Value::Dictionary& request, const char* key, const OptionalText& value);
    static void put(platform::Value::Dictionary& request, const char* key, const ReplyField& value);
    // The keys most of the user centre's requests start with: the player's "username" and the
    // game's "gid", "cpsId" and "appid", as the shared state holds them now.
    static void putPlayer(platform::Value::Dictionary& request);
    // The advertising identifier as the platform gives it at the time of the call.
    static OptionalText advertisingIdentifier();
};

// Calls a block that may be empty.
template <typename Block, typename... Args>
void callBlock(const Block& block, Args&&... args) {
    if (block)
        block(std::forward<Args>(args)...);
}

}  // namespace velmo::sdk
