#include "runtime/core/PendingTaskCount.h"

#include <atomic>

namespace velmo {

namespace {

// Objects die on the worker that ran them as often as on the main thread.
std::atomic<int32_t> count{0};

}  // namespace

int32_t pendingTaskCount() { return count.load(std::memory_order_relaxed); }

void resetPendingTaskCount() { count.store(0, std::memory_order_relaxed); }

PendingTask::PendingTask() { count.fetch_add(1, std::memory_order_relaxed); }

PendingTask::PendingTask(const PendingTask&) { count.fetch_add(1, std::memory_order_relaxed); }

PendingTask::~PendingTask() { count.fetch_sub(1, std::memory_order_relaxed); }

}  // namespace velmo
