/*
 * Checks that MainQueue holds posted tasks from any thread until drain runs them, that drain
 * returns how many it ran, and that tasks posted during a drain wait for the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/MainQueue.h"

using velmo::platform::MainQueue;

namespace {

// MainQueue is reached only through static calls, so leftovers are discarded before and after each
// test.
struct MainQueueTest : ::testing::Test {
    void SetUp() override { MainQueue::discardAll(); }
    void TearDown() override { MainQueue::discardAll(); }
};

TEST_F(MainQueueTest, PostsFromOtherThreadsRunOnDrainInOrder) {
    std::vector<std::pair<int, int>> ran;  // touched only by the draining thread
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &ran] {
            for (int i = 0; i < 250; ++i)
                MainQueue::post([t, i, &ran] { ran.emplace_back(t, i); });
        });
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs before a drain";
    EXPECT_EQ(MainQueue::pending(), 1000u);
    EXPECT_EQ(MainQueue::drain(), 1000u);
    ASSERT_EQ(ran.size(), 1000u);
    // Only each thread's own order is checked; how the four threads' tasks interleave is left
    // open.
    int next[4] = {0, 0, 0, 0};
    for (auto [t, i] : ran)
        EXPECT_EQ(i, next[t]++) << "each thread's tasks keep their order";
    EXPECT_EQ(MainQueue::drain(), 0u);
}

TEST_F(MainQueueTest, TasksPostedDuringADrainWaitForTheNext) {
    std::string trace;
    std::function<void()> again = [&] {
        trace += "a";
        MainQueue::post(again);
    };
    MainQueue::post(again);
    MainQueue::post([&] { trace += "b"; });
    MainQueue::post(nullptr);  // ignored
    // The null post is not counted: drain runs "a" and "b" for 2, then the "a" reposted during it
    // for 1, which posts itself again until discardAll drops it.
    EXPECT_EQ(MainQueue::drain(), 2u);
    EXPECT_EQ(trace, "ab");
    EXPECT_EQ(MainQueue::drain(), 1u);
    EXPECT_EQ(trace, "aba");
    MainQueue::discardAll();
    EXPECT_EQ(MainQueue::drain(), 0u);
}

}  // namespace
