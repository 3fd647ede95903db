// [Timers] Script timers advanced by the tick: delays, order, removal inside callbacks, repeats.

#include "EngineTest.h"
#include "runtime/engine/Timers.h"
#include "runtime/script/ScriptHolder.h"

namespace velmo::test {
namespace {

class TimersTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        start();
        ASSERT_TRUE(host->eval(
            "var fired = [];"
            "function at(name, delay, repeat) {"
            "  return velmo_native.addTimer(function () { fired.push(name); }, delay, !!repeat); }"
            "function take() { var f = fired.join(' '); fired = []; return f; }"));
    }
    // Runs the updates (seconds each) and answers what fired, in order.
    std::string advance(int updates, double seconds) {
        for (int i = 0; i < updates; ++i)
            host->tick(seconds);
        return run("take()");
    }
    Timers& timers() { return *host->timerList; }
};

TEST_F(TimersTest, DelaysThatFireAtTheNextUpdate) {
    // Zero, negative, above 2^31 - 1 (wraps negative), below one frame, one frame exactly.
    ASSERT_TRUE(host->eval("at('zero', 0); at('negative', -5); at('huge', 2147483653);"
                           "at('small', 3); at('frame', 16); at('later', 17);"));
    EXPECT_EQ(advance(1, 1.0 / 60), "zero negative huge small frame");
    EXPECT_EQ(advance(1, 1.0 / 60), "later");
    EXPECT_EQ(advance(3, 1.0 / 60), "");
}

TEST_F(TimersTest, EqualDeadlinesFireInTheOrderAdded) {
    ASSERT_TRUE(host->eval("at('c', 30); at('a', 20); at('b', 30); at('d', 20);"));
    EXPECT_EQ(advance(1, 0.020), "a d");
    EXPECT_EQ(advance(1, 0.020), "c b");
}

TEST_F(TimersTest, TheStepIsWholeMillisecondsTruncated) {
    // dt 0.0155 s is a step of 15 ms: a 15 ms timer is due, a 16 ms one is not.
    ASSERT_TRUE(host->eval("at('15', 15); at('16', 16);"));
    EXPECT_EQ(advance(1, 0.0155), "15");
    EXPECT_EQ(advance(1, 0.0155), "16");
    // A repeating 16 ms timer with 20 ms updates fires once per update: the overshoot is dropped.
    ASSERT_TRUE(host->eval("at('tick', 16, true);"));
    EXPECT_EQ(advance(3, 0.020), "tick tick tick");
    // An update of 0 s moves no timer on, but one with no time left fires.
    ASSERT_TRUE(host->eval("at('now', 0);"));
    EXPECT_EQ(advance(1, 0.0), "now");
}

// What a step leaves of a millisecond is carried on: frames of 1/60 s count 16, 17, 17 ms, so
// a 99 ms timer fires on the 6th frame (100 ms) and a 1001 ms one on the 61st; whole
// milliseconds alone counted 16 of each frame's 16.7 and fired them on the 7th and the 63rd.
TEST_F(TimersTest, TheFractionsOfAMillisecondAddUp) {
    ASSERT_TRUE(host->eval("at('second', 1001); at('tenth', 99);"));
    EXPECT_EQ(advance(5, 1.0 / 60), "");
    EXPECT_EQ(advance(1, 1.0 / 60), "tenth");
    EXPECT_EQ(advance(54, 1.0 / 60), "");
    EXPECT_EQ(advance(1, 1.0 / 60), "second");
}

TEST_F(TimersTest, ATimerAddedDuringAnUpdateWaitsForTheNext) {
    ASSERT_TRUE(host->eval("velmo_native.addTimer(function () { fired.push('outer'); at('inner', 0); }, 0, false);"));
    EXPECT_EQ(advance(1, 1.0 / 60), "outer");
    EXPECT_EQ(timers().pendingCount(), 1u);
    EXPECT_EQ(advance(1, 1.0 / 60), "inner");
}

TEST_F(TimersTest, RemovingInsideCallbacks) {
    // A one-shot removed by an earlier timer of the same update does not fire.
    ASSERT_TRUE(host->eval("var victim;"
                           "velmo_native.addTimer(function () { fired.push('killer'); velmo_native.removeTimer(victim); }, 10, false);"
                           "victim = at('victim', 10);"));
    EXPECT_EQ(advance(1, 0.010), "killer");
    // A repeating timer that removes itself never fires again; its record is freed later.
    ASSERT_TRUE(host->eval("var self = velmo_native.addTimer(function () {"
                           "  fired.push('self'); velmo_native.removeTimer(self); }, 10, true);"));
    EXPECT_EQ(advance(1, 0.010), "self");
    EXPECT_EQ(advance(3, 0.010), "");
    EXPECT_EQ(timers().activeCount(), 0u);
    // Removing twice, or an id never given, is harmless.
    ASSERT_TRUE(host->eval("velmo_native.removeTimer(self); velmo_native.removeTimer(12345); velmo_native.removeTimer(-1);"));
}

TEST_F(TimersTest, RemoveAnswersWhetherARecordWasFound) {
    ASSERT_TRUE(host->eval("at('a', 10); at('b', 10);"));  // ids 1 and 2
    host->tick(0.005);                                      // both active now
    ASSERT_TRUE(host->eval("at('c', 10);"));                // id 3, pending
    EXPECT_TRUE(timers().remove(3)) << "found in pending";
    EXPECT_TRUE(timers().remove(1)) << "found in active";
    EXPECT_TRUE(timers().remove(1)) << "still listed until compaction";
    EXPECT_FALSE(timers().remove(99));
    EXPECT_EQ(advance(1, 0.005), "b");
    EXPECT_FALSE(timers().remove(1)) << "compacted away";
}

TEST_F(TimersTest, IdsStartAtOneAndNonFunctionsUseNone) {
    EXPECT_EQ(run("[velmo_native.addTimer('code', 0, false), velmo_native.addTimer({}, 0, false),"
                  " velmo_native.addTimer(), at('x', 0), at('y', 0)].join()"),
              "0,0,0,1,2");
}

TEST_F(TimersTest, AThrowingCallbackCountsAsFired) {
    ASSERT_TRUE(host->eval("velmo_native.addTimer(function () { fired.push('once'); throw new Error('t1'); }, 0, false);"
                           "velmo_native.addTimer(function () { fired.push('again'); throw new Error('t2'); }, 0, true);"));
    EXPECT_EQ(advance(1, 0.016), "once again");
    EXPECT_EQ(advance(1, 0.016), "again");
    EXPECT_EQ(host->shellCount("@onJSError"), 3u);
}

TEST_F(TimersTest, ClearDropsEveryCallback) {
    size_t holders = ScriptHolder::count();
    ASSERT_TRUE(host->eval("at('a', 100); at('b', 100, true);"));
    host->tick(0.016);
    ASSERT_TRUE(host->eval("at('c', 100);"));
    EXPECT_EQ(ScriptHolder::count(), holders + 3);
    timers().clear();
    EXPECT_EQ(ScriptHolder::count(), holders);
    EXPECT_EQ(timers().activeCount() + timers().pendingCount(), 0u);
    EXPECT_EQ(advance(10, 0.1), "");
}

}  // namespace
}  // namespace velmo::test
