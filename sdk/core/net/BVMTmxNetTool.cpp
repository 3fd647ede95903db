/*
 * Turns a parameter dictionary into form text, sends it through SdkHTTPClient and makes each
 * finished transfer a reply or an error. formEncoded flattens the parameters with appendPairs.
 * requestWithURLString puts that text into a POST body or a GET query. The completion runs
 * readReply, which checks the status, the content type and the JSON shape before the success block
 * sees anything. The shared tool holds no state.
 */
#include "sdk/core/net/BVMTmxNetTool.h"

#include "platform/foundation/URLComponents.h"

#include "platform/foundation/SystemLog.h"
#include "sdk/core/LogDescription.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/net/SdkHTTPClient.h"

namespace velmo::sdk {

using platform::Value;

namespace {

// "=" and "&" are not kept, so they are escaped and a key or value cannot split a pair.
bool keptInForm(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '?' || c == '/';
}

std::string escaped(std::string_view text) { return platform::URLComponents::percentEncoding(text, keptInForm); }

// Nesting builds the key first and escapes it whole, brackets included. Under "a", {"b":1} writes
// the key "a[b]" escaped with the value 1, and [1,2] writes "a[]" twice. An empty array or
// dictionary writes nothing, and a null writes the key without "=".
void appendPairs(std::string& out, const std::string& key, const Value& value) {
    if (const Value::Dictionary* d = value.dictionary()) {
        for (const auto& [sub, item] : *d)
            appendPairs(out, key + "[" + sub + "]", item);
        return;
    }
    if (const Value::Array* a = value.array()) {
        for (const Value& item : *a)
            appendPairs(out, key + "[]", item);
        return;
    }
    if (!out.empty())
        out += '&';
    out += escaped(key);
    if (!value.isNull())
        out += "=" + escaped(LogDescription::description(value));
}

// Header names are compared without regard to case. The value up to its first ";" is lower-cased
// with blanks dropped, so "Application/JSON; charset=utf-8" gives "application/json". No such
// header gives "", which readReply reports as "none".
std::string mimeType(const platform::HTTPURLResponse& response) {
    for (const auto& [name, value] : response.allHeaderFields) {
        std::string lowerName;
        for (char c : name)
            lowerName += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lowerName != "content-type")
            continue;
        std::string type;
        for (char c : value.substr(0, value.find(';'))) {
            if (c != ' ' && c != '\t')
                type += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        return type;
    }
    return std::string();
}

}  // namespace

BVMTmxNetTool& BVMTmxNetTool::sharedTool() {
    static BVMTmxNetTool tool;  // holds nothing: the loader is SdkHTTPClient's
    return tool;
}

std::string BVMTmxNetTool::formEncoded(const Value::Dictionary& parameters) {
    std::string out;
    for (const auto& [key, value] : parameters)
        appendPairs(out, key, value);
    return out;
}

bool BVMTmxNetTool::readReply(const platform::HTTPURLResponse& response, const std::string& data, ReplyField& reply,
                              platform::URLError& error) {
    // The status is checked first, so a 500 fails even when its body is valid JSON.
    if (response.statusCode < 200 || response.statusCode > 299) {
        error = {platform::URLErrorBadServerResponse,
                 "Request failed: status " + std::to_string(response.statusCode)};
        return false;
    }
    // An empty or single-space body succeeds with no reply, before the content type is looked at.
    if (data.empty() || data == " ") {
        reply.reset();
        return true;
    }
    std::string type = mimeType(response);
    if (type != "application/json" && type != "text/json" && type != "text/javascript" && type != "text/html") {
        error = {platform::URLErrorCannotDecodeContentData,
                 "Request failed: unacceptable content-type: " + (type.empty() ? std::string("none") : type)};
        return false;
    }
    Value parsed;
    std::string why;
    // Scalar JSON such as "1" parses but is refused, so a success always carries a dictionary, an
    // array or nothing.
    if (!Value::fromJson(data, parsed, &why) || (!parsed.dictionary() && !parsed.array())) {
        error = {platform::URLErrorCannotDecodeContentData,
                 "The data couldn't be read because it isn't in the correct format" + (why.empty() ? "" : ": " + why)};
        return false;
    }
    reply = std::move(parsed);
    return true;
}

void BVMTmxNetTool::PostWithURLString(std::string_view path, const Value::Dictionary& parameters, Success success,
                                      Failure failure) {
    requestWithURLString(SdkApiPathTable::url(path), parameters, kPost, std::move(success), std::move(failure));
}

void BVMTmxNetTool::requestWithURLString(const std::string& url, const Value::Dictionary& parameters, int64_t method,
                                         Success success, Failure failure) {
    // Any other method returns here without sending, and neither block runs.
    if (method != kPost && method != kGet)
        return;
    platform::URLRequest request;
    std::string form = formEncoded(parameters);
    if (method == kPost) {
        request.url = url;
        request.httpMethod = "POST";
        request.setValue(kFormContentType, "Content-Type");
        request.httpBody = form;
    } else {
        // The query joins with "&" when the URL already has "?", so "/p?x=1" with the form "a=2"
        // becomes "/p?x=1&a=2".
        request.url = form.empty() ? url : url + (url.find('?') == std::string::npos ? "?" : "&") + form;
    }
    // Only the path is kept for the log, so parameters in a GET query never reach it.
    std::string path = SdkHTTPClient::pathForLog(url);
    SdkHTTPClient::send(std::move(request), [method, path, success = std::move(success), failure = std::move(failure)](
                                                const platform::HTTPURLResponse& response, const std::string* data,
                                                const platform::URLError* loadError) {
        ReplyField reply;
        platform::URLError error;
        // The transport error is copied first so that a transfer without data still reports it;
        // readReply overwrites it when it refuses a body.
        if (loadError)
            error = *loadError;
        if (data && readReply(response, *data, reply, error)) {
            if (success)
                success(reply);
            return;
        }
        // The log line carries the error code, its text and the path, never the reply.
        platform::systemLog("%s%ld %s (%s)", method == kPost ? "error = " : "", error.code, error.description.c_str(),
                            path.c_str());
        if (failure)
            failure(error);
    });
}

}  // namespace velmo::sdk
