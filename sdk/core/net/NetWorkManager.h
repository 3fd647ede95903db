#pragma once
// The encoded transport: every request is a POST to base URL + path with the parameters in the
// encoded body (DecodeGzipBase64), Content-Type "text/html" and a 10 s time-out; the reply body is
// decoded the same way whatever its HTTP status. A transfer that brings no body (no connection,
// the time-out, a dropped connection, a refused server) reaches the failure block with the
// loader's error; a body that is empty or does not decode reaches the success block as nothing.
// Parameters that cannot be encoded still send the request, without a body. Completions run on
// the main thread; any number of requests may be in flight. Main thread.

#include <functional>
#include <string>
#include <string_view>

#include "platform/foundation/URLSession.h"
#include "platform/foundation/Value.h"
#include "sdk/core/api/ReplyValue.h"

namespace velmo::sdk {

class NetWorkManager {
public:
    using Success = std::function<void(const ReplyField& reply)>;
    using Failure = std::function<void(const platform::URLError& error)>;

    static constexpr double kTimeoutInterval = 10;
    static constexpr const char* kContentType = "text/html";

    static NetWorkManager& sharedInstance();

    // POSTs to the base URL followed by the path.
    void PostCouponURL(std::string_view path, const platform::Value::Dictionary& parameters, Success success,
                       Failure failure);
    // POSTs to the full URL.
    void POST(const std::string& url, const platform::Value::Dictionary& parameters, Success success,
              Failure failure);

    // The request POST sends.
    static platform::URLRequest request(const std::string& url, const platform::Value::Dictionary& parameters);
};

}  // namespace velmo::sdk
