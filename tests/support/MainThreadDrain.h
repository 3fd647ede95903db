#pragma once
// Runs the task pool's main-thread completions as the frame tick would: until a condition holds,
// for tests whose work runs on pool workers (polls; the deadline only turns a hang into a
// failure), or until nothing is left, for tests that check all they posted has run.

#include <chrono>
#include <thread>

#include "runtime/core/TaskPool.h"

namespace velmo::test {

// One drain keeps to its frame's time (about 16 ms on the clock in force), and on a loaded
// machine may stop after any callable: the rest waits for the next. This runs drains until the
// list is empty.
inline void drainMainThread() {
    while (TaskPool::mainThreadTaskCount() > 0)
        TaskPool::runMainThreadTasks();
}

template <typename Predicate>
bool drainMainThreadUntil(Predicate done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        TaskPool::runMainThreadTasks();
        std::this_thread::yield();
    }
    return true;
}

}  // namespace velmo::test
