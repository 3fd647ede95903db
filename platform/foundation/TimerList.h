#pragma once
// The one list of waiting timers behind Dispatch::after, DispatchTimerSource and RunLoopTimer
// (an implementation header of the dispatch stand-in; callers use those three). An entry is a due
// time on the clock's steady time and a function that the main thread runs when it is due.
// Thread-safe; entries fire on the main thread.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace velmo::platform {

class TimerList {
public:
    using Fire = std::function<void()>;

    // Adds an entry; its id (never 0) cancels it.
    static uint64_t schedule(int64_t dueNanos, Fire fire);
    // Removes an entry that has not fired; unknown ids are ignored.
    static void cancel(uint64_t id);
    // Runs the entries due at `now`, earliest first (ties in the order they were scheduled).
    static size_t fireDue(int64_t now);
    // -1 when empty.
    static int64_t nextDue();
    static void discardAll();

    // The first due time after `now` of a timer that started at `start` and repeats every
    // `interval` (> 0): missed firings are not made up, as the platform's timers do not.
    static int64_t nextAfter(int64_t start, int64_t interval, int64_t now);
};

}  // namespace velmo::platform
