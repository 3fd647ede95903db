#pragma once
// Stands for the serial dispatch queue "com.velmo.jsthread" on which WebSocket clients tell their
// delegates what happened. Here it is one thread for the whole process, which also runs the I/O
// of every connection (one event loop), so notifications keep the order the wire gave them and
// never run two at a time. The iOS runtime context made the queue; here it outlives every
// context, so a socket still finishing its closing handshake after a stop has somewhere to run.
//
// The thread starts with the first use and stops when the process exits (it is joined before
// the TLS library cleans up); tasks still waiting then are dropped unrun.

#include <functional>

namespace velmo::platform {

class SocketQueue {
public:
    // The queue's name, as the dispatch queue was labelled (the thread carries as much of it as
    // the system allows).
    static constexpr const char* kLabel = "com.velmo.jsthread";

    // The process's queue; starts its thread on the first call.
    static SocketQueue& shared();

    // Runs `task` on the queue's thread after the tasks posted before it. Any thread.
    void post(std::function<void()> task);
    // Whether the caller is the queue's thread.
    bool isCurrent() const;

    SocketQueue(const SocketQueue&) = delete;
    SocketQueue& operator=(const SocketQueue&) = delete;

private:
    friend struct SocketQueueAccess;
    SocketQueue() = default;
    ~SocketQueue() = default;
};

}  // namespace velmo::platform
