#pragma once
// The process-wide count of live asynchronous task and listener objects: script request
// listeners, resource reads, file-system tasks and their download listeners. Each such object
// holds a PendingTask member, which counts it from construction to destruction; the player sets
// the count to 0 when a game boots. Nothing in the runtime acts on it: it is the figure that
// shows leaked work (a listener never deleted keeps it above 0). Any thread.

#include <cstdint>

namespace velmo {

int32_t pendingTaskCount();
void resetPendingTaskCount();

class PendingTask {
public:
    PendingTask();
    // A copied object is one more live object.
    PendingTask(const PendingTask&);
    PendingTask& operator=(const PendingTask&) { return *this; }
    ~PendingTask();
};

}  // namespace velmo
