#pragma once
// Work that a start can do early on a worker because nothing needs it yet (loading a driver, a
// library's one-time set-up), and that its first user waits for. Started once; waited for by the
// first user, or by `awaitAll` when the program ends before any user came.

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmo::platform {

class BackgroundPreparation {
public:
    BackgroundPreparation() = default;
    ~BackgroundPreparation() { await(); }
    BackgroundPreparation(const BackgroundPreparation&) = delete;
    BackgroundPreparation& operator=(const BackgroundPreparation&) = delete;

    // The first call runs `onCaller` (what the work needs set first, such as the environment it
    // reads) on the calling thread, then `work` on a worker; later calls do nothing.
    void start(const std::function<void()>& onCaller, std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex);
        if (started)
            return;
        started = true;
        if (onCaller)
            onCaller();
        worker = std::thread([this, work = std::move(work)] {
            work();
            finished = true;
        });
        std::lock_guard<std::mutex> listed(startedListMutex());
        startedList().push_back(this);
    }
    // Returns once the work has finished (at once when it was never started). Any thread.
    void await() {
        std::lock_guard<std::mutex> lock(mutex);
        if (worker.joinable()) {
            if (!finished)
                ++waitedEarly;
            worker.join();
        }
    }

    // How many waits found the work started and not yet done: a user that came before the work
    // was ready, and so waited for it.
    int earlyWaits() const { return waitedEarly; }

    // Waits for every preparation started so far. The program calls it before it returns from
    // main: a worker still inside a library (the GL driver's compiler set-up, say) when exit runs
    // that library's destructors hangs or aborts the process, and the destructor's own wait comes
    // too late for that.
    static void awaitAll() {
        std::vector<BackgroundPreparation*> started;
        {
            std::lock_guard<std::mutex> listed(startedListMutex());
            started = startedList();
        }
        for (BackgroundPreparation* preparation : started)
            preparation->await();
    }

private:
    static std::mutex& startedListMutex() {
        static std::mutex listMutex;
        return listMutex;
    }
    // Preparations live as function statics, so the list's pointers stay good until exit.
    static std::vector<BackgroundPreparation*>& startedList() {
        static std::vector<BackgroundPreparation*> list;
        return list;
    }

    std::mutex mutex;
    std::thread worker;
    bool started = false;
    std::atomic<bool> finished{false};
    std::atomic<int> waitedEarly{0};
};

}  // namespace velmo::platform
