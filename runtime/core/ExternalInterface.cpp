#include "runtime/core/ExternalInterface.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <map>
#include <mutex>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/core/TaskPool.h"

namespace velmo {

namespace {

using HandlerRef = std::shared_ptr<const ExternalInterface::Handler>;

struct Registry {
    std::mutex mutex;
    std::map<std::string, HandlerRef, std::less<>> handlers;
};

Registry& registry() {
    static Registry* r = new Registry();  // handlers may be looked up by threads still running at exit
    return *r;
}

HandlerRef findHandler(std::string_view name) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.handlers.find(name);
    return it == r.handlers.end() ? nullptr : it->second;
}

std::string compactJson(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// A code written with a fraction or an exponent: truncated when it names an integer of 64 bits,
// 0 (no code) when it does not fit one.
int64_t codeOfDouble(double code) {
    if (!(code > -9.2233720368547758e18 && code < 9.2233720368547758e18))
        return 0;
    return int64_t(code);
}

bool parseObject(std::string_view text, rapidjson::Document& doc) {
    doc.Parse(text.data(), text.size());
    return !doc.HasParseError() && doc.IsObject();
}

}  // namespace

bool ExternalInterface::registerHandler(const std::string& name, Handler handler) {
    if (name.find('|') != std::string::npos) {
        VELMO_LOGW("Warning: function name (%s) have illegal character", name.c_str());
        return false;
    }
    postNotification("add", name, "");
    auto ref = std::make_shared<const Handler>(std::move(handler));
    Registry& r = registry();
    HandlerRef previous;  // released outside the lock: its destructor may do anything
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto [it, inserted] = r.handlers.try_emplace(name, ref);
        if (!inserted) {
            previous = std::move(it->second);
            it->second = std::move(ref);
        }
    }
    if (previous)
        VELMO_LOGW("Warning: %s already exists.", name.c_str());
    return true;
}

void ExternalInterface::toNative(std::string_view json, const ScriptMessageTarget* context) {
    rapidjson::Document doc;
    std::string name;
    std::string value;
    if (parseObject(json, doc)) {
        auto fn = doc.FindMember("functionName");
        if (fn != doc.MemberEnd() && fn->value.IsString())
            name.assign(fn->value.GetString(), fn->value.GetStringLength());
        auto v = doc.FindMember("value");
        if (v != doc.MemberEnd())
            value = v->value.IsString() ? std::string(v->value.GetString(), v->value.GetStringLength())
                                        : compactJson(v->value);
    }
    if (context && context->isDebugMode())
        VELMO_LOGI("External: ToNative -> %s(%s)", name.c_str(), valueForLog(value).c_str());
    if (name.empty()) {
        VELMO_LOGE("ExternalInterface: length of functionName is 0.");
        return;
    }
    callNative(name, value);
}

bool ExternalInterface::callNative(const std::string& name, const std::string& value) {
    HandlerRef handler = findHandler(name);
    if (!handler) {
        VELMO_LOGW("%s is not found.", name.c_str());
        return false;
    }
    postNotification("callnative", name, value);
    platform::MainQueue::post([handler = std::move(handler), value] {
        if (*handler)
            (*handler)(value);
    });
    return true;
}

void ExternalInterface::callJS(const std::string& name, const std::string& value, ScriptMessageTarget* context) {
    postNotification("calljs", name, value);
    TaskPool::postToMainThread([name, value, context] { toJS(name, value, context); });
}

void ExternalInterface::toJS(const std::string& name, const std::string& value, ScriptMessageTarget* context) {
    if (context && context->isDebugMode())
        VELMO_LOGI("External: ToJS -> %s(%s)", name.c_str(), valueForLog(value).c_str());
    if (!context || !context->invokeCallback(messageJson(name, value)))
        VELMO_LOGW("ExternalInterface is unregistered");
}

void ExternalInterface::sendGlobalEvent(std::string_view event, std::optional<std::string_view> data,
                                        ScriptMessageTarget* context) {
    toJS(kGlobalEventName, globalEventText(event, data), context);
}

void ExternalInterface::notifyState(std::string_view state) {
    std::string value = "{\"state\":\"";
    value.append(state);
    value.append("\"}");
    callNative("@onState", value);
}

void ExternalInterface::notifyLoadError(std::optional<std::string_view> failureJson) {
    if (!failureJson)
        return;
    callNative("@onError", loadErrorValue(*failureJson));
}

void ExternalInterface::notifyJSError(const std::string& text) {
    callNative("@onJSError", text);
}

void ExternalInterface::postNotification(std::string_view op, std::string_view name, std::string_view value) {
    platform::NotificationCenter::defaultCenter().post(
        kNotificationName, {{"op", platform::Value(op)}, {"name", platform::Value(name)}, {"value", platform::Value(value)}});
}

void ExternalInterface::reset() {
    postNotification("reset", "", "");
    std::map<std::string, HandlerRef, std::less<>> released;
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        released.swap(r.handlers);
    }
}

std::string ExternalInterface::messageJson(std::string_view name, std::string_view value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("functionName");
    writer.String(name.data(), rapidjson::SizeType(name.size()));
    writer.Key("value");
    writer.String(value.data(), rapidjson::SizeType(value.size()));
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string ExternalInterface::globalEventText(std::string_view event, std::optional<std::string_view> data) {
    std::string text = "{\"cmd\": \"";
    text.append(event);
    text.push_back('"');
    if (data) {
        text.append(",\"data\":");
        text.append(*data);
    }
    text.push_back('}');
    return text;
}

std::string ExternalInterface::loadErrorValue(std::string_view failureJson) {
    rapidjson::Document input;
    rapidjson::Value url;  // null unless the input names one
    int64_t code = 0;
    if (parseObject(failureJson, input)) {
        auto u = input.FindMember("url");
        if (u != input.MemberEnd())
            url.CopyFrom(u->value, input.GetAllocator());
        auto c = input.FindMember("code");
        if (c != input.MemberEnd() && c->value.IsNumber())
            code = c->value.IsInt64() ? c->value.GetInt64() : codeOfDouble(c->value.GetDouble());
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("error");
    writer.String("load");
    writer.Key("url");
    url.Accept(writer);
    writer.Key("code");
    std::string codeText = std::to_string(code);
    writer.String(codeText.c_str(), rapidjson::SizeType(codeText.size()));
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string ExternalInterface::valueForLog(std::string_view value) {
    rapidjson::Document doc;
    if (!parseObject(value, doc))
        return std::string(value);
    bool masked = false;
    for (auto& member : doc.GetObject()) {
        if (Options::isSecret(std::string(member.name.GetString(), member.name.GetStringLength()))) {
            member.value.SetString("(secret)");
            masked = true;
        }
    }
    return masked ? compactJson(doc) : std::string(value);
}

}  // namespace velmo
