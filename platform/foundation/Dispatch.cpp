/*
 * Sends dispatch work to one of two places: main-queue work goes to MainQueue::post, and global
 * work goes to one worker thread that is started on first use and runs tasks one at a time in
 * posting order. Delayed work becomes a TimerList entry due at now plus the delay. When that entry
 * fires, it either runs the work in place or posts it to the worker. The worker's queue is created
 * once and never deleted, and on first use it registers with ProcessReset so that a reset drops
 * its waiting tasks.
 */
#include "platform/foundation/Dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/TimerList.h"

namespace velmo::platform {

namespace {

// The global queue: one worker thread, started at the first task, running tasks in order.
class GlobalQueue {
public:
    void post(std::function<void()> task) {
        std::lock_guard<std::mutex> lock(mutex);
        tasks.push_back(std::move(task));
        // The thread is started under the lock on the first post, so only one worker is ever
        // created; the notify that follows wakes it if it is already waiting.
        if (!started) {
            started = true;
            // Detached: the worker lives for the process, as GCD's threads do.
            std::thread([this] { run(); }).detach();
        }
        wake.notify_all();
    }

    void waitUntilIdle() {
        std::unique_lock<std::mutex> lock(mutex);
        // Both conditions are needed: a task that has been popped but is still running leaves the
        // deque empty, so checking emptiness alone would return before it finishes.
        idle.wait(lock, [this] { return tasks.empty() && !busy; });
    }

    void discardAll() {
        // Declared before the lock, so it is destroyed after the lock is released: the dropped
        // tasks' captures are destroyed outside the mutex, where a destructor that posts again
        // cannot deadlock.
        std::deque<std::function<void()>> dropped;
        std::lock_guard<std::mutex> lock(mutex);
        dropped.swap(tasks);
        // Waiters in waitUntilIdle wake here, but they keep waiting if a task is still running
        // (busy).
        idle.notify_all();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !tasks.empty(); });
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            busy = true;
            // The lock is released while the task runs so other threads can post meanwhile; busy
            // covers the time between the pop and the end of the task.
            lock.unlock();
            task();
            task = nullptr;  // captures go before the queue counts as idle
            lock.lock();
            busy = false;
            if (tasks.empty())
                idle.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> tasks;
    bool started = false;
    bool busy = false;
};

GlobalQueue& globalQueue() {
    static GlobalQueue* q = new GlobalQueue();  // its thread outlives static destruction
    static const bool registered = ProcessReset::add([] { globalQueue().discardAll(); });
    (void)registered;
    return *q;
}

}  // namespace

int64_t Dispatch::now() {
    return Clock::current().steadyNanos();
}

void Dispatch::async(DispatchQueue queue, std::function<void()> work) {
    // Null work is ignored rather than queued.
    if (!work)
        return;
    if (queue == DispatchQueue::Main)
        MainQueue::post(std::move(work));
    else
        globalQueue().post(std::move(work));
}

void Dispatch::after(int64_t delayNanos, DispatchQueue queue, std::function<void()> work) {
    if (!work)
        return;
    // A negative delay is clamped to zero, so the due time is never earlier than now; the lambda
    // is mutable so the work can be moved into the global queue.
    TimerList::schedule(now() + std::max<int64_t>(delayNanos, 0), [queue, work = std::move(work)]() mutable {
        if (queue == DispatchQueue::Main)
            work();  // fireDueTimers runs on the main thread
        else
            globalQueue().post(std::move(work));
    });
}

size_t Dispatch::fireDueTimers() {
    return TimerList::fireDue(now());
}

int64_t Dispatch::nextDueTime() {
    return TimerList::nextDue();
}

void Dispatch::waitForGlobalQueue() {
    globalQueue().waitUntilIdle();
}

void Dispatch::discardAll() {
    // Timers are dropped before global tasks.
    TimerList::discardAll();
    globalQueue().discardAll();
}

}  // namespace velmo::platform
