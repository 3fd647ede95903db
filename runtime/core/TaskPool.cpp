#include "runtime/core/TaskPool.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/foundation/Clock.h"
#include "platform/foundation/ReservedThreads.h"
#include "runtime/core/DeviceHelpers.h"
#include "runtime/core/Logger.h"

namespace velmo {

namespace {

// The main-thread list outlives every pool (it is never destroyed), so a thread that posts while
// the pool is stopped, deleted or rebuilt always finds a valid mutex and list.
struct MainThreadList {
    std::mutex mutex;
    std::vector<MainThreadTask> tasks;
    // What the last drain had taken but not run when its time ran out, from `carriedFrom` on:
    // older than everything in `tasks`, so the next drain runs it first.
    std::vector<MainThreadTask> carried;
    size_t carriedFrom = 0;
    // What other threads posted while a drain on a stepped clock ran: it follows, in order, what
    // that drain's own callables posted, and waits for the next drain.
    std::vector<MainThreadTask> held;
    bool holding = false;     // a drain on a stepped clock runs: other threads' posts go to `held`
    bool open = false;        // a pool exists and will drain the list
    std::atomic<uint64_t> generation{0};  // advanced by every shutdown
    std::atomic<uint64_t> mark{1};        // advanced by every append and every shutdown
};

MainThreadList& mainList() {
    static MainThreadList* list = new MainThreadList;
    return *list;
}

std::atomic<TaskPool*> gPool{nullptr};

// Drains running on this thread: a callable may run a drain of its own (a test's frame step
// does). Only the main thread drains, so elsewhere this is 0.
thread_local int tDrainDepth = 0;

// One drain, from its start to its end, however it ends. On a stepped clock the outermost drain
// holds other threads' posts aside while it runs and lists them for the next drain at its end.
class DrainScope {
public:
    DrainScope(MainThreadList& list, bool stepped) : list(list), holds(stepped && tDrainDepth == 0) {
        ++tDrainDepth;
        if (holds) {
            std::lock_guard<std::mutex> lock(list.mutex);
            list.holding = true;
        }
    }
    ~DrainScope() {
        --tDrainDepth;
        if (!holds)
            return;
        std::lock_guard<std::mutex> lock(list.mutex);
        list.holding = false;
        if (list.tasks.empty())
            list.tasks.swap(list.held);
        else
            std::move(list.held.begin(), list.held.end(), std::back_inserter(list.tasks));
        list.held.clear();
    }
    DrainScope(const DrainScope&) = delete;
    DrainScope& operator=(const DrainScope&) = delete;

private:
    MainThreadList& list;
    const bool holds;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Workers

TaskWorker::~TaskWorker() { stop(); }

bool TaskWorker::create(NativeContext* context) {
    TaskPool* pool = TaskPool::shared();
    if (!context || !pool)
        return false;
    TaskWorker* worker = new TaskWorker;
    if (!worker->start()) {
        delete worker;
        return false;
    }
    pool->addWorker(worker);
    return true;
}

bool TaskWorker::start() {
    if (started)
        return true;
    // A thread the program's start reserved, while any is left: the pool is made while the GL
    // driver loads, and a new thread would wait for the loader's lock.
    int rc = platform::startThread(&thread, &TaskWorker::threadMain, this);
    if (rc != 0) {
        VELMO_LOGE("TaskWorker: cannot start a worker thread: %s", strerror(rc));
        return false;
    }
    started = true;
    return true;
}

void* TaskWorker::threadMain(void* self) {
    static_cast<TaskWorker*>(self)->run();
    return nullptr;
}

void TaskWorker::enqueue(TaskCompletion completion, uint64_t value, TaskWork work) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping.load(std::memory_order_relaxed))
            return;
        workQueue.push_back(std::move(work));
        completionQueue.push_back(Completion{std::move(completion), value});
        pending.store(workQueue.size(), std::memory_order_relaxed);
    }
    wake.notify_one();
}

void TaskWorker::drain() {
    std::deque<TaskWork> discardedWork;
    std::deque<Completion> discardedCompletions;
    {
        std::lock_guard<std::mutex> lock(mutex);
        discardedWork.swap(workQueue);
        discardedCompletions.swap(completionQueue);
        pending.store(0, std::memory_order_relaxed);
    }
    idle.notify_all();
    // The callables' captures are destroyed here, outside the lock.
}

void TaskWorker::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping.store(true, std::memory_order_relaxed);
    }
    drain();
    wake.notify_all();
    idle.notify_all();
    if (started) {
        pthread_join(thread, nullptr);
        started = false;
    }
}

void TaskWorker::run() {
    setCurrentThreadName("VelmoAsyncTask");
    for (;;) {
        TaskWork work;
        Completion completion;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] {
                return !workQueue.empty() || stopping.load(std::memory_order_relaxed);
            });
            if (workQueue.empty())
                return;  // stopping, nothing left
            work = std::move(workQueue.front());
            completion = std::move(completionQueue.front());
            workQueue.pop_front();
            completionQueue.pop_front();
            pending.store(workQueue.size(), std::memory_order_relaxed);
            running = true;
        }
        if (work)
            work();
        if (!stopping.load(std::memory_order_relaxed) && completion.completion) {
            TaskPool::postToMainThread(
                [done = std::move(completion.completion), value = completion.value] { done(value); });
        }
        bool settled;
        {
            std::lock_guard<std::mutex> lock(mutex);
            running = false;
            settled = workQueue.empty();
        }
        if (settled)
            idle.notify_all();
    }
}

