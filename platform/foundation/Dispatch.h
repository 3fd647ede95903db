#pragma once
// Stands for the parts of Grand Central Dispatch the system uses beyond the main queue's async
// (MainQueue.h): work after a delay (dispatch_after) on the main queue or the global queue, and
// the timers below it (DispatchTimerSource.h, RunLoopTimer.h).
//
// Time is the process clock's steady time (Clock::current), so a stepped clock steps every timer.
// Nothing waits on real time: due timers are found by fireDueTimers, which MainQueue::drain runs
// first on every drain, so a timer fires at the first drain at or after its due time (the hosts
// drain once per loop iteration, 60 times a second). Work for the main queue runs inside that
// drain; work for the global queue goes to its one worker thread ("the global queue" stands for
// GCD's concurrent queues, one thread being all the system needs). Leaves out other queues,
// groups, barriers and dispatch_sync.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace velmo::platform {

enum class DispatchQueue { Main, Global };

inline constexpr int64_t kNanosPerSecond = 1000000000;

class Dispatch {
public:
    // The clock's steady time in nanoseconds (dispatch_time(DISPATCH_TIME_NOW, 0)).
    static int64_t now();
    // dispatch_async: main-queue work runs at the next drain, global work on the worker.
    static void async(DispatchQueue queue, std::function<void()> work);
    // dispatch_after: the work runs on the queue once `delayNanos` have passed (at once, at the
    // next drain, for a delay of 0 or less). Any thread.
    static void after(int64_t delayNanos, DispatchQueue queue, std::function<void()> work);

    // Fires every timer due by now, in due order: main-queue work runs here, global work is
    // handed to the worker. Timers that come due while this runs wait for the next call. Returns
    // how many fired. Main thread (MainQueue::drain calls it).
    static size_t fireDueTimers();
    // The earliest due time of a waiting timer, or -1 when none waits (hosts that sleep between
    // frames may wake for it).
    static int64_t nextDueTime();
    // Blocks until the global queue has run everything handed to it so far (tests, shutdown).
    static void waitForGlobalQueue();
    // Drops every waiting timer and global task (process reset, tests).
    static void discardAll();
};

}  // namespace velmo::platform
