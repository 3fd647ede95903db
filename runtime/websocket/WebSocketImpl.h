#pragma once
// The bridge between a script's WebSocket (main thread) and its connection (the socket queue).
//
// The bridge is counted: one reference for the WebSocket, one for the client adapter, and one
// for every event task waiting in the main-thread list. The adapter's reference travels with
// the close task (or is dropped by postClose when no WebSocket is attached any more), so the
// bridge outlives every notification and every task posted for it, and goes with the last.
//
// Its mutex guards only the back pointer to the WebSocket: the socket queue reads it (and posts
// while holding it, so a task is never posted for a WebSocket that has already let go), the main
// thread clears it when the WebSocket closes or is destroyed. Lock order: the bridge's mutex,
// then the main-thread list's mutex inside TaskPool::postToMainThread. The main thread runs
// tasks outside the list's mutex, so a task may take the bridge's mutex without deadlock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "runtime/displaylist/CountedRef.h"
#include "runtime/websocket/ReceiveBacklog.h"

namespace velmo {

class VelmoWebSocketIOS;
class WebSocket;

class WebSocketImplBase {
public:
    // The count starts at 1: the WebSocket's reference.
    explicit WebSocketImplBase(WebSocket* owner);
    virtual ~WebSocketImplBase();
    WebSocketImplBase(const WebSocketImplBase&) = delete;
    WebSocketImplBase& operator=(const WebSocketImplBase&) = delete;

    // Any thread. release deletes the bridge through its virtual destructor at 0.
    void retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void release();

    // ---- The socket queue (called by the adapter) ------------------------------------------------
    // Each appends its event task to the main-thread list when a WebSocket is attached, holding
    // the mutex while it does; the task holds a reference of its own.
    void postOpen();
    // A message's task carries its place in the socket's backlog (may be null), given back
    // when the task goes.
    void postText(std::string text, std::shared_ptr<ReceiveBacklog::Share> share);
    void postBinary(std::vector<uint8_t> bytes, std::shared_ptr<ReceiveBacklog::Share> share);
    void postError(std::string message);
    // Hands the adapter's reference over: to the close task when a WebSocket is attached, else
    // it is dropped here (which may delete the bridge). `hasFrame` false: the connection failed
    // and no close frame is known; the script then hears no code or reason.
    void postClose(int64_t code, std::string reason, bool hasFrame);

    // ---- The main thread ------------------------------------------------------------------------
    // The attached WebSocket, or null. Only the main thread changes it, so it reads it unlocked.
    WebSocket* attachedWebSocket() const { return webSocket; }
    // Clears the back pointer under the mutex; notifications from then on are dropped.
    void detach();

    int32_t refCountForTesting() const { return refCount.load(std::memory_order_relaxed); }
    // Bridges alive in the process, for tests.
    static size_t liveCountForTesting();

private:
    template <class Task>
    void postIfAttached(Task&& task);

    std::mutex mutex;
    WebSocket* webSocket;
    std::atomic<int32_t> refCount{1};
};

class WebSocketImpl final : public WebSocketImplBase {
public:
    using WebSocketImplBase::WebSocketImplBase;
    // Tells the adapter `destroy` and lets it go.
    ~WebSocketImpl() override;

    // ---- The main thread ------------------------------------------------------------------------
    // Only once, and only while a native context exists: escapes the URL, makes the adapter with
    // it (the adapter takes a reference) and opens the connection.
    void connect(const std::string& url, const std::string& protocols);
    // `code` is kWebSocketCloseNoStatus when the script gave none.
    void close(int code, std::string reason);
    // One text message of every byte given (NUL included) / one binary message.
    void sendString(std::string text);
    void sendData(const uint8_t* bytes, size_t length);

    VelmoWebSocketIOS* adapterForTesting() const { return client.get(); }

private:
    std::shared_ptr<VelmoWebSocketIOS> client;
};

// A counted hold on a bridge, given back when it goes: the event tasks keep theirs in one, so a
// task dropped unrun (the list discarded when the pool shuts down) still gives it back.
using WebSocketBridgeRef = CountedRef<WebSocketImplBase>;

// One event for the main thread: open, text, binary, error or close, with its data. Running it
// calls the matching WebSocket operation when the bridge still has a WebSocket; the close task
// then clears the back pointer and gives back the adapter's reference it carries.
struct WebSocketEventTask {
    enum class Kind { Open, Text, Binary, Error, Close };

    Kind kind;
    WebSocketBridgeRef bridge;            // the task's own reference
    WebSocketBridgeRef adapterReference;  // close only
    std::string text;                     // the message, the error's text or the close reason
    std::vector<uint8_t> bytes;
    int64_t code = 0;
    bool hasFrame = false;
    std::shared_ptr<ReceiveBacklog::Share> backlogShare = nullptr;  // text and binary

    void operator()();
};

}  // namespace velmo
