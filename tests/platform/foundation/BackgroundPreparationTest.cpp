#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/foundation/BackgroundPreparation.h"

namespace velmo::platform {
namespace {

// The end of a run that never used its preparations waits for every one still working, so none
// is left inside a library whose destructors exit is about to run.
TEST(BackgroundPreparation, AwaitAllWaitsForEveryStartedWorkAndStartsEachOnce) {
    static BackgroundPreparation first;
    static BackgroundPreparation second;
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    std::atomic<int> finished{0};
    std::atomic<int> callerRuns{0};
    auto blocked = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [&] { return go; });
        ++finished;
    };
    first.start([&] { ++callerRuns; }, blocked);
    first.start([&] { ++callerRuns; }, [&] { finished += 100; });
    second.start({}, blocked);
    EXPECT_EQ(callerRuns, 1);
    {
        std::lock_guard<std::mutex> lock(mutex);
        go = true;
    }
    released.notify_all();
    BackgroundPreparation::awaitAll();
    EXPECT_EQ(finished, 2) << "both works done, the second start of the first ignored";
    BackgroundPreparation::awaitAll();  // again, once joined: returns at once
}

}  // namespace
}  // namespace velmo::platform
