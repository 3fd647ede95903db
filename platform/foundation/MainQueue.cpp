#include "platform/foundation/MainQueue.h"

#include "platform/foundation/Dispatch.h"

#include <deque>
#include <mutex>

#include "platform/foundation/ProcessReset.h"

namespace velmo::platform {

namespace {

struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
};

Queue& queue() {
    static Queue* q = new Queue();  // posts may come from threads still running at exit
    static const bool registered = ProcessReset::add(&MainQueue::discardAll);
    (void)registered;
    return *q;
}

}  // namespace

void MainQueue::post(std::function<void()> task) {
    if (!task)
        return;
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.tasks.push_back(std::move(task));
}

size_t MainQueue::drain() {
    size_t timers = Dispatch::fireDueTimers();
    Queue& q = queue();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        batch.swap(q.tasks);
    }
    // The lock is not held while tasks run: they may post, and posting threads never wait on a
    // running task.
    for (auto& task : batch)
        task();
    return timers + batch.size();
}

size_t MainQueue::pending() {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.tasks.size();
}

void MainQueue::discardAll() {
    Queue& q = queue();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        dropped.swap(q.tasks);
    }
    // Destroyed outside the lock: a task's captures may post from their destructors.
}

}  // namespace velmo::platform