bool TaskWorker::waitUntilIdle(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex);
    return idle.wait_until(lock, deadline, [this] {
        return (workQueue.empty() && !running) || stopping.load(std::memory_order_relaxed);
    });
}

// ---------------------------------------------------------------------------------------------
// Pool

TaskPool* TaskPool::shared() { return gPool.load(std::memory_order_acquire); }

bool TaskPool::init() {
    shutdown();
    TaskPool* pool = new TaskPool;
    {
        MainThreadList& list = mainList();
        std::lock_guard<std::mutex> lock(list.mutex);
        list.open = true;
    }
    gPool.store(pool, std::memory_order_release);
    return true;
}

void TaskPool::shutdown() {
    TaskPool* pool = shared();
    if (!pool)
        return;
    // Workers are joined without the list's mutex held: a finishing worker may be posting.
    for (TaskWorker* worker : pool->workers) {
        if (worker) {
            worker->stop();
            delete worker;
        }
    }
    pool->workers.clear();
    std::vector<MainThreadTask> discarded, discardedCarried, discardedHeld;
    {
        MainThreadList& list = mainList();
        std::lock_guard<std::mutex> lock(list.mutex);
        discarded.swap(list.tasks);
        discardedCarried.swap(list.carried);
        discardedHeld.swap(list.held);
        list.carriedFrom = 0;
        list.open = false;
        list.generation.fetch_add(1, std::memory_order_acq_rel);
        list.mark.fetch_add(1, std::memory_order_acq_rel);
    }
    gPool.store(nullptr, std::memory_order_release);
    delete pool;
    // The discarded callables go here, outside the mutex, in case a capture's destructor posts.
}

void TaskPool::addWorker(TaskWorker* worker) {
    if (worker)
        workers.push_back(worker);
}

TaskWorker* TaskPool::chooseWorker() const {
    TaskWorker* chosen = nullptr;
    size_t fewest = 0;
    for (TaskWorker* worker : workers) {
        if (!worker)
            continue;
        size_t count = worker->pendingCount();
        if (!chosen || count < fewest) {
            chosen = worker;
            fewest = count;
        }
    }
    return chosen;
}

void TaskPool::post(TaskCompletion completion, uint64_t value, TaskWork work) {
    TaskPool* pool = shared();
    if (!pool)
        return;
    TaskWorker* worker = pool->chooseWorker();
    if (!worker)
        return;
    worker->enqueue(std::move(completion), value, std::move(work));
}

uint64_t TaskPool::postToMainThread(MainThreadTask task) {
    if (!task)
        return 0;
    MainThreadList& list = mainList();
    std::lock_guard<std::mutex> lock(list.mutex);
    if (!list.open) {
        VELMO_LOGD("TaskPool: no pool, main-thread task dropped");
        return 0;
    }
    (list.holding && tDrainDepth == 0 ? list.held : list.tasks).push_back(std::move(task));
    return list.mark.fetch_add(1, std::memory_order_acq_rel) + 1;
}

uint64_t TaskPool::mainThreadMark() {
    return mainList().mark.load(std::memory_order_acquire);
}

size_t TaskPool::mainThreadTaskCount() {
    MainThreadList& list = mainList();
    std::lock_guard<std::mutex> lock(list.mutex);
    return list.tasks.size() + (list.carried.size() - list.carriedFrom) + list.held.size();
}

bool TaskPool::waitForWorkers(std::chrono::milliseconds limit) {
    TaskPool* pool = shared();
    if (!pool)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool settled = true;
    for (TaskWorker* worker : pool->workers)
        settled = (!worker || worker->waitUntilIdle(deadline)) && settled;
    return settled;
}

void TaskPool::runMainThreadTasks() {
    MainThreadList& list = mainList();
    platform::Clock& clock = platform::Clock::current();
    const int64_t start = clock.wallMicros();
    const uint64_t generation = list.generation.load(std::memory_order_acquire);
    DrainScope scope(list, clock.stepped());
    for (;;) {
        std::vector<MainThreadTask> batch;
        size_t next = 0;
        {
            std::lock_guard<std::mutex> lock(list.mutex);
            if (!list.carried.empty()) {
                batch.swap(list.carried);
                next = std::exchange(list.carriedFrom, 0);
            } else if (list.tasks.empty()) {
                return;
            } else {
                batch.swap(list.tasks);
            }
        }
        while (next < batch.size()) {
            // Let go of as soon as it ran: what it holds (a message's bytes, a socket's share of
            // its backlog) is freed now, not when the rest of a long batch has run.
            MainThreadTask task = std::move(batch[next++]);
            task();
            task = nullptr;
            // A callable that stopped or rebuilt the pool ends the drain: the rest of the batch
            // belongs to the pool that is gone.
            if (list.generation.load(std::memory_order_acquire) != generation)
                return;
            if (clock.wallMicros() - start >= kDrainLimitMicros) {
                if (next < batch.size()) {
                    std::lock_guard<std::mutex> lock(list.mutex);
                    // A drain called from one of these callables may have left a rest of its
                    // own: posted later than ours, it follows ours.
                    for (size_t i = list.carriedFrom; i < list.carried.size(); ++i)
                        batch.push_back(std::move(list.carried[i]));
                    list.carried.swap(batch);
                    list.carriedFrom = next;
                }
                return;
            }
        }
    }
}

}  // namespace velmo
