/*
 * Checks frame timing: timeval addition and subtraction with carry, FpsCounter recomputing the
 * rate once a second and reporting only changes, and Performance and FpsCounter::updateNow reading
 * an injected clock. ClockScope installs a SteppedClock as the current clock for its lifetime and
 * clears it when destroyed, so time moves only when a test advances it.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "runtime/core/FpsCounter.h"
#include "runtime/core/Performance.h"

using namespace velmo;

namespace {

struct ClockScope {
    platform::SteppedClock clock;
    ClockScope() { platform::Clock::setCurrent(&clock); }
    ~ClockScope() { platform::Clock::setCurrent(nullptr); }
};

}  // namespace

TEST(FrameTiming, TimevalArithmeticNormalises) {
    struct Case {
        timeval a, b;
        bool add;
        timeval expected;
    } cases[] = {
        {{3, 200000}, {1, 500000}, false, {1, 700000}},
        {{0, 600000}, {0, 700000}, true, {1, 300000}},
        {{5, 0}, {0, 999999}, false, {4, 1}},
        {{0, 999999}, {0, 1}, true, {1, 0}},
        // Negative results carry the sign on the seconds, or on the microseconds below 1 s.
        {{1, 0}, {1, 300000}, false, {0, -300000}},
        {{1, 0}, {2, 500000}, false, {-1, 500000}},
    };
    // For example {3, 200000} minus {1, 500000} borrows a second: 2 s and -300000 µs become 1 s
    // and 700000 µs.
    for (const Case& c : cases) {
        timeval r = c.add ? timevalAdd(c.a, c.b) : timevalSubtract(c.a, c.b);
        EXPECT_EQ(r.tv_sec, c.expected.tv_sec) << c.a.tv_sec << "." << c.a.tv_usec;
        EXPECT_EQ(r.tv_usec, c.expected.tv_usec) << c.a.tv_sec << "." << c.a.tv_usec;
    }
    EXPECT_DOUBLE_EQ(timevalToSeconds({2, 250000}), 2.25);
}

TEST(FrameTiming, FpsRecomputedOnceASecondAndReportsRoundedChanges) {
    FpsCounter counter;
    int64_t now = 10000000;
    // Splits a microsecond count into whole seconds and the remainder, so 10016667 becomes {10,
    // 16667}.
    auto at = [](int64_t micros) { return timeval{time_t(micros / 1000000), suseconds_t(micros % 1000000)}; };
    EXPECT_FALSE(counter.update(at(now)));  // only starts the clock
    int firstTrue = -1;
    // 59 steps of 16667 µs make 983353 µs and 60 make 1000020 µs, so only the 60th update passes
    // one second from the start.
    for (int i = 1; i <= 60; ++i) {
        now += 16667;
        if (counter.update(at(now)) && firstTrue < 0)
            firstTrue = i;
    }
    EXPECT_EQ(firstTrue, 60) << "the rate appears at the update that completes one second";
    EXPECT_EQ(counter.getRoundedFps(), 60);
    EXPECT_EQ(counter.getLastDelta().tv_usec, 16667);
    // Another second at the same rate: no change to report.
    bool changed = false;
    for (int i = 0; i < 60; ++i) {
        now += 16667;
        changed |= counter.update(at(now));
    }
    EXPECT_FALSE(changed);
    // Half the rate is reported once that second completes.
    for (int i = 0; i < 30; ++i) {
        // 30 steps of 33334 µs make 1000020 µs, so the second completes on the last step and the
        // rate of 30 is reported then.
        now += 33334;
        changed |= counter.update(at(now));
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(counter.getRoundedFps(), 30);
    // A reset forgets the paused time: the next update starts the clock again.
    counter.reset();
    now += 5000000;
    EXPECT_FALSE(counter.update(at(now)));
    EXPECT_EQ(counter.getFrames(), 0);
    EXPECT_EQ(counter.getRoundedFps(), 0);
}

TEST(FrameTiming, UpdateNowAndPerformanceReadTheInjectedClock) {
    ClockScope scope;
    Performance clock;
    // Before start() the time reads 0; after it, 1500 µs reads back as 1.5, so now() counts
    // milliseconds since start().
    EXPECT_EQ(clock.now(), 0.0);
    clock.start();
    scope.clock.advanceMicros(1500);
    EXPECT_DOUBLE_EQ(clock.now(), 1.5);

    FpsCounter counter;
    counter.updateNow();
    scope.clock.advanceMicros(20000);
    // Two updates 20000 µs apart leave exactly that step as the last delta, since the clock moves
    // only when advanced.
    counter.updateNow();
    EXPECT_EQ(counter.getLastDelta().tv_sec, 0);
    EXPECT_EQ(counter.getLastDelta().tv_usec, 20000);
}
