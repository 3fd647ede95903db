#pragma once
// Work that a start can do early on a worker because nothing needs it yet (loading a driver, a
// library's one-time set-up), and that its first user waits for. Started once; waited for by the
// first user, or at exit when there is none.

#include <functional>
#include <mutex>
#include <thread>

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
        worker = std::thread(std::move(work));
    }
    // Returns once the work has finished (at once when it was never started). Any thread.
    void await() {
        std::lock_guard<std::mutex> lock(mutex);
        if (worker.joinable())
            worker.join();
    }

private:
    std::mutex mutex;
    std::thread worker;
    bool started = false;
};

}  // namespace velmo::platform
