#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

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

// Starts and joins a thread, so that a thread a sanitizer's runtime starts beside the process's
// first one (the thread sanitizer's) exists before a test counts the threads it adds.
void startAThreadOnce() {
    static bool started = [] {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) == 0)
            pthread_join(thread, nullptr);
        return true;
    }();
    (void)started;
}

// The kernel clears a thread's id, which is what pthread_join waits for, a moment before it takes
// the thread out of /proc/self/task; a joined thread may still be listed on a loaded machine.
// True once `id` is gone (a minute's hang guard).
bool goneFromTasks(int id) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (threadIds().count(id)) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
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
    startAThreadOnce();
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
    int fromReserve = 0, ended = 0;
    for (int id : reserved) {
        bool ranHere = gGate.ranOn.count(id) != 0;
        fromReserve += int(ranHere);
        ended += int(!ranHere && goneFromTasks(id));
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

// What a thread started through pthread_create saw: its id and whether SIGUSR2 was blocked.
struct Started {
    int thread = 0;
    bool usr2Blocked = false;
};

void* noteStart(void* into) {
    auto* started = static_cast<Started*>(into);
    started->thread = int(gettid());
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    started->usr2Blocked = sigismember(&mask, SIGUSR2) == 1;
    return into;
}

// A library's pthread_create on a thread holding a ThreadsFromReserve gets a reserved thread when
// the call asks for nothing a thread started with default attributes lacks, and a new thread
// otherwise or outside the scope; either way the thread runs with the caller's signal mask and
// joins with its result.
TEST(ReservedThreads, LibraryThreadStartsInTheScopeAreReservedOnesWhenTheirAttributesAllow) {
    startAThreadOnce();
    enum class Attributes { None, Plain, SmallStack, Detached, ExplicitScheduling };
    struct Case {
        const char* name;
        bool inScope;
        Attributes attributes;
        bool fromReserve;
    };
    const Case cases[] = {
        {"no attributes, in the scope", true, Attributes::None, true},
        {"default attributes, in the scope", true, Attributes::Plain, true},
        {"no attributes, outside it", false, Attributes::None, false},
        {"a stack size of its own", true, Attributes::SmallStack, false},
        {"detached", true, Attributes::Detached, false},
        {"explicit scheduling", true, Attributes::ExplicitScheduling, false},
    };
    sigset_t usr2, before;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &usr2, &before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> earlier = threadIds();
        reserveThreads(1);
        std::set<int> reserved = added(earlier, threadIds());
        ASSERT_EQ(reserved.size(), 1u);
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        if (c.attributes == Attributes::SmallStack)
            pthread_attr_setstacksize(&attributes, 256 * 1024);
        if (c.attributes == Attributes::Detached)
            pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        if (c.attributes == Attributes::ExplicitScheduling)
            pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
        static Started detachedStarted;  // a detached thread may write after the case ends
        Started joinedStarted;
        Started& started = c.attributes == Attributes::Detached ? detachedStarted : joinedStarted;
        pthread_t thread;
        int made = 0;
        {
            std::optional<ThreadsFromReserve> scope;
            if (c.inScope)
                scope.emplace();
            made = pthread_create(&thread, c.attributes == Attributes::None ? nullptr : &attributes, &noteStart,
                                  &started);
        }
        pthread_attr_destroy(&attributes);
        ASSERT_EQ(made, 0);
        EXPECT_EQ(reservedThreadCount(), c.fromReserve ? 0 : 1);
        if (c.attributes == Attributes::Detached) {
            releaseReservedThreads();
            continue;  // not joinable: what it saw is not waited for
        }
        void* result = nullptr;
        ASSERT_EQ(pthread_join(thread, &result), 0);
        EXPECT_EQ(result, &started);
        EXPECT_EQ(reserved.count(started.thread), c.fromReserve ? 1u : 0u);
        EXPECT_TRUE(started.usr2Blocked) << "the caller's signal mask";
        releaseReservedThreads();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace
}  // namespace velmo::platform
