#pragma once
// The native behind the script class WebSocket, which the browser environment's WebSocket
// wraps: it keeps the script's callback object, the connection's state and its bridge
// (WebSocketImpl.h), and tells the callback object what happened, on the main thread:
// onOpen (), onMsg (a string or an ArrayBuffer), onError (text), onClose (code, reason), the
// last without arguments when the connection failed instead of closing.
//
// States: 0 CONNECTING, 1 OPEN, 2 CLOSING, 3 CLOSED. An open moves 0 to 1; close moves 0 or 1
// to 2; the close event moves any state to 3, which is final. Events in the wrong state are
// dropped: messages arrive only in 1 and 2 (so a message that crossed our close is still
// delivered), errors in 0 to 2, nothing after the close.
//
// The native closes its connection when it is destroyed (its script object collected while
// open, or the script world torn down); notifications that arrive afterwards are dropped, and the
// client's final close frees the bridge. Main thread.

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/script/BindingGroups.h"
#include "runtime/script/ScriptClass.h"
#include "runtime/script/ScriptValue.h"

namespace velmo {

struct ScriptCall;
class WebSocketImpl;

class WebSocket final : public ScriptClass<WebSocket> {
    VELMO_NATIVE_CLASS(WebSocket, CoreObject)

    enum State : int32_t { kConnecting = 0, kOpen = 1, kClosing = 2, kClosed = 3 };

    static JSClassRef scriptClass();
    // What `new WebSocket()` makes: the arguments are not read.
    static WebSocket* create() { return new WebSocket; }
    ~WebSocket() override;

    // Keeps `callback` (also when a connection exists, which it leaves alone); otherwise makes
    // the bridge and connects to the repaired URL, offering `protocols`.
    void open(const std::string& url, const std::string& protocols, CoreObject* callback);
    // A string goes out as one text message, a typed array or ArrayBuffer as one binary message
    // of its bytes; any other value, and anything before open or after the close, is not sent.
    void send(const ScriptValue& value);
    // From state 0 or 1: state 2 and the close handshake with this code and reason
    // (kWebSocketCloseNoStatus: none given). Otherwise nothing.
    void close(int code, const std::string& reason);

    // ---- Events (the bridge's tasks) -----------------------------------------------------------
    void onOpen();
    void onText(const std::string& text);
    void onBinary(const std::vector<uint8_t>& bytes);
    void onError(const std::string& message);
    // `hasFrame` false after a failure: the handler then gets no code or reason.
    void onClose(bool hasFrame, int64_t code, const std::string& reason);

    int32_t getState() const { return state; }
    WebSocketImpl* getImpl() const { return impl; }
    bool hasCallback() const { return bool(callback); }

private:
    WebSocket() = default;
    void callHandler(uint32_t name, uint32_t argc = 0, const ScriptValue* args = nullptr);

    ScriptRef<CoreObject> callback;
    WebSocketImpl* impl = nullptr;  // holds one reference of the bridge
    int32_t state = kConnecting;
};

// The script's close (code, reason): no code (undefined or null) asks for none; a code that is
// not a finite number is one that cannot be sent. The reason is its text, "" when undefined.
void closeFromScript(WebSocket& socket, const ScriptCall& call);

// Installs the WebSocket class's constructor on the target (velmo_native); nothing without one.
void registerWebSocketClass(JSContextRef context, JSObjectRef target);

}  // namespace velmo
