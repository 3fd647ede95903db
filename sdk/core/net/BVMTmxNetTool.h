#pragma once
// The plain transport: form POST (method 0) or GET with a query (method 1), and a JSON reply. The
// form is flat keys with UTF-8 values percent-escaped (all but letters, digits, "-._~" and "?/"),
// numbers as their decimal text, in key order; arrays and dictionaries nest as "key[]" and
// "key[sub]". A reply reaches the success block when its status is 200-299, its content type is
// "application/json", "text/json", "text/javascript" or "text/html", and its body is a JSON
// dictionary or array (an empty body gives nothing). Anything else, and a transfer without a
// body, reaches the failure block and the log ("error = ..." for POST, the error alone for GET),
// with the error and the path only, never fields or replies. Any other method sends nothing and
// calls neither block. Completions run on the main thread. Main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/foundation/URLSession.h"
#include "platform/foundation/Value.h"
#include "sdk/core/api/ReplyValue.h"

namespace velmo::sdk {

class BVMTmxNetTool {
public:
    using Success = std::function<void(const ReplyField& reply)>;
    using Failure = std::function<void(const platform::URLError& error)>;

    static constexpr int64_t kPost = 0;
    static constexpr int64_t kGet = 1;
    static constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

    static BVMTmxNetTool& sharedTool();

    // A form POST to the base URL followed by the path.
    void PostWithURLString(std::string_view path, const platform::Value::Dictionary& parameters, Success success,
                           Failure failure);
    void requestWithURLString(const std::string& url, const platform::Value::Dictionary& parameters, int64_t method,
                              Success success, Failure failure);

    // The form (or query) text of the parameters.
    static std::string formEncoded(const platform::Value::Dictionary& parameters);
    // The reply of a finished transfer, or the error that fails it.
    static bool readReply(const platform::HTTPURLResponse& response, const std::string& data, ReplyField& reply,
                          platform::URLError& error);
};

}  // namespace velmo::sdk
