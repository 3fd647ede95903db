/*
 * Implements the bridge between one WebSocket native and its client adapter. The bridge is
 * reference counted: the native holds one reference, the adapter another, and each posted task its
 * own through WebSocketBridgeRef; the last release deletes it. Socket-queue notifications become
 * WebSocketEventTask objects, posted to the main thread only while a native is attached. Each task
 * calls the native's handler when it runs. The close task also carries the adopted adapter
 * reference and ends it after detaching.
 */
#include "runtime/websocket/WebSocketImpl.h"

#include "runtime/context/NativeContext.h"
#include "runtime/core/Options.h"
#include "runtime/core/TaskPool.h"
#include "runtime/script/CoreObject.h"
#include "runtime/websocket/VelmoWebSocketIOS.h"
#include "runtime/websocket/WebSocket.h"
#include "runtime/websocket/WebSocketUrl.h"

namespace velmo {

namespace {

// Counts the bridges alive across all threads, for tests; relaxed order is enough because only the
// count is read.
std::atomic<size_t> gLiveBridges{0};

// The options' defaults: see backlogBoundFromOptions.
constexpr int kDefaultBacklogMessages = 1000;
constexpr int kDefaultBacklogMiB = 8;

// "webSocketBacklogMessages" and "webSocketBacklogMiB" (0: no bound of that kind).
ReceiveBacklog::Bound backlogBoundFromOptions() {
    ReceiveBacklog::Bound bound;
    // With no options set the bound is 1000 messages and 8 MiB, that is 8 << 20 = 8388608 bytes.
    bound.messages = size_t(Options::shared().getCount("webSocketBacklogMessages", kDefaultBacklogMessages));
    bound.bytes = size_t(Options::shared().getCount("webSocketBacklogMiB", kDefaultBacklogMiB)) << 20;
    return bound;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// WebSocketImplBase

WebSocketImplBase::WebSocketImplBase(WebSocket* owner) : webSocket(owner) {
    gLiveBridges.fetch_add(1, std::memory_order_relaxed);
}

WebSocketImplBase::~WebSocketImplBase() {
    gLiveBridges.fetch_sub(1, std::memory_order_relaxed);
}

size_t WebSocketImplBase::liveCountForTesting() {
    return gLiveBridges.load(std::memory_order_relaxed);
}

void WebSocketImplBase::release() {
    // acq_rel: whatever a thread did with the bridge happens before the delete on another.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

template <class Task>
void WebSocketImplBase::postIfAttached(Task&& task) {
    // The lock makes the attached check and the post one step against detach on the main thread:
    // once detach has returned, no new task is posted.
    std::lock_guard<std::mutex> lock(mutex);
    if (webSocket)
        TaskPool::postToMainThread(std::forward<Task>(task));
}

void WebSocketImplBase::postOpen() {
    postIfAttached(WebSocketEventTask{WebSocketEventTask::Kind::Open, WebSocketBridgeRef(this), {}, {}, {}});
}

void WebSocketImplBase::postText(std::string text, std::shared_ptr<ReceiveBacklog::Share> share) {
    postIfAttached(WebSocketEventTask{WebSocketEventTask::Kind::Text, WebSocketBridgeRef(this), {},
                                      std::move(text), {}, 0, false, std::move(share)});
}

void WebSocketImplBase::postBinary(std::vector<uint8_t> bytes, std::shared_ptr<ReceiveBacklog::Share> share) {
    postIfAttached(WebSocketEventTask{WebSocketEventTask::Kind::Binary, WebSocketBridgeRef(this), {}, {},
                                      std::move(bytes), 0, false, std::move(share)});
}

void WebSocketImplBase::postError(std::string message) {
    postIfAttached(WebSocketEventTask{WebSocketEventTask::Kind::Error, WebSocketBridgeRef(this), {},
                                      std::move(message), {}});
}

void WebSocketImplBase::postClose(int64_t code, std::string reason, bool hasFrame) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (webSocket) {
            // The close task carries two references: its own, and the adapter's, adopted without a
            // new count, which the task resets after detaching.
            TaskPool::postToMainThread(WebSocketEventTask{WebSocketEventTask::Kind::Close,
                                                          WebSocketBridgeRef(this),
                                                          WebSocketBridgeRef::adopt(this),
                                                          std::move(reason), {}, code, hasFrame});
            return;
        }
    }
    // Nobody listens any more: the adapter's reference ends here, after the mutex is let go
    // (the bridge and its mutex may go with it).
    release();
}

void WebSocketImplBase::detach() {
    std::lock_guard<std::mutex> lock(mutex);
    webSocket = nullptr;
}

// ---------------------------------------------------------------------------------------------
// WebSocketImpl

WebSocketImpl::~WebSocketImpl() {
    if (client)
        client->destroy();
}

void WebSocketImpl::connect(const std::string& url, const std::string& protocols) {
    // A second connect, or one with no current native context, does nothing; with no client,
    // closes and sends are then dropped.
    if (client || !NativeContext::current())
        return;
    // The URL the native already normalized is percent-encoded here, and the backlog bounds are
    // read from the options at each connect.
    client = VelmoWebSocketIOS::initWithUrl(percentEncodeUrl(url), protocols, this,
                                            platform::SocketQueue::shared(), backlogBoundFromOptions());
    // The connection is opened at once, and its notifications come back on the shared socket
    // queue.
    client->open();
}

void WebSocketImpl::close(int code, std::string reason) {
    if (client)
        client->close(code, std::move(reason));
}

void WebSocketImpl::sendString(std::string text) {
    if (client)
        client->sendMessage(std::move(text));
}

void WebSocketImpl::sendData(const uint8_t* bytes, size_t length) {
    // The bytes are copied into a vector that the client takes over.
    if (client)
        client->sendData(std::vector<uint8_t>(bytes, bytes + length));
}

// ---------------------------------------------------------------------------------------------
// WebSocketEventTask

void WebSocketEventTask::operator()() {
    // Held for the length of the call: a handler's script may let the last other reference go.
    ObjectRef<WebSocket> target(bridge->attachedWebSocket());
    // When the native was detached after the post, target is null and the event is dropped; a
    // Close task still detaches and ends the adapter's reference.
    switch (kind) {
    case Kind::Open:
        if (target)
            target->onOpen();
        break;
    case Kind::Text:
        if (target)
            target->onText(text);
        break;
    case Kind::Binary:
        if (target)
            target->onBinary(bytes);
        break;
    case Kind::Error:
        if (target)
            target->onError(text);
        break;
    case Kind::Close:
        if (target)
            target->onClose(hasFrame, code, text);
        // Detaching here also covers the case where no native was attached, so no later post goes
        // out. Ending the adapter's reference may then delete the bridge once this task's own
        // reference goes.
        bridge->detach();
        adapterReference.reset();
        break;
    }
}

}  // namespace velmo
