#pragma once
// The client adapter: drives one platform WebSocket client for a bridge and turns the client's
// notifications, which arrive on the socket queue, into the bridge's posts.
//
// It keeps the bridge pointer with the bridge's second reference until the connection ends;
// then it stops being the client's delegate, lets the client go and hands that reference to the
// close (postClose). Every notification after that is dropped. The client pointer stands for an
// atomic property: the main thread uses it to send and close while the socket queue clears it,
// so a small mutex guards it (never held while calling out).
//
// The messages it hands over wait for the main thread in the socket's ReceiveBacklog: at its
// bound the adapter pauses the client's reading, and the backlog resumes it as the main thread
// catches up.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/SocketQueue.h"
#include "platform/net/WebSocketClient.h"
#include "runtime/websocket/ReceiveBacklog.h"

namespace velmo {

class WebSocketImplBase;

class VelmoWebSocketIOS final : public platform::WebSocketClientDelegate,
                                public std::enable_shared_from_this<VelmoWebSocketIOS> {
public:
    // Makes the platform client for the URL (offering `protocols`), becomes its delegate on
    // `queue`, keeps the bridge and takes a reference to it. Received messages waiting for the
    // main thread are held to `backlogBound`. Main thread.
    static std::shared_ptr<VelmoWebSocketIOS> initWithUrl(const std::string& url, const std::string& protocols,
                                                          WebSocketImplBase* bridge, platform::SocketQueue& queue,
                                                          ReceiveBacklog::Bound backlogBound);

    // Main thread; nothing once the client is gone.
    void open();
    void close(int code, std::string reason);
    // The bridge is going: asks the client to close, as close without a code does.
    void destroy();
    void sendMessage(std::string text);
    void sendData(std::vector<uint8_t> data);

    // The client's notifications (socket queue).
    void webSocketDidOpen() override;
    void webSocketDidReceiveText(std::string text) override;
    void webSocketDidReceiveData(std::vector<uint8_t> data) override;
    void webSocketDidFail(const std::string& description) override;
    void webSocketDidClose(int code, const std::string& reason, bool clean) override;

    VelmoWebSocketIOS(WebSocketImplBase* bridge) : wsImpl(bridge) {}

private:
    std::shared_ptr<platform::WebSocketClient> currentClient() const;
    // A received message's place in the backlog (null without a bound).
    std::shared_ptr<ReceiveBacklog::Share> admit(size_t bytes);
    // Stops being the delegate and lets the client go.
    void dropClient();

    // Null when the bound is none.
    std::shared_ptr<ReceiveBacklog> backlog;
    mutable std::mutex clientMutex;
    std::shared_ptr<platform::WebSocketClient> websocket;
    // Holds the adapter's reference; the socket queue clears it when the connection ends.
    WebSocketImplBase* wsImpl;
};

}  // namespace velmo
