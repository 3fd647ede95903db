/*
 * Turns each request event into a call of a named handler on the callbacks object, passing the
 * event's strings, status or body as script values. The three free helpers build the argument
 * arrays for the by-id and by-name call forms.
 */
#include "runtime/net/NetworkRequestListener.h"

#include "runtime/script/ScriptMethodCall.h"

namespace velmo {

void callScriptMethodWithStrings(CoreObject* native, uint32_t nameIndex, const std::string& a,
                                 const std::string& b) {
    ScriptValue args[2] = {ScriptValue::fromString(a), ScriptValue::fromString(b)};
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
    // onComplete and onData both reach kScriptNameOnSuccess, but onComplete passes only two
    // arguments, so a path result reaches the script with no third argument.
    callScriptMethodWithStrings(callbacks.get(), kScriptNameOnSuccess, url, path);
}

void NetworkRequestListener::onData(const std::string& url, ByteBuffer& body, bool binary) {
    // The body's block becomes the second value through takeBodyAsScriptValue, which is why these
    // arguments go through the TakingArgs call form rather than the plain one.
    ScriptValue args[3] = {ScriptValue::fromString(url), takeBodyAsScriptValue(body, binary), ScriptValue::boolean(true)};
    callScriptMethodByIdTakingArgs(callbacks.get(), kScriptUndefined, kScriptNameOnSuccess, 3, args);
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

// No arguments at all: a count of 0 with a null array.
void NetworkRequestListener::onAbort() { callScriptMethod(callbacks.get(), kScriptUndefined, "onAbort", 0, nullptr); }

}  // namespace velmo
