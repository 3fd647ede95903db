#pragma once
// Stands for the main dispatch queue (dispatch_async onto dispatch_get_main_queue): a list of
// tasks that any thread may post and the main thread runs, in the order they were posted. GCD
// drained that queue from the main run loop; here the host drains it on the main thread once
// every loop iteration (also while the runtime is paused), and tests drain it by hand.
//
// A drain runs the tasks that were queued when it began; tasks posted while it runs (also by the
// tasks themselves) wait for the next drain, so a task that posts itself again cannot starve the
// loop. A drain first fires the timers that are due (Dispatch.h): that is where delayed work,
// timer sources and run-loop timers run. Leaves out dispatch_sync.

#include <cstddef>
#include <functional>

namespace velmo::platform {

class MainQueue {
public:
    // Appends a task; any thread. Empty functions are ignored.
    static void post(std::function<void()> task);
    // Fires the due timers, then runs the tasks queued before this call, in posting order, and
    // returns how many ran (timers included). Main thread only.
    static size_t drain();
    // Tasks waiting for the next drain.
    static size_t pending();
    // Drops every waiting task without running it (process shutdown, tests).
    static void discardAll();
};

}  // namespace velmo::platform
