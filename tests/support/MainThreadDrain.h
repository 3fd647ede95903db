#pragma once
// Runs the task pool's main-thread completions until a condition holds, as the frame tick would:
// for tests whose work runs on pool workers. Polls; the deadline only turns a hang into a failure.

#include <chrono>
#include <thread>

#include "runtime/core/TaskPool.h"

namespace velmo::test {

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
