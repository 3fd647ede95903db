#pragma once
// The network manager's bookkeeping of running HTTP tasks: it starts their transfers on its
// URL-session queue (one worker thread, the queue every transfer's callbacks run on), pauses and
// resumes them all with the context, and cancels them all when the context stops.
//
// Safe teardown is the point of the handle: deleting an HttpRequestHandle invalidates its
// transfer's session and returns only once the queue will run nothing of it any more, so the
// task can be freed right after. cancelAll therefore frees every task on the main thread
// without a callback racing it, and steps already posted for those tasks (postHttpTaskStep)
// do not run.
//
// Main thread only. Before init and after cancelAll the registry is not running: start and
// remove do nothing then.

#include <memory>
#include <set>

namespace velmo {

namespace platform {
class URLSessionQueue;
}

class HttpRequest_oc_impl;
class HttpTask;

// Holds the transfer of one start of a task.
class HttpRequestHandle {
public:
    HttpRequestHandle() = default;
    // Cleans the transfer (its session invalidated, see above) and lets it go.
    ~HttpRequestHandle();
    HttpRequestHandle(const HttpRequestHandle&) = delete;
    HttpRequestHandle& operator=(const HttpRequestHandle&) = delete;

    void setTransfer(std::shared_ptr<HttpRequest_oc_impl> t) { transfer = std::move(t); }
    HttpRequest_oc_impl* get() const { return transfer.get(); }

private:
    std::shared_ptr<HttpRequest_oc_impl> transfer;
};

class HttpRequestRegistry {
public:
    HttpRequestRegistry() = default;
    // Frees the bookkeeping, not the tasks.
    ~HttpRequestRegistry();
    HttpRequestRegistry(const HttpRequestRegistry&) = delete;
    HttpRequestRegistry& operator=(const HttpRequestRegistry&) = delete;

    // Running from now on, with the given queue or else a new libcurl one. False (and not
    // running) when no queue can be made.
    bool init(std::shared_ptr<platform::URLSessionQueue> queue = nullptr);
    // A new handle and transfer for the task (also for a restart), which joins the running set.
    void start(HttpTask* task);
    // The task leaves the set; its handle (if any) and then the task are deleted.
    void remove(HttpTask* task);
    void pauseAll();
    void resumeAll();
    // Not running any more; every task's transfer is cancelled and the task deleted without
    // any callback or listener call.
    void cancelAll();

    bool isRunning() const { return running; }
    size_t taskCount() const { return tasks.size(); }
    const std::shared_ptr<platform::URLSessionQueue>& queue() const { return sessionQueue; }

private:
    bool running = false;
    std::set<HttpTask*> tasks;
    std::set<HttpRequestHandle*> paused;
    std::shared_ptr<platform::URLSessionQueue> sessionQueue;
};

}  // namespace velmo
