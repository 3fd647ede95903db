/*
 * Connects a bridge to one platform WebSocket client. initWithUrl builds the client and, when a
 * bound is set, a ReceiveBacklog whose reading switch reaches the client through a weak adapter
 * pointer. Main-thread calls fetch the client through currentClient under clientMutex. The socket
 * queue's notifications become bridge posts, and each received message carries a backlog share. A
 * failure or a close drops the client and hands the bridge to its final postClose, and every
 * notification after that is dropped.
 */
#include "runtime/websocket/VelmoWebSocketIOS.h"

#include <utility>

#include "runtime/websocket/WebSocketImpl.h"

namespace velmo {

std::shared_ptr<VelmoWebSocketIOS> VelmoWebSocketIOS::initWithUrl(const std::string& url,
                                                                  const std::string& protocols,
                                                                  WebSocketImplBase* bridge,
                                                                  platform::SocketQueue& queue,
                                                                  ReceiveBacklog::Bound backlogBound) {
    // The adapter takes the bridge pointer here; the reference that goes with it is taken by
    // retain below.
    auto adapter = std::make_shared<VelmoWebSocketIOS>(bridge);
    adapter->websocket = platform::WebSocketClientMaker::get().make(url, protocols);
    // With both bounds 0 no backlog is made, and admit then gives null shares.
    if (backlogBound.bytes > 0 || backlogBound.messages > 0) {
        // The backlog outlives the adapter in the tasks still waiting: it finds the client
        // through the adapter only while both are there.
        std::weak_ptr<VelmoWebSocketIOS> weak = adapter;
        adapter->backlog = std::make_shared<ReceiveBacklog>(backlogBound, [weak](bool reading) {
            auto self = weak.lock();
            // After dropClient the client is null, so a pause or resume from a share still waiting
            // in a task does nothing.
            auto client = self ? self->currentClient() : nullptr;
            if (!client)
                return;
            if (reading)
                client->resumeReading();
            else
                client->pauseReading();
        });
    }
    adapter->websocket->setDelegate(adapter, queue);
    bridge->retain();
    return adapter;
}

std::shared_ptr<platform::WebSocketClient> VelmoWebSocketIOS::currentClient() const {
    std::lock_guard<std::mutex> lock(clientMutex);
    return websocket;
}

void VelmoWebSocketIOS::dropClient() {
    std::shared_ptr<platform::WebSocketClient> client;
    {
        std::lock_guard<std::mutex> lock(clientMutex);
        // The client is moved out under the lock and the delegate is reset after it is let go, so
        // the mutex is never held while calling out to the client.
        client = std::move(websocket);
    }
    // An empty delegate stops the client's further notifications from reaching this adapter.
    if (client)
        client->setDelegate({}, platform::SocketQueue::shared());
}

void VelmoWebSocketIOS::open() {
    if (auto client = currentClient())
        client->open();
}

void VelmoWebSocketIOS::close(int code, std::string reason) {
    if (auto client = currentClient())
        client->close(code, std::move(reason));
}

void VelmoWebSocketIOS::destroy() {
    close(platform::kWebSocketCloseNoStatus, std::string());
}

void VelmoWebSocketIOS::sendMessage(std::string text) {
    if (auto client = currentClient())
        client->sendText(std::move(text));
}

void VelmoWebSocketIOS::sendData(std::vector<uint8_t> data) {
    if (auto client = currentClient())
        client->sendData(std::move(data));
}

void VelmoWebSocketIOS::webSocketDidOpen() {
    if (wsImpl)
        wsImpl->postOpen();
}

std::shared_ptr<ReceiveBacklog::Share> VelmoWebSocketIOS::admit(size_t bytes) {
    return backlog ? backlog->admit(bytes) : nullptr;
}

void VelmoWebSocketIOS::webSocketDidReceiveText(std::string text) {
    if (!wsImpl)
        return;
    // The message is admitted before it is posted, so its share travels in the event task and the
    // backlog counts it until that task goes.
    auto share = admit(text.size());
    wsImpl->postText(std::move(text), std::move(share));
}

void VelmoWebSocketIOS::webSocketDidReceiveData(std::vector<uint8_t> data) {
    if (!wsImpl)
        return;
    auto share = admit(data.size());
    wsImpl->postBinary(std::move(data), std::move(share));
}

void VelmoWebSocketIOS::webSocketDidFail(const std::string& description) {
    if (!wsImpl)
        return;
    // dropClient comes first: no further notifications arrive, and the main thread's sends and
    // closes find no client.
    dropClient();
    // Cleared before the posts: the close may delete the bridge, and with it this adapter.
    WebSocketImplBase* bridge = std::exchange(wsImpl, nullptr);
    bridge->postError(description);
    // No close frame arrived, so hasFrame is false and the script's close handler gets no code or
    // reason.
    bridge->postClose(platform::kWebSocketCloseAbnormal, std::string(), false);
}

void VelmoWebSocketIOS::webSocketDidClose(int code, const std::string& reason, bool clean) {
    if (!wsImpl)
        return;
    dropClient();
    WebSocketImplBase* bridge = std::exchange(wsImpl, nullptr);
    // hasFrame is true here, so the handler gets this code and reason; this post ends the
    // adapter's hold on the bridge, as in the failure path.
    bridge->postClose(code, reason, true);
}

}  // namespace velmo
