#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MainThreadDrain.h"
#include "platform/foundation/Clock.h"
#include "runtime/context/AsyncTaskSystem.h"
#include "runtime/core/TaskPool.h"

using namespace velmo;

namespace {

// The task system only checks that it has a context; it never touches it.
NativeContext* fakeContext() {
    static int marker;
    return reinterpret_cast<NativeContext*>(&marker);
}

class TaskPoolTest : public ::testing::Test {
protected:
    void TearDown() override {
        TaskPool::shutdown();
        platform::Clock::setCurrent(nullptr);
    }

    template <typename Predicate>
    bool drainUntil(Predicate done) {
        return test::drainMainThreadUntil(done);
    }
};

}  // namespace

TEST_F(TaskPoolTest, TasksGoToTheFewestPendingWorkerFirstOnTies) {
    TaskPool::init();
    TaskPool* pool = TaskPool::shared();
    ASSERT_NE(pool, nullptr);
    // Workers whose threads are not started keep every task queued, so the counts are exact.
    for (int i = 0; i < 4; ++i)
        pool->addWorker(new TaskWorker);
    auto counts = [&] {
        std::vector<size_t> c;
        for (size_t i = 0; i < pool->workerCount(); ++i)
            c.push_back(pool->worker(i)->pendingCount());
        return c;
    };
    for (int i = 0; i < 4; ++i)
        TaskPool::post(nullptr, 0, [] {});
    EXPECT_EQ(counts(), (std::vector<size_t>{1, 1, 1, 1})) << "one each, in list order";
    TaskPool::post(nullptr, 0, [] {});
    EXPECT_EQ(counts(), (std::vector<size_t>{2, 1, 1, 1}));
    TaskPool::post(nullptr, 0, [] {});
    TaskPool::post(nullptr, 0, [] {});
    EXPECT_EQ(counts(), (std::vector<size_t>{2, 2, 2, 1}));
    TaskPool::post(nullptr, 0, [] {});
    EXPECT_EQ(counts(), (std::vector<size_t>{2, 2, 2, 2}));
    pool->worker(2)->drain();
    TaskPool::post(nullptr, 0, [] {});
    EXPECT_EQ(counts(), (std::vector<size_t>{2, 2, 1, 2}));
}

TEST_F(TaskPoolTest, WorkersRunTasksAndCompletionsComeBackOnTheMainThread) {
    AsyncTaskSystem system(fakeContext());
    ASSERT_TRUE(system.init());
    ASSERT_EQ(TaskPool::shared()->workerCount(), size_t(AsyncTaskSystem::kWorkerCount));

    const pthread_t mainThread = pthread_self();
    constexpr int kTasks = 200;
    std::atomic<int> worked{0};
    std::atomic<int> misnamed{0};
    std::vector<uint64_t> completed;
    bool offMainThread = false;
    for (int i = 0; i < kTasks; ++i) {
        TaskPool::post(
            [&](uint64_t value) {
                offMainThread |= !pthread_equal(pthread_self(), mainThread);
                completed.push_back(value);
            },
            uint64_t(i) * 3,
            [&] {
                char name[32] = {};
                pthread_getname_np(pthread_self(), name, sizeof name);
                if (strcmp(name, "VelmoAsyncTask") != 0)
                    ++misnamed;
                ++worked;
            });
    }
    ASSERT_TRUE(drainUntil([&] { return completed.size() == size_t(kTasks); }));
    EXPECT_EQ(worked.load(), kTasks);
    EXPECT_EQ(misnamed.load(), 0);
    EXPECT_FALSE(offMainThread);
    std::sort(completed.begin(), completed.end());
    for (int i = 0; i < kTasks; ++i)
        ASSERT_EQ(completed[i], uint64_t(i) * 3);
}

