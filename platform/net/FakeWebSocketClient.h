#pragma once
// A WebSocket client for tests: it records what it is asked and tells its delegate only what the
// test makes it tell, on the thread the test calls from (post to SocketQueue::shared() to play
// the real queue). Like the real client it holds its delegate weakly.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/WebSocketClient.h"

namespace velmo::platform {

class FakeWebSocketClient final : public WebSocketClient {
public:
    FakeWebSocketClient(std::string url, std::string protocols)
        : url(std::move(url)), protocols(std::move(protocols)) {}

    void setDelegate(std::weak_ptr<WebSocketClientDelegate> delegate, SocketQueue& queue) override;
    void open() override;
    void close(int code, std::string reason) override;
    void sendText(std::string text) override;
    void sendData(std::vector<uint8_t> data) override;
    void pauseReading() override;
    void resumeReading() override;

    // What it was asked so far.
    struct Calls {
        int opens = 0;
        std::vector<std::pair<int, std::string>> closes;
        std::vector<std::string> texts;
        std::vector<std::vector<uint8_t>> data;
        bool hasDelegate = false;
        bool readingPaused = false;  // as the last pauseReading or resumeReading left it
        int pauses = 0;
        int resumes = 0;
    };
    Calls calls() const;

    // The notifications, told to the delegate now when it is still there.
    void didOpen();
    void didReceiveText(std::string text);
    void didReceiveData(std::vector<uint8_t> data);
    void didFail(const std::string& description);
    void didClose(int code, const std::string& reason, bool clean);

    const std::string url;
    const std::string protocols;

private:
    std::shared_ptr<WebSocketClientDelegate> target() const;

    mutable std::mutex mutex;
    std::weak_ptr<WebSocketClientDelegate> delegate;
    Calls made;
};

// Makes fake clients and appends each to the test's list (main thread).
class FakeWebSocketClientMaker final : public WebSocketClientMaker {
public:
    explicit FakeWebSocketClientMaker(std::vector<std::shared_ptr<FakeWebSocketClient>>* made) : made(made) {}
    std::shared_ptr<WebSocketClient> make(const std::string& url, const std::string& protocols) override {
        auto client = std::make_shared<FakeWebSocketClient>(url, protocols);
        made->push_back(client);
        return client;
    }

private:
    std::vector<std::shared_ptr<FakeWebSocketClient>>* made;
};

}  // namespace velmo::platform
