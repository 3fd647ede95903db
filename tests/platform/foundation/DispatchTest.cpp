#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DispatchTimerSource.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/RunLoopTimer.h"

using namespace velmo::platform;

namespace {

constexpr int64_t kUs = 1000;
constexpr int64_t kMs = 1000000;
constexpr int64_t kSecond = kNanosPerSecond;

// Every test runs on a stepped clock at 1,000 s, with no timer or task left from another test.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setCurrent(&clock); }
    void TearDown() override {
        Dispatch::waitForGlobalQueue();
        Dispatch::discardAll();
        MainQueue::discardAll();
        Clock::setCurrent(nullptr);
    }
    // Moves the clock on by `nanos` (whole microseconds, the stepped clock's unit) and drains, as
    // one host loop iteration does.
    void step(int64_t nanos) {
        ASSERT_EQ(nanos % kUs, 0);
        clock.advanceMicros(nanos / kUs);
        MainQueue::drain();
    }
    int64_t elapsedMs() const { return (Dispatch::now() - origin) / kMs; }

    SteppedClock clock{1000 * 1000000};
    const int64_t origin = 1000 * kSecond;
};

// A record of when something ran, safe to fill from the global queue's thread.
struct Firings {
    void add(int64_t ms) {
        std::lock_guard<std::mutex> lock(mutex);
        times.push_back(ms);
    }
    std::vector<int64_t> get() {
        std::lock_guard<std::mutex> lock(mutex);
        return times;
    }
    std::mutex mutex;
    std::vector<int64_t> times;
};

TEST_F(DispatchTest, ATimerSourceFiresOnItsIntervalToTheMillisecond) {
    for (DispatchQueue queue : {DispatchQueue::Main, DispatchQueue::Global}) {
        SCOPED_TRACE(queue == DispatchQueue::Main ? "main queue" : "global queue");
        clock.setMicros(1000 * 1000000);
        std::atomic<int> count{0};
        std::vector<int64_t> firedAtMs;
        auto source = DispatchTimerSource::make(queue);
        source->setTimer(Dispatch::now() + 120 * kSecond, 120 * kSecond, 0);
        source->setEventHandler([&] { ++count; });
        source->resume();
        // 360 stepped seconds, a millisecond at a time: never at 119.999, always at 120. (The
        // global queue's work is waited for around each due time; a firing elsewhere would show
        // up late and break the list.)
        for (int64_t ms = 1; ms <= 360000; ++ms) {
            step(kMs);
            if (queue == DispatchQueue::Global && (ms % 120000 == 119999 || ms % 120000 == 0))
                Dispatch::waitForGlobalQueue();
            if (size_t(count) != firedAtMs.size())
                firedAtMs.push_back(elapsedMs());
        }
        EXPECT_EQ(firedAtMs, (std::vector<int64_t>{120000, 240000, 360000}));
        source->cancel();
    }
}

TEST_F(DispatchTest, MissedFiringsAreNotMadeUp) {
    int fired = 0;
    auto source = DispatchTimerSource::make(DispatchQueue::Main);
    source->setTimer(Dispatch::now(), 2 * kSecond, 0);
    source->setEventHandler([&] { ++fired; });
    source->resume();
    MainQueue::drain();
    EXPECT_EQ(fired, 1) << "a start of now fires at the next drain";
    step(1001 * kSecond);  // the clock jumps past 500 firings
    EXPECT_EQ(fired, 2) << "one firing for all that were missed";
    step(kSecond - kUs);
    EXPECT_EQ(fired, 2);
    step(kUs);
    EXPECT_EQ(fired, 3) << "and the next on the interval's grid from the start (1002 s)";
    source->cancel();
}

TEST_F(DispatchTest, CancelledSuspendedAndDroppedSources) {
    int fired = 0;
    auto once = DispatchTimerSource::make(DispatchQueue::Main);
    once->setTimer(Dispatch::now() + kSecond, DispatchTimerSource::kForever, 0);
    once->setEventHandler([&] { ++fired; });
    step(2 * kSecond);
    EXPECT_EQ(fired, 0) << "made suspended: nothing before resume";
    once->resume();
    MainQueue::drain();
    EXPECT_EQ(fired, 1) << "a due that passed before resume fires at once";
    step(10 * kSecond);
    EXPECT_EQ(fired, 1) << "an interval of forever fires once";

    int ticks = 0;
    auto repeating = DispatchTimerSource::make(DispatchQueue::Main);
    repeating->setTimer(Dispatch::now() + kSecond, kSecond, 0);
    repeating->setEventHandler([&] { ++ticks; });
    repeating->resume();
    step(kSecond);
    repeating->suspend();
    step(5 * kSecond);
    EXPECT_EQ(ticks, 1) << "nothing while suspended";
    repeating->resume();
    MainQueue::drain();
    EXPECT_EQ(ticks, 2) << "the firing missed while suspended, once";
    repeating->cancel();
    repeating->resume();
    step(5 * kSecond);
    EXPECT_EQ(ticks, 2) << "cancelled for good";
    EXPECT_TRUE(repeating->isCancelled());

    // A resumed source lives on without its maker's pointer, until it cancels itself.
    int selfTicks = 0;
    {
        auto source = DispatchTimerSource::make(DispatchQueue::Main);
        std::weak_ptr<DispatchTimerSource> weak = source;
        source->setTimer(Dispatch::now() + kSecond, kSecond, 0);
        source->setEventHandler([&selfTicks, weak] {
            if (++selfTicks == 3)
                weak.lock()->cancel();
        });
        source->resume();
    }
    for (int i = 0; i < 10; ++i)
        step(kSecond);
    EXPECT_EQ(selfTicks, 3);
    EXPECT_EQ(Dispatch::nextDueTime(), -1) << "no timer is left waiting";
}

