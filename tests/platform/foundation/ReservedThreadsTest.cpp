#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/foundation/ReservedThreads.h"

namespace velmo::platform {
namespace {

// The process's threads now (/proc/self/task).
std::set<int> threadIds() {
    std::set<int> ids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] != '.')
                ids.insert(atoi(entry->d_name));
        }
        closedir(tasks);
    }
    return ids;
}

// The threads in `after` that `before` lacks.
std::set<int> added(const std::set<int>& before, const std::set<int>& after) {
    std::set<int> out;
    for (int id : after) {
        if (!before.count(id))
            out.insert(id);
    }
    return out;
}

// A routine that holds its thread until released and returns its argument plus one.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::set<int> ranOn;  // the threads the routines ran on
};
Gate gGate;

void* heldRoutine(void* argument) {
    std::unique_lock<std::mutex> lock(gGate.mutex);
    gGate.ranOn.insert(int(gettid()));
    gGate.changed.notify_all();
    gGate.changed.wait(lock, [] { return gGate.open; });
    return static_cast<char*>(argument) + 1;
}

// Threads handed out from the reserve are threads it started before (no thread is started for
// them); past the reserve a new one starts; each runs its routine with its argument and is
// joined with its result; the reserve's leftovers end when released.
TEST(ReservedThreads, HandedThreadsAreTheReservedOnesThenNewOnesAndLeftoversEnd) {
    std::set<int> before = threadIds();
    reserveThreads(3);
    EXPECT_EQ(reservedThreadCount(), 3);
    std::set<int> reserved = added(before, threadIds());
    ASSERT_EQ(reserved.size(), 3u);
    char values[3] = {};
    pthread_t threads[3];
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(startThread(&threads[i], &heldRoutine, &values[i]), 0);
    EXPECT_EQ(reservedThreadCount(), 1);
    releaseReservedThreads();  // the third reserved one was never taken
    EXPECT_EQ(reservedThreadCount(), 0);
    ASSERT_EQ(startThread(&threads[2], &heldRoutine, &values[2]), 0);  // a new one
    {
        std::unique_lock<std::mutex> lock(gGate.mutex);
        gGate.changed.wait(lock, [] { return gGate.ranOn.size() == 3; });
    }
    std::set<int> now = threadIds();
    int fromReserve = 0, ended = 0;
    for (int id : reserved) {
        fromReserve += int(gGate.ranOn.count(id));
        ended += int(!now.count(id));
    }
    EXPECT_EQ(fromReserve, 2) << "the first two ran on reserved threads, the third on a new one";
    EXPECT_EQ(ended, 1) << "the reserved thread nobody took has ended";
    {
        std::lock_guard<std::mutex> lock(gGate.mutex);
        gGate.open = true;
    }
    gGate.changed.notify_all();
    for (int i = 0; i < 3; ++i) {
        void* result = nullptr;
        ASSERT_EQ(pthread_join(threads[i], &result), 0);
        EXPECT_EQ(result, &values[i] + 1);
    }
}

}  // namespace
}  // namespace velmo::platform
