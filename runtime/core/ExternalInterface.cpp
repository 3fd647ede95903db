/*
 * Bridges named messages between the scripts and native handlers. A script's JSON
 * {"functionName","value"} reaches toNative, which looks the name up in a process-wide registry of
 * shared handler pointers and posts the call to the main queue. Native code reaches the scripts
 * through callJS, which moves to the main thread and hands the target's invokeCallback the same
 * JSON shape. Each step also posts a notification carrying op, name and value. The registry's
 * mutex guards only lookup and replacement: a posted call holds its own handler reference, so a
 * reset or re-registration in the meantime does not destroy a handler about to run.
 */
#include "runtime/core/ExternalInterface.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <map>
#include <mutex>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/core/TaskPool.h"

namespace velmo {

namespace {

using HandlerRef = std::shared_ptr<const ExternalInterface::Handler>;
using platform::Value;

struct Registry {
    std::mutex mutex;
    // std::less<> lets `find` take a string_view without building a std::string.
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
    // Returns a copy of the shared pointer, so the handler stays alive after the lock is released
    // even if it is replaced meanwhile.
    return it == r.handlers.end() ? nullptr : it->second;
}

// A code written with a fraction or an exponent: truncated when it names an integer of 64 bits,
// 0 (no code) when it does not fit one.
int64_t codeOfDouble(double code) {
    // Written as a negated range test so that NaN also yields 0; the bounds are ±2^63 and
    // exclusive. For example, 404.9 gives 404, -3.7 gives -3 and 1e19 gives 0.
    if (!(code > -9.2233720368547758e18 && code < 9.2233720368547758e18))
        return 0;
    return int64_t(code);
}

// The members of a JSON object, read by the platform's one JSON reader (iterative, its depth
// capped: a script's message nested 80,000 deep is refused, not followed down the stack). Null
// for anything else; `error` tells why when the text is no JSON at all.
const Value::Dictionary* parseObject(std::string_view text, Value& doc, std::string* error = nullptr) {
    if (!Value::fromJson(text, doc, error))
        return nullptr;
    // Valid JSON that is not an object, such as "[1]", returns null with this error text.
    if (!doc.dictionary() && error)
        *error = "not a JSON object";
    return doc.dictionary();
}

const Value* member(const Value::Dictionary& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &it->second;
}

}  // namespace

bool ExternalInterface::registerHandler(const std::string& name, Handler handler) {
    // A name containing '|' is refused before anything is posted or registered.
    if (name.find('|') != std::string::npos) {
        VELMO_LOGW("Warning: function name (%s) have illegal character", name.c_str());
        return false;
    }
    // "add" is posted even when the name already has a handler and this call replaces it.
    postNotification("add", name, "");
    auto ref = std::make_shared<const Handler>(std::move(handler));
    Registry& r = registry();
    HandlerRef previous;  // released outside the lock: its destructor may do anything
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // try_emplace inserts only when the name is absent. Otherwise the new handler replaces the
        // old one, and calls already posted still run the old one through their own reference.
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
    Value doc;
    std::string name;
    std::string value;
    std::string error;
    // A message that is not a JSON object leaves `name` empty, so it is logged as refused, then as
    // having length 0, and dropped.
    if (const Value::Dictionary* object = parseObject(json, doc, &error)) {
        const Value* fn = member(*object, "functionName");
        if (fn && fn->string())
            name = *fn->string();
        if (const Value* v = member(*object, "value"))
            value = v->string() ? *v->string() : v->toJson();
    } else {
        VELMO_LOGE("ExternalInterface: a message from the scripts is refused: %s", error.c_str());
    }
    // The log shows the value with secret members masked (valueForLog), never the raw text.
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
    // The handler runs later on the main queue, not here. `true` means only that the call was
    // posted, and an empty std::function is skipped when it runs.
    platform::MainQueue::post([handler = std::move(handler), value] {
        if (*handler)
            (*handler)(value);
    });
    return true;
}

void ExternalInterface::callJS(const std::string& name, const std::string& value, ScriptMessageTarget* context) {
    postNotification("calljs", name, value);
    // name and value are copied into the task, but `context` is a raw pointer, so it must outlive
    // the posted task.
    TaskPool::postToMainThread([name, value, context] { toJS(name, value, context); });
}

void ExternalInterface::toJS(const std::string& name, const std::string& value, ScriptMessageTarget* context) {
    if (context && context->isDebugMode())
        VELMO_LOGI("External: ToJS -> %s(%s)", name.c_str(), valueForLog(value).c_str());
    // A null target and a failed invokeCallback both end in the same warning.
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
    // `state` is inserted as given: notifyState("paused") sends {"state":"paused"}.
    callNative("@onState", value);
}

void ExternalInterface::notifyLoadError(std::optional<std::string_view> failureJson) {
    // With no failure JSON nothing reaches the shell.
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
    // "reset" is posted before the registry empties. The handlers are released outside the lock,
    // and calls already posted still run.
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
    // The writer escapes both strings, so a JSON value arrives as a string: ("f", "{\"a\":1}")
    // gives {"functionName":"f","value":"{\"a\":1}"}.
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
    // data is inserted verbatim as JSON: ("resize", "{\"w\":1}") gives {"cmd":
    // "resize","data":{"w":1}}. Without data the text is {"cmd": "resize"}.
    if (data) {
        text.append(",\"data\":");
        text.append(*data);
    }
    text.push_back('}');
    return text;
}

std::string ExternalInterface::loadErrorValue(std::string_view failureJson) {
    Value input;
    Value url;  // null unless the input names one
    int64_t code = 0;
    if (const Value::Dictionary* object = parseObject(failureJson, input)) {
        // The url keeps whatever JSON type it had. For example, {"url":"a.js","code":404.0} gives
        // {"error":"load","url":"a.js","code":"404"}, with the code always emitted as a string.
        if (const Value* u = member(*object, "url"))
            url = *u;
        const Value* c = member(*object, "code");
        // A code that is missing, is a string, or is not an object member at all stays 0.
        if (c && c->type() == Value::Type::Integer)
            code = c->asInteger();
        else if (c && c->type() == Value::Type::Real)
            code = codeOfDouble(c->asDouble());
    }
    // Members in the order the shell reads them: error, url, code.
    return "{\"error\":\"load\",\"url\":" + url.toJson() + ",\"code\":" +
           Value(std::to_string(code)).toJson() + "}";
}

std::string ExternalInterface::valueForLog(std::string_view value) {
    Value doc;
    const Value::Dictionary* object = parseObject(value, doc);
    if (!object)
        return std::string(value);
    // Only top-level members are masked; nested objects are not searched. Unchanged text is
    // returned as it was, while masked text is re-serialised.
    Value::Dictionary masked = *object;
    bool changed = false;
    for (auto& [key, item] : masked) {
        if (Options::isSecret(key)) {
            item = Value("(secret)");
            changed = true;
        }
    }
    return changed ? Value(std::move(masked)).toJson() : std::string(value);
}

}  // namespace velmo
