/*
 * Tracks the running tasks and the handles paused through pauseAll. start gives a task a new
 * handle and transfer; remove and cancelAll delete the handle, whose destructor cleans the
 * transfer, and then the task. Entries in paused are erased before their handle is deleted, so
 * resumeAll never reaches a freed handle.
 */
#include "runtime/net/HttpRequestRegistry.h"

#include <vector>

#include "platform/foundation/URLSession.h"
#include "runtime/core/Logger.h"
#include "runtime/net/HttpRequest_oc_impl.h"
#include "runtime/net/HttpTask.h"

namespace velmo {

HttpRequestHandle::~HttpRequestHandle() {
    if (transfer)
        transfer->clean();
}

HttpRequestRegistry::~HttpRequestRegistry() = default;

bool HttpRequestRegistry::init(std::shared_ptr<platform::URLSessionQueue> queue) {
    // Without a given queue the default one is made; a null result leaves the registry not
    // running.
    sessionQueue = queue ? std::move(queue) : platform::URLSessionQueue::makeDefault();
    running = sessionQueue != nullptr;
    if (!running)
        VELMO_LOGE("HTTP: no URL session queue");
    return running;
}

void HttpRequestRegistry::start(HttpTask* task) {
    if (!running || !task)
        return;
    // A restarted task finished its transfer already; the new one replaces it.
    if (task->transfer) {
        paused.erase(task->transfer);
        delete task->transfer;
        task->transfer = nullptr;
    }
    auto* handle = new HttpRequestHandle();
    task->beginTransfer(handle);
    auto transfer = std::make_shared<HttpRequest_oc_impl>();
    handle->setTransfer(transfer);
    transfer->download(task, sessionQueue);
    // A set, so a restarted task is not listed twice.
    tasks.insert(task);
}

void HttpRequestRegistry::remove(HttpTask* task) {
    if (!running || !task)
        return;
    tasks.erase(task);
    if (task->transfer) {
        paused.erase(task->transfer);
        delete task->transfer;  // returns once the queue has let go of the transfer
        task->transfer = nullptr;
    }
    delete task;
}

void HttpRequestRegistry::pauseAll() {
    for (HttpTask* task : tasks) {
        // Tasks with no handle or no transfer are not paused and not recorded.
        if (!task->transfer || !task->transfer->get())
            continue;
        task->transfer->get()->pause();
        paused.insert(task->transfer);
    }
}

void HttpRequestRegistry::resumeAll() {
    for (HttpRequestHandle* handle : paused)
        if (handle->get())
            handle->get()->resume();
    paused.clear();
}

void HttpRequestRegistry::cancelAll() {
    // Cleared first, so start and remove called during or after this do nothing.
    running = false;
    std::set<HttpTask*> cancelled;
    // The swap empties tasks before any task is deleted in the loop.
    cancelled.swap(tasks);
    paused.clear();
    for (HttpTask* task : cancelled) {
        if (task->transfer) {
            if (task->transfer->get())
                task->transfer->get()->cancel();
            delete task->transfer;  // waits for the queue's acknowledgement
            task->transfer = nullptr;
        }
        delete task;  // its posted steps are dropped
    }
}

}  // namespace velmo
