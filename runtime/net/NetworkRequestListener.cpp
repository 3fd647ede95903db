#include "runtime/net/NetworkRequestListener.h"

#include "runtime/script/ScriptMethodCall.h"

namespace velmo {

void callScriptMethodWithStrings(CoreObject* native, uint32_t nameIndex, const std::string& a,
                                 const std::string& b) {
    ScriptValue args[2] = {ScriptValue::fromString(a), ScriptValue::fromString(b)};
    callScriptMethodById(native, kScriptUndefined, nameIndex, 2, args);
}

void callScriptMethodWithStringValue(CoreObject* native, uint32_t nameIndex, const std::string& a,
                                     ScriptValue value) {
    ScriptValue args[2] = {ScriptValue::fromString(a), std::move(value)};
    callScriptMethodById(native, kScriptUndefined, nameIndex, 2, args);
}

void callScriptMethodWithString(CoreObject* native, const char* name, const std::string& text) {
    ScriptValue arg = ScriptValue::fromString(text);
    callScriptMethod(native, kScriptUndefined, name, 1, &arg);
}

void callScriptMethodWithStringInt(CoreObject* native, const char* name, const std::string& text,
                                   int32_t n) {
    ScriptValue args[2] = {ScriptValue::fromString(text), ScriptValue::number(n)};
    callScriptMethod(native, kScriptUndefined, name, 2, args);
}

void NetworkRequestListener::onComplete(const std::string& url, const std::string& path) {
    callScriptMethodWithStrings(callbacks.get(), kScriptNameOnSuccess, url, path);
}

void NetworkRequestListener::onData(const std::string& url, const char* bytes, size_t size, bool binary) {
    if (binary) {
        callScriptMethodWithStringValue(callbacks.get(), kScriptNameOnSuccess, url,
                                        ScriptValue::fromBuffer(kScriptArrayBuffer, bytes, size));
        return;
    }
    callScriptMethodWithStrings(callbacks.get(), kScriptNameOnSuccess, url, std::string(bytes, size));
}

void NetworkRequestListener::onError(const std::string& result) {
    ScriptValue arg = ScriptValue::fromString(result);
    callScriptMethodById(callbacks.get(), kScriptUndefined, kScriptNameOnError, 1, &arg);
}

void NetworkRequestListener::onTimeout(const std::string& result) {
    callScriptMethodWithString(callbacks.get(), "onTimeout", result);
}

void NetworkRequestListener::onHeader(const std::string& headersJson, int status) {
    callScriptMethodWithStringInt(callbacks.get(), "onHeader", headersJson, status);
}

void NetworkRequestListener::onAbort() { callScriptMethod(callbacks.get(), kScriptUndefined, "onAbort", 0, nullptr); }

}  // namespace velmo
