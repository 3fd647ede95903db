/*
 * Converts between script-supplied request texts and request records. It writes and reads the
 * download-result JSON that failures carry, turns a JSON headers object into checked header lines,
 * and maps a method name to a method code. rapidjson does the writing and parsing;
 * platform::URLRequest decides which names, values and methods may be sent.
 */
#include "runtime/net/RequestText.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/foundation/JsonDocument.h"
#include "platform/foundation/URLSession.h"
#include "runtime/core/Logger.h"
#include "runtime/net/HttpResponseHeader.h"

namespace velmo {

std::string makeDownloadResultJson(const std::string& url, const std::string& path, long code,
                                   const std::string& reason) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    // Each string is made valid UTF-8 before it is written, so the output stays valid JSON
    // whatever bytes the URL or path held.
    std::string safeUrl = toValidUtf8(url);
    std::string safePath = toValidUtf8(path);
    writer.StartObject();
    writer.Key("url");
    writer.String(safeUrl.data(), rapidjson::SizeType(safeUrl.size()));
    writer.Key("path");
    writer.String(safePath.data(), rapidjson::SizeType(safePath.size()));
    writer.Key("code");
    writer.Int64(code);
    // An empty reason is left out of the object rather than written as an empty member.
    if (!reason.empty()) {
        std::string safeReason = toValidUtf8(reason);
        writer.Key("reason");
        writer.String(safeReason.data(), rapidjson::SizeType(safeReason.size()));
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string downloadFailureText(const std::string& resultJson, std::string& url) {
    // url is cleared first, so a text that does not parse leaves it empty.
    url.clear();
    rapidjson::Document parsed;
    if (!platform::parseJsonDocument(resultJson, parsed) || !parsed.IsObject())
        return "no answer came";
    auto text = [&](const char* name) {
        auto member = parsed.FindMember(name);
        return member != parsed.MemberEnd() && member->value.IsString() ? std::string(member->value.GetString())
                                                                        : std::string();
    };
    url = text("url");
    auto code = parsed.FindMember("code");
    // Only an integer code of at least 400 counts as an HTTP error; a code such as 0 or 200 falls
    // through to the reason, e.g. {"code":0,"reason":"timed out"} gives "timed out".
    if (code != parsed.MemberEnd() && code->value.IsInt64() && code->value.GetInt64() >= 400)
        return "HTTP " + std::to_string(code->value.GetInt64());
    std::string reason = text("reason");
    return reason.empty() ? "no answer came" : reason;
}

namespace {

// The value of a header member as text; false for a value a header cannot carry.
bool headerValueText(const rapidjson::Value& value, std::string& text) {
    if (value.IsString()) {
        text.assign(value.GetString(), value.GetStringLength());
        return true;
    }
    // A number or boolean is written back through a Writer, so 8 becomes "8" and true becomes
    // "true".
    if (value.IsNumber() || value.IsBool()) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        value.Accept(writer);
        text.assign(buffer.GetString(), buffer.GetSize());
        return true;
    }
    return false;
}

}  // namespace

void parseHeadersJson(RequestInfo& info, const std::string& json) {
    if (json.empty())
        return;
    rapidjson::Document document;
    if (!platform::parseJsonDocument(json, document) || !document.IsObject()) {
        VELMO_LOGW("request headers are no JSON object: %s", json.c_str());
        return;
    }
    // Members are visited in document order, and a name given twice yields two lines.
    for (const auto& member : document.GetObject()) {
        std::string name(member.name.GetString(), member.name.GetStringLength());
        std::string value;
        if (!headerValueText(member.value, value)) {
            VELMO_LOGW("request header %s has no text value; dropped", name.c_str());
            continue;
        }
        if (!platform::URLRequest::isToken(name) || !platform::URLRequest::isSafeFieldValue(value)) {
            VELMO_LOGW("request header \"%s\" would split the request; dropped", name.c_str());
            continue;
        }
        info.headerLines.push_back(name + ": " + value);
    }
}

bool setRequestMethod(RequestInfo& info, const std::string& name, bool alwaysFetch) {
    // The sendable check runs first, so the comparisons below only ever see names that may go out.
    if (!platform::URLRequest::isSendableMethod(name))
        return false;
    if (equalsIgnoringCase(name, "get")) {
        info.method = alwaysFetch ? kMethodGetNoCache : kMethodGet;
    } else if (equalsIgnoringCase(name, "head")) {
        info.method = kMethodHead;
    } else if (equalsIgnoringCase(name, "post")) {
        info.method = kMethodPost;
    } else if (equalsIgnoringCase(name, "put")) {
        info.method = kMethodPut;
    } else {
        info.method = kMethodOther;
        info.methodName = name;
        // Only DELETE and OPTIONS are upper-cased, by ASCII subtraction of 32; any other unknown
        // name, e.g. "patch", keeps its case in methodName.
        if (equalsIgnoringCase(name, "delete") || equalsIgnoringCase(name, "options"))
            for (char& c : info.methodName)
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return true;
}

}  // namespace velmo
