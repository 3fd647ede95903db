/*
 * Ties the task pool to the context's life cycle: init starts the pool and kWorkerCount workers,
 * update runs main-thread tasks each tick, and destruction shuts the pool down.
 */
#include "runtime/context/AsyncTaskSystem.h"

#include "runtime/core/TaskPool.h"

namespace velmo {

AsyncTaskSystem::~AsyncTaskSystem() { TaskPool::shutdown(); }

bool AsyncTaskSystem::init() {
    TaskPool::init();
    for (int i = 0; i < kWorkerCount; ++i)
        TaskWorker::create(context);
    return true;
}

void AsyncTaskSystem::update(float) { TaskPool::runMainThreadTasks(); }

}  // namespace velmo
