#pragma once
// What one socket has received and the main thread has not run yet, bounded in bytes and in
// messages. A server that sends faster than the game's handlers run would otherwise grow the
// main-thread list without end: memory follows the backlog, and the game's frames wait behind it.
//
// Each message the socket queue hands over is admitted with its size and gets a share, which the
// message's event task carries; the share leaves the backlog when the task goes (it ran, or was
// discarded unrun). When an admission reaches either bound the socket stops reading (the
// client's pauseReading), so the peer's sending is slowed by TCP; once the main thread has run
// the backlog down to half of both bounds, reading resumes. Nothing received is dropped or
// reordered: every message still goes to the main thread, in order, and only what the network
// holds waits. A single message larger than the byte bound is admitted whole (the client's own
// message-size limit bounds it) and stops the reading until it has run.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace velmo {

class ReceiveBacklog : public std::enable_shared_from_this<ReceiveBacklog> {
public:
    struct Bound {
        size_t bytes = 0;     // 0: no bound in bytes
        size_t messages = 0;  // 0: no bound in messages
    };

    // A message's place in the backlog: it leaves when the last copy goes. Any thread.
    class Share {
    public:
        Share(std::shared_ptr<ReceiveBacklog> backlog, size_t bytes)
            : backlog(std::move(backlog)), bytes(bytes) {}
        ~Share() { backlog->leave(bytes); }
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

    private:
        std::shared_ptr<ReceiveBacklog> backlog;
        size_t bytes;
    };

    // `setReading(false)` stops the socket's reading and `setReading(true)` lets it go on. It is
    // called with the backlog's lock held, so the calls arrive in the order decided; it must not
    // come back into the backlog.
    ReceiveBacklog(Bound bound, std::function<void(bool reading)> setReading)
        : bound(bound), setReading(std::move(setReading)) {}

    // A message of `bytes` joins the backlog (the socket queue). Reading stops before this
    // returns when the backlog is now at a bound.
    std::shared_ptr<Share> admit(size_t bytes);

    // For tests and diagnostics.
    size_t waitingBytes() const;
    size_t waitingMessages() const;

private:
    void leave(size_t bytes);
    bool atBound() const;

    const Bound bound;
    const std::function<void(bool)> setReading;
    mutable std::mutex mutex;
    size_t bytes = 0;
    size_t messages = 0;
    bool stopped = false;  // reading was stopped and not resumed yet
};

}  // namespace velmo