TEST_F(DispatchTest, AfterRunsWorkOnItsQueueOnceTheDelayHasPassed) {
    std::vector<std::string> order;
    Firings global;
    Dispatch::after(2 * kSecond, DispatchQueue::Main, [&] { order.push_back("b"); });
    Dispatch::after(1 * kSecond, DispatchQueue::Main, [&] { order.push_back("a"); });
    Dispatch::after(2 * kSecond, DispatchQueue::Main, [&] { order.push_back("c"); });
    Dispatch::after(2 * kSecond, DispatchQueue::Global, [&] { global.add(elapsedMs()); });
    Dispatch::after(0, DispatchQueue::Main, [&] { order.push_back("now"); });
    EXPECT_EQ(Dispatch::nextDueTime(), origin);
    MainQueue::drain();
    EXPECT_EQ(order, std::vector<std::string>{"now"});
    step(kSecond);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "a"}));
    step(kSecond - kUs);
    EXPECT_EQ(order.size(), 2u);
    step(kUs);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "a", "b", "c"})) << "due order, then scheduling order";
    Dispatch::waitForGlobalQueue();
    EXPECT_EQ(global.get(), std::vector<int64_t>{2000});
}

// Run under -DVELMO_SANITIZE=thread: global work hands results to the main queue, and sources are
// cancelled from other threads while they fire.
TEST_F(DispatchTest, GlobalWorkAndCancellingFromOtherThreads) {
    std::atomic<int> globalRuns{0};
    int mainRuns = 0;
    auto source = DispatchTimerSource::make(DispatchQueue::Global);
    source->setTimer(Dispatch::now(), 10 * kMs, 0);
    source->setEventHandler([&] {
        ++globalRuns;
        Dispatch::async(DispatchQueue::Main, [&] { ++mainRuns; });  // the online report's hop
    });
    source->resume();
    for (int i = 0; i < 200; ++i) {
        if (i == 100)
            std::thread([source] { source->cancel(); }).join();  // while the worker may be running it
        step(10 * kMs);
        // A handler still queued when the cancel lands does not run, so the worker is let catch up
        // until the last few firings: a slow worker must not turn the count into a race.
        if (i < 97)
            Dispatch::waitForGlobalQueue();
    }
    Dispatch::waitForGlobalQueue();
    MainQueue::drain();
    int runs = globalRuns;
    EXPECT_GE(runs, 97);
    EXPECT_LE(runs, 101) << "nothing runs after the cancel has been seen";
    EXPECT_EQ(mainRuns, runs);
    for (int i = 0; i < 10; ++i)
        step(10 * kMs);
    Dispatch::waitForGlobalQueue();
    EXPECT_EQ(globalRuns.load(), runs);
}

TEST_F(DispatchTest, RunLoopTimersRepeatPauseResumeAndInvalidate) {
    std::vector<int64_t> fired;
    auto timer = RunLoopTimer::scheduledTimer(0.2, true, [&](RunLoopTimer&) { fired.push_back(elapsedMs()); });
    for (int i = 0; i < 50; ++i)
        step(10 * kMs);
    EXPECT_EQ(fired, (std::vector<int64_t>{200, 400}));
    EXPECT_EQ(timer->timeInterval(), 0.2);

    // pause, then resumeWithTimeInterval: of 0.03: the timer restarts 0.03 s later.
    timer->setFireDate(RunLoopTimer::kDistantFuture);
    for (int i = 0; i < 100; ++i)
        step(10 * kMs);
    EXPECT_EQ(fired.size(), 2u);
    timer->setFireDateAfter(0.03);
    step(29 * kMs);
    EXPECT_EQ(fired.size(), 2u);
    step(1 * kMs);
    EXPECT_EQ(fired.back(), 1530);
    step(200 * kMs);
    EXPECT_EQ(fired.back(), 1730) << "then every interval from there";

    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    timer->setFireDateAfter(0);  // left alone once invalid
    step(kSecond);
    EXPECT_EQ(fired.size(), 4u);

    int once = 0;
    auto oneShot = RunLoopTimer::scheduledTimer(0.5, false, [&](RunLoopTimer&) { ++once; });
    step(kSecond);
    step(kSecond);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(oneShot->isValid()) << "a one-shot timer invalidates itself";

    int selfStopping = 0;
    RunLoopTimer::scheduledTimer(0.1, true, [&](RunLoopTimer& t) {
        if (++selfStopping == 2)
            t.invalidate();
    });
    for (int i = 0; i < 10; ++i)
        step(100 * kMs);
    EXPECT_EQ(selfStopping, 2) << "invalidated from its own block";
}

}  // namespace
