/*
 * Implements the native behind the script WebSocket: its script class and constructor, the
 * operations that drive the bridge, and the event handlers that the bridge's tasks call on the
 * main thread. The state only moves forward, from connecting to closed. Each handler checks the
 * state before it calls the callback object's method. The native holds one bridge reference in
 * impl. It gives that reference back in onClose, or in the destructor, after first detaching the
 * bridge so that no later task reaches it.
 */
#include "runtime/websocket/WebSocket.h"

#include <cmath>
#include <limits>

#include "platform/net/WebSocketClient.h"
#include "runtime/script/ScriptBinding.h"
#include "runtime/script/ScriptMethodCall.h"
#include "runtime/script/ScriptObject.h"
#include "runtime/websocket/WebSocketImpl.h"
#include "runtime/websocket/WebSocketUrl.h"

namespace velmo {

// ---------------------------------------------------------------------------------------------
// Script class

namespace {

// close goes through closeFromScript so it can read the raw arguments; open and send are bound
// directly.
constexpr JSStaticFunction kWebSocketFunctions[] = {
    bindFunction<&WebSocket::open>("open"),
    bindFunction<&WebSocket::send>("send"),
    bindFunction<&closeFromScript>("close"),
    kEndOfFunctions,
};

}  // namespace

JSClassRef WebSocket::scriptClass() {
    return defineScriptClass("WebSocket", kWebSocketFunctions);
}

void registerWebSocketClass(JSContextRef context, JSObjectRef target) {
    if (!target)
        return;
    ScriptConstructor(context, WebSocket::scriptClass(), "WebSocket", scriptConstructor<&WebSocket::create>)
        .installOn(target);
}

void closeFromScript(WebSocket& socket, const ScriptCall& call) {
    JSContextRef ctx = call.context;
    JSValueRef codeValue = call.arg(0);
    int code = platform::kWebSocketCloseNoStatus;
    // A missing argument, undefined or null leaves kWebSocketCloseNoStatus, which means a close
    // without a code.
    if (codeValue && !JSValueIsUndefined(ctx, codeValue) && !JSValueIsNull(ctx, codeValue)) {
        // For example, 4000.9 truncates to 4000, while NaN, Infinity or 2e9 all give -1.
        double number = jsValueToNumber(ctx, codeValue);
        // Not a number, or beyond any code: a code that cannot be sent.
        code = std::isfinite(number) && std::fabs(number) < 1e9 ? int(number) : -1;
    }
    JSValueRef reasonValue = call.arg(1);
    std::string reason;
    // Only a missing or undefined reason leaves the text empty; any other value is converted.
    if (reasonValue && !JSValueIsUndefined(ctx, reasonValue))
        reason = jsValueToUtf8(ctx, reasonValue);
    socket.close(code, reason);
}

// ---------------------------------------------------------------------------------------------
// Operations

WebSocket::~WebSocket() {
    // The bridge is detached first so that tasks already posted find no WebSocket. Then the client
    // is asked to close and this native's reference is given back. The bridge lives on through the
    // adapter's reference until the client's final close.
    if (impl) {
        impl->detach();
        impl->close(platform::kWebSocketCloseNoStatus, std::string());
        impl->release();
        impl = nullptr;
    }
    callback = nullptr;
}

void WebSocket::open(const std::string& url, const std::string& protocols, CoreObject* newCallback) {
    callback = newCallback;
    // A second open only replaces the callback and keeps the existing connection.
    if (impl)
        return;
    impl = new WebSocketImpl(this);
    impl->connect(normalizeWebSocketUrl(url), protocols);
}

void WebSocket::send(const ScriptValue& value) {
    if (!impl)
        return;
    uint32_t tag = value.tag();
    if (tag == kScriptString)
        impl->sendString(std::string(value.text(), value.count()));
    else if (isTypedTag(tag))
        impl->sendData(value.bytes(), size_t(value.byteLength()));
}

void WebSocket::close(int code, const std::string& reason) {
    // A repeated close, or one after the close event, sends nothing.
    if (state == kClosing || state == kClosed)
        return;
    state = kClosing;
    if (impl)
        impl->close(code, reason);
}

// ---------------------------------------------------------------------------------------------
// Events

void WebSocket::callHandler(uint32_t name, uint32_t argc, const ScriptValue* args) {
    if (callback)
        callScriptMethodById(callback.get(), kScriptUndefined, name, argc, args);
}

void WebSocket::onOpen() {
    if (state != kConnecting)
        return;
    state = kOpen;
    callHandler(kScriptNameOnOpen);
}

void WebSocket::onText(const std::string& text) {
    // Messages are still delivered in CLOSING, since the peer may have sent them before it saw our
    // close.
    if (state != kOpen && state != kClosing)
        return;
    ScriptValue message = ScriptValue::fromString(text);
    callHandler(kScriptNameOnMsg, 1, &message);
}

void WebSocket::onBinary(const std::vector<uint8_t>& bytes) {
    if (state != kOpen && state != kClosing)
        return;
    ScriptValue message = ScriptValue::fromBuffer(kScriptArrayBuffer, bytes.data(), bytes.size());
    callHandler(kScriptNameOnMsg, 1, &message);
}

void WebSocket::onError(const std::string& message) {
    if (state == kClosed)
        return;
    ScriptValue text = ScriptValue::fromString(message);
    callHandler(kScriptNameOnError, 1, &text);
}

void WebSocket::onClose(bool hasFrame, int64_t code, const std::string& reason) {
    if (state == kClosed)
        return;
    // The state is closed before the handler runs, so a close from inside onClose does nothing,
    // and a send finds no impl.
    state = kClosed;
    if (impl) {
        // The bridge is detached and released before the handler, so a task still queued behind
        // this one reaches no native.
        impl->detach();
        impl->release();
        impl = nullptr;
    }
    if (hasFrame) {
        ScriptValue args[2] = {ScriptValue::number(double(code)), ScriptValue::fromString(reason)};
        callHandler(kScriptNameOnClose, 2, args);
    } else {
        callHandler(kScriptNameOnClose);
    }
    // Dropping the callback after the last event ends this native's hold on the script's callback
    // object.
    callback = nullptr;
}

}  // namespace velmo