TEST_F(TaskPoolTest, EmptyCompletionPostsNothing) {
    TaskPool::init();
    ASSERT_TRUE(TaskWorker::create(fakeContext()));
    bool laterCompleted = false;
    std::atomic<bool> firstRan{false};
    TaskPool::post(nullptr, 0, [&] { firstRan = true; });
    // Completions of one worker arrive in the order of their work, so once the second task's
    // completion is listed, anything the first posted would be listed before it.
    TaskPool::post([&](uint64_t) { laterCompleted = true; }, 0, [] {});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (TaskPool::mainThreadTaskCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(firstRan);
    EXPECT_EQ(TaskPool::mainThreadTaskCount(), 1u);
    TaskPool::runMainThreadTasks();
    EXPECT_TRUE(laterCompleted);
}

TEST_F(TaskPoolTest, DrainRunsBatchesWithin16001Microseconds) {
    platform::SteppedClock clock;
    platform::Clock::setCurrent(&clock);
    TaskPool::init();
    // A batch that took this long, then a callable it posted: does that one run in the same drain?
    struct Case {
        int64_t batchMicros;
        bool sameDrain;
    } cases[] = {{0, true}, {10000, true}, {16000, true}, {16001, false}, {40000, false}};
    for (const Case& c : cases) {
        bool followUpRan = false;
        TaskPool::postToMainThread([&] {
            clock.advanceMicros(c.batchMicros);
            TaskPool::postToMainThread([&] { followUpRan = true; });
        });
        TaskPool::runMainThreadTasks();
        EXPECT_EQ(followUpRan, c.sameDrain) << c.batchMicros << " us";
        TaskPool::runMainThreadTasks();  // the next frame
        EXPECT_TRUE(followUpRan);
    }
}

TEST_F(TaskPoolTest, DrainStopsOnceTheLimitHasPassed) {
    platform::SteppedClock clock;
    platform::Clock::setCurrent(&clock);
    TaskPool::init();
    // A callable that reposts itself, 3,000 us each: passes end at 3, 6, ... 15 ms (< 16,001:
    // go on) and 18 ms (stop), so six run in this drain.
    int runs = 0;
    std::function<void()> self = [&] {
        ++runs;
        clock.advanceMicros(3000);
        TaskPool::postToMainThread(self);
    };
    TaskPool::postToMainThread(self);
    TaskPool::runMainThreadTasks();
    EXPECT_EQ(runs, 6);
    EXPECT_EQ(TaskPool::mainThreadTaskCount(), 1u);

    // An empty list returns at once.
    TaskPool::shutdown();
    TaskPool::init();
    runs = 0;
    TaskPool::runMainThreadTasks();
    EXPECT_EQ(runs, 0);
}

TEST_F(TaskPoolTest, AFloodDrainsOverFramesOneCallableAtMostPastTheLimitInTheOrderPosted) {
    platform::SteppedClock clock;
    platform::Clock::setCurrent(&clock);
    TaskPool::init();
    // 1,000 callables of 1 ms each (a socket's backlog) and, after every frame, one more post:
    // each frame's drain runs 17 (16 ms < 16,001 us: go on; 17 ms: stop), what is left waits
    // ahead of the later posts, and the flood is over in 59 frames.
    std::vector<int> order;
    size_t floodRan = 0;
    for (int i = 0; i < 1000; ++i)
        TaskPool::postToMainThread([&order, &floodRan, &clock, i] {
            order.push_back(i);
            ++floodRan;
            clock.advanceMicros(1000);
        });
    int frames = 0;
    std::vector<size_t> ranPerFrame;
    while (floodRan < 1000 && frames < 2000) {
        size_t before = floodRan;
        TaskPool::runMainThreadTasks();
        ++frames;
        ranPerFrame.push_back(floodRan - before);
        TaskPool::postToMainThread([&order, frames] { order.push_back(-frames); });
        clock.advanceMicros(16667);  // the rest of the frame
    }
    EXPECT_EQ(frames, 59);
    EXPECT_EQ(ranPerFrame.front(), 17u);
    EXPECT_EQ(*std::max_element(ranPerFrame.begin(), ranPerFrame.end()), 17u);
    TaskPool::runMainThreadTasks();
    std::vector<int> expected;
    for (int i = 0; i < 1000; ++i)
        expected.push_back(i);
    for (int frame = 1; frame <= frames; ++frame)
        expected.push_back(-frame);
    EXPECT_EQ(order, expected) << "the flood first, then the later posts, each in the order posted";
    EXPECT_EQ(TaskPool::mainThreadTaskCount(), 0u);
}

// A peer that always has the next message by the time the handler of the last one ends, as a
// server flooding a socket does: on a stepped clock each drain runs what was listed when it began
// and what those callables post themselves, and the message that arrived meanwhile waits for the
// next frame. Nothing is lost or reordered.
TEST_F(TaskPoolTest, OnASteppedClockWhatAnotherThreadPostsDuringADrainWaitsForTheNextOne) {
    platform::SteppedClock clock;
    platform::Clock::setCurrent(&clock);
    TaskPool::init();
    constexpr int kMessages = 50;
    std::atomic<int> posted{0};    // messages listed so far
    std::atomic<int> handling{-1};  // the message whose handler runs or ran last
    std::vector<int> order;        // main thread: messages as they ran, -1 for a follow-up
    auto post = [&](int n) {
        TaskPool::postToMainThread([&, n] {
            order.push_back(n);
            TaskPool::postToMainThread([&] { order.push_back(-1); });
            handling = n;
            // The peer's next message is listed before this handler ends (the last has none).
            while (n + 1 < kMessages && posted.load() < n + 2)
                std::this_thread::yield();
        });
        posted = n + 1;
    };
    std::thread peer([&] {
        for (int n = 1; n < kMessages; ++n) {
            while (handling.load() < n - 1)
                std::this_thread::yield();
            post(n);
        }
    });
    post(0);
    std::vector<size_t> ranPerFrame;
    for (int frame = 0; frame < 2 * kMessages && order.size() < size_t(2 * kMessages); ++frame) {
        size_t before = order.size();
        TaskPool::runMainThreadTasks();
        ranPerFrame.push_back(order.size() - before);
    }
    peer.join();
    EXPECT_EQ(ranPerFrame, std::vector<size_t>(kMessages, 2)) << "a message and its own follow-up each frame";
    std::vector<int> expected;
    for (int n = 0; n < kMessages; ++n)
        expected.insert(expected.end(), {n, -1});
    EXPECT_EQ(order, expected);
}

TEST_F(TaskPoolTest, NothingRunsWithoutAPool) {
    bool ran = false;
    TaskPool::post([&](uint64_t) { ran = true; }, 0, [&] { ran = true; });
    TaskPool::postToMainThread([&] { ran = true; });
    TaskPool::runMainThreadTasks();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(TaskWorker::create(fakeContext())) << "no pool";
    TaskPool::init();
    EXPECT_FALSE(TaskWorker::create(nullptr)) << "no context";
    EXPECT_EQ(TaskPool::shared()->workerCount(), 0u);
    TaskPool::post([&](uint64_t) { ran = true; }, 0, [&] { ran = true; });  // no workers
    TaskPool::runMainThreadTasks();
    EXPECT_FALSE(ran);
    TaskPool::postToMainThread(nullptr);
    EXPECT_EQ(TaskPool::mainThreadTaskCount(), 0u);
}

TEST_F(TaskPoolTest, ShutdownDiscardsQueuedTasksAndListedCompletions) {
    TaskPool::init();
    TaskPool* pool = TaskPool::shared();
    pool->addWorker(new TaskWorker);  // not started: its tasks stay queued
    bool ran = false;
    TaskPool::post([&](uint64_t) { ran = true; }, 0, [&] { ran = true; });
    TaskPool::postToMainThread([&] { ran = true; });
    TaskPool::shutdown();
    EXPECT_EQ(TaskPool::shared(), nullptr);
    TaskPool::init();
    TaskPool::runMainThreadTasks();
    EXPECT_FALSE(ran);
}

TEST_F(TaskPoolTest, StoppingThePoolFromACompletionDropsTheRestOfTheBatch) {
    for (bool rebuild : {false, true}) {
        TaskPool::init();
        int after = 0;
        TaskPool::postToMainThread([&] {
            if (rebuild)
                TaskPool::init();
            else
                TaskPool::shutdown();
        });
        TaskPool::postToMainThread([&] { ++after; });
        TaskPool::runMainThreadTasks();
        EXPECT_EQ(after, 0) << (rebuild ? "rebuilt" : "stopped");
        TaskPool::runMainThreadTasks();
        EXPECT_EQ(after, 0);
    }
}

TEST_F(TaskPoolTest, PostsFromOtherThreadsWhileThePoolStopsAndRestarts) {
    // Threads post completions as HTTP and socket callbacks do, while the main thread stops and
    // rebuilds the task system as a reload does. Nothing may crash, and nothing posted for a
    // stopped pool may run afterwards.
    std::atomic<bool> quit{false};
    std::atomic<int> ranAfterStop{0};
    std::atomic<bool> stopped{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 200000 && !quit.load(); ++i) {
                TaskPool::postToMainThread([&] {
                    if (stopped.load())
                        ++ranAfterStop;
                });
            }
        });
    }
    for (int round = 0; round < 40; ++round) {
        auto system = std::make_unique<AsyncTaskSystem>(fakeContext());
        system->init();
        stopped = false;
        for (int i = 0; i < 20; ++i)
            TaskPool::post([](uint64_t) {}, 0, [] {});
        system->update(0.016f);
        stopped = true;
        system.reset();  // shuts the pool down while posters run
        TaskPool::runMainThreadTasks();
    }
    quit = true;
    for (std::thread& t : posters)
        t.join();
    TaskPool::runMainThreadTasks();
    EXPECT_EQ(ranAfterStop.load(), 0);
    EXPECT_EQ(TaskPool::mainThreadTaskCount(), 0u);
}

