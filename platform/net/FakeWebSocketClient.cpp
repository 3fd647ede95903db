/*
 * Records each request under one mutex into a Calls record, which calls() copies out for the test.
 * The did methods pass a notification to the delegate only while it is still alive, on the
 * caller's thread.
 */
#include "platform/net/FakeWebSocketClient.h"

namespace velmo::platform {

// The queue is ignored. hasDelegate is false here when the given weak pointer has already expired.
void FakeWebSocketClient::setDelegate(std::weak_ptr<WebSocketClientDelegate> newDelegate, SocketQueue&) {
    std::lock_guard<std::mutex> lock(mutex);
    delegate = std::move(newDelegate);
    made.hasDelegate = !delegate.expired();
}

void FakeWebSocketClient::open() {
    std::lock_guard<std::mutex> lock(mutex);
    ++made.opens;
}

void FakeWebSocketClient::close(int code, std::string reason) {
    std::lock_guard<std::mutex> lock(mutex);
    made.closes.emplace_back(code, std::move(reason));
}

void FakeWebSocketClient::sendText(std::string text) {
    std::lock_guard<std::mutex> lock(mutex);
    made.texts.push_back(std::move(text));
}

void FakeWebSocketClient::sendData(std::vector<uint8_t> data) {
    std::lock_guard<std::mutex> lock(mutex);
    made.data.push_back(std::move(data));
}

void FakeWebSocketClient::pauseReading() {
    std::lock_guard<std::mutex> lock(mutex);
    made.readingPaused = true;
    ++made.pauses;
}

void FakeWebSocketClient::resumeReading() {
    std::lock_guard<std::mutex> lock(mutex);
    made.readingPaused = false;
    ++made.resumes;
}

// hasDelegate is computed again here, so a delegate destroyed after setDelegate reads as false.
FakeWebSocketClient::Calls FakeWebSocketClient::calls() const {
    std::lock_guard<std::mutex> lock(mutex);
    Calls copy = made;
    copy.hasDelegate = !delegate.expired();
    return copy;
}

// Only taking the strong reference is guarded. The did methods call the delegate after the lock is
// released, so a delegate may call back into this client, for instance close, without deadlocking
// on the mutex.
std::shared_ptr<WebSocketClientDelegate> FakeWebSocketClient::target() const {
    std::lock_guard<std::mutex> lock(mutex);
    return delegate.lock();
}

// When the delegate is gone, the notification is silently dropped.
void FakeWebSocketClient::didOpen() {
    if (auto d = target())
        d->webSocketDidOpen();
}

void FakeWebSocketClient::didReceiveText(std::string text) {
    if (auto d = target())
        d->webSocketDidReceiveText(std::move(text));
}

void FakeWebSocketClient::didReceiveData(std::vector<uint8_t> data) {
    if (auto d = target())
        d->webSocketDidReceiveData(std::move(data));
}

void FakeWebSocketClient::didFail(const std::string& description) {
    if (auto d = target())
        d->webSocketDidFail(description);
}

void FakeWebSocketClient::didClose(int code, const std::string& reason, bool clean) {
    if (auto d = target())
        d->webSocketDidClose(code, reason, clean);
}

}  // namespace velmo::platform
