/*
 * Builds the encoded POST request and hands it to SdkHTTPClient, then turns the loader's
 * completion into one of two callbacks: failure with the loader's error when no body came, success
 * with the decoded reply otherwise. The shared instance keeps no state, so requests do not affect
 * one another.
 */
#include "sdk/core/net/NetWorkManager.h"

#include <optional>

#include "sdk/core/net/DecodeGzipBase64.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/net/SdkHTTPClient.h"

namespace velmo::sdk {

NetWorkManager& NetWorkManager::sharedInstance() {
    static NetWorkManager manager;  // holds nothing: the loader is SdkHTTPClient's
    return manager;
}

platform::URLRequest NetWorkManager::request(const std::string& url, const platform::Value::Dictionary& parameters) {
    platform::URLRequest request;
    request.url = url;
    request.httpMethod = "POST";
    request.timeoutInterval = kTimeoutInterval;
    request.setValue(kContentType, "Content-Type");
    if (std::optional<std::string> body = DecodeGzipBase64::codingJSON(platform::Value(parameters)))
        request.httpBody = std::move(*body);
    return request;
}

void NetWorkManager::PostCouponURL(std::string_view path, const platform::Value::Dictionary& parameters,
                                   Success success, Failure failure) {
    // The base URL setting is read on every call, so a changed setting applies from the next
    // request on.
    POST(SdkApiPathTable::url(path), parameters, std::move(success), std::move(failure));
}

void NetWorkManager::POST(const std::string& url, const platform::Value::Dictionary& parameters, Success success,
                          Failure failure) {
    SdkHTTPClient::send(request(url, parameters),
                        [success = std::move(success), failure = std::move(failure)](
                            const platform::HTTPURLResponse&, const std::string* data, const platform::URLError* error) {
                            // A missing body is the loader's sign of a failed transfer; the error
                            // it passes alongside is what failure receives.
                            if (!data) {
                                if (failure)
                                    failure(*error);
                                return;
                            }
                            // A body that is empty or does not decode gives none here, and that
                            // none goes to success as it is.
                            ReplyField reply = DecodeGzipBase64::decodingJSON(*data);
                            if (success)
                                success(reply);
                        });
}

}  // namespace velmo::sdk