TEST_F(TaskPoolTest, WorkRunningAtShutdownFinishesWithoutPostingItsCompletion) {
    TaskPool::init();
    ASSERT_TRUE(TaskWorker::create(fakeContext()));
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    bool completed = false;
    TaskPool::post([&](uint64_t) { completed = true; }, 0, [&] {
        started = true;
        while (!release.load())
            std::this_thread::yield();
    });
    while (!started.load())
        std::this_thread::yield();
    std::thread releaser([&] {
        // Lets the running task end only once the stop is under way.
        std::this_thread::yield();
        release = true;
    });
    TaskPool::shutdown();
    releaser.join();
    TaskPool::init();
    TaskPool::runMainThreadTasks();
    EXPECT_FALSE(completed);
}

TEST_F(TaskPoolTest, WaitingForWorkersEndsWithEveryCompletionListed) {
    AsyncTaskSystem system(fakeContext());
    ASSERT_TRUE(system.init());
    std::atomic<bool> release{false};
    std::atomic<int> worked{0};
    // One task holds its worker until released; the others finish at once on every worker.
    TaskPool::post([](uint64_t) {}, 0, [&] {
        while (!release.load())
            std::this_thread::yield();
        ++worked;
    });
    for (int i = 0; i < 8; ++i)
        TaskPool::post([](uint64_t) {}, 0, [&] { ++worked; });
    EXPECT_FALSE(TaskPool::waitForWorkers(std::chrono::milliseconds(20))) << "a task still runs";
    release = true;
    EXPECT_TRUE(TaskPool::waitForWorkers(std::chrono::seconds(20)));
    EXPECT_EQ(worked.load(), 9);
    EXPECT_EQ(TaskPool::mainThreadTaskCount(), 9u) << "each completion is listed when the wait ends";

    // Tasks without a completion, and a worker whose queue was drained, are idle too.
    TaskPool::runMainThreadTasks();
    TaskPool::post(nullptr, 0, [] {});
    TaskPool::shared()->worker(0)->drain();
    EXPECT_TRUE(TaskPool::waitForWorkers(std::chrono::seconds(20)));
    TaskPool::shutdown();
    EXPECT_TRUE(TaskPool::waitForWorkers(std::chrono::milliseconds(0))) << "no pool";
}
