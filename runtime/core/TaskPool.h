#pragma once
// Work off the main thread, results back on it.
//
// Blocking work (file reads, image header reads, the script file system) runs on a pool of worker
// threads named "VelmoAsyncTask"; each task may carry a completion that the worker hands to the
// main-thread list, which the frame tick drains. Every other thread of the process (HTTP, sockets,
// storage, shell messages) hands its results to the same list, so scripts only run inside a tick.
//
// A task goes to the worker with the fewest queued tasks (the one it is running is not counted),
// the first one on a tie; the counts are read without the workers' locks, so the choice is a hint.
// The drain runs the list in order until it is empty or 16,001 µs have passed since it began
// (about one 60 Hz frame), looking at the time after every callable: what is left waits, ahead of
// anything posted since, for the next frame's drain. A backlog of any length so costs each frame
// at most one callable past the limit, and frames go on at their rate while it drains. Callables
// posted while a drain runs join it while time is left. On a stepped clock (Clock.h) no time passes
// inside a frame and the limit never comes: there a drain runs what was listed when it began and
// all that those callables post, and what other threads post meanwhile (a socket that goes on
// receiving, a worker's result) waits, in order, for the next drain. A server that sends faster
// than the game's handlers run so cannot hold a stepped frame, and what a frame runs does not
// depend on how fast another thread was while it ran.
//
// The main-thread list and its mutex live for the whole process, independent of the pool: another
// thread may post while the main thread stops or rebuilds the pool, and must find neither a
// deleted pool nor a list nobody drains. Posts while no pool exists are dropped, as are callables
// still listed (or still waiting in a running batch) when the pool shuts down.

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace velmo {

class NativeContext;

using TaskWork = std::function<void()>;
using TaskCompletion = std::function<void(uint64_t)>;
using MainThreadTask = std::function<void()>;

// What one post carries: work for a worker, and an optional completion called on the main thread
// with `value`.
struct AsyncTask {
    TaskWork work;
    TaskCompletion completion;
    uint64_t value = 0;
};

class TaskWorker {
public:
    TaskWorker() = default;
    // Stops the thread if it still runs.
    ~TaskWorker();
    TaskWorker(const TaskWorker&) = delete;
    TaskWorker& operator=(const TaskWorker&) = delete;

    // Makes a worker, starts its thread and appends it to the pool. False without a context or a
    // pool, or when the thread cannot be started (logged; no worker is added).
    static bool create(NativeContext* context);

    // Starts the thread. False (logged) when the system refuses it.
    bool start();
    // Queues a task unless the worker is stopping, then wakes the thread.
    void enqueue(TaskCompletion completion, uint64_t value, TaskWork work);
    // Discards every queued task; their completions never run.
    void drain();
    // Sets the stop flag, discards the queue and joins the thread. The task running at that
    // moment finishes, and its completion is not posted.
    void stop();

    // Queued tasks, without the one running. Read without the lock.
    size_t pendingCount() const { return pending.load(std::memory_order_relaxed); }
    // Waits until the worker has no task queued or running (the last one's completion is in the
    // main-thread list by then), or until `deadline`. False when the deadline came first.
    bool waitUntilIdle(std::chrono::steady_clock::time_point deadline);

private:
    struct Completion {
        TaskCompletion completion;
        uint64_t value;
    };
    static void* threadMain(void* self);
    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;  // the queue ran empty and no task runs
    std::deque<TaskWork> workQueue;
    std::deque<Completion> completionQueue;  // parallel to workQueue
    std::atomic<size_t> pending{0};
    std::atomic<bool> stopping{false};
    bool running = false;  // a task taken from the queue has not finished yet; under the mutex
    pthread_t thread{};
    bool started = false;
};

class TaskPool {
public:
    // The pool, or null before init and after shutdown. Main thread.
    static TaskPool* shared();

    // Shuts down an existing pool, then makes an empty one. Main thread.
    static bool init();
    // Stops and deletes every worker, discards the main-thread list without running it and
    // deletes the pool. Main thread; a no-op without a pool.
    static void shutdown();

    // Hands a task to the least loaded worker. Nothing happens without a pool or workers: the
    // task and its completion are dropped. Main thread.
    static void post(TaskCompletion completion, uint64_t value, TaskWork work);
    // Appends a callable to the main-thread list; empty callables are ignored, and so is every
    // callable while no pool exists. Any thread. Answers the list's mark right after the append
    // (0 when the callable was dropped).
    static uint64_t postToMainThread(MainThreadTask task);
    // The list's mark: it changes with every append and every shutdown, and with nothing else. A
    // poster that finds the mark its post answered still current knows its callable is the last
    // one posted and was not dropped (a drain may have taken it already): work it would post now
    // may join that callable without changing the order anything runs in. Any thread.
    static uint64_t mainThreadMark();
    // Runs the main-thread list within the frame's time (see the top of this file). Main thread.
    static void runMainThreadTasks();
    // Callables waiting in the main-thread list. Any thread; for diagnostics and tests.
    static size_t mainThreadTaskCount();
    // Waits until every worker is idle, so every completion of the work posted so far is in the
    // main-thread list, or until `limit` has passed (false then). A run on a stepped clock takes
    // no real time between frames, so without this a read would land on whichever frame the
    // thread happened to finish by. Main thread; true without a pool.
    static bool waitForWorkers(std::chrono::milliseconds limit);

    // Adds a worker made by the caller (owned from here on). Main thread.
    void addWorker(TaskWorker* worker);
    size_t workerCount() const { return workers.size(); }
    TaskWorker* worker(size_t index) const { return index < workers.size() ? workers[index] : nullptr; }

    // Time budget of one drain, in microseconds (about one 60 Hz frame).
    static constexpr int64_t kDrainLimitMicros = 16001;

private:
    TaskPool() = default;
    ~TaskPool() = default;
    TaskWorker* chooseWorker() const;

    std::vector<TaskWorker*> workers;  // creation order; touched by the main thread only
};

}  // namespace velmo
