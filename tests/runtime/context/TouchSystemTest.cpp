// Touch input: script ids, points, taps, the move budget and coalescing.

#include <gtest/gtest.h>

#include "RecordingSystems.h"
#include "platform/foundation/Clock.h"
#include "runtime/context/NativeContext.h"
#include "runtime/context/TouchSystem.h"
#include "runtime/core/Options.h"
#include "runtime/core/ScreenMetrics.h"

namespace velmo::test {
namespace {

// Each test starts from an initialised context over the recording fakes. The view size is set
// after init, and the log is cleared so only the test's own touch traffic remains.
class TouchSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Clock::setCurrent(&clock);
        Options::shared().clear();
        installRecordingSystems(log, options);
        context = std::make_unique<NativeContext>();
        context->init();
        ScreenMetrics::setViewSize(2, 100, 100);  // 2 pixels per point
        touch = context->getTouchSystem();
        log.clear();
    }
    void TearDown() override {
        context->stop(true);
        context.reset();
        uninstallRecordingSystems();
        platform::Clock::setCurrent(nullptr);
    }
    // One platform callback; positions in pixels.
    struct T {
        uint64_t id;
        float x, y;
        double time;
    };
    // Builds a TouchList of exactly the given touches, in order, and calls the chosen TouchSystem
    // method on it, as one platform callback would.
    void call(void (TouchSystem::*op)(TouchList&), std::initializer_list<T> touches) {
        TouchList list(touches.size());
        size_t i = 0;
        for (const T& t : touches)
            list.set(i++, t.id, t.x, t.y, t.time);
        (touch->*op)(list);
    }
    std::vector<std::string> events() const { return log.only({"touch"}); }

    platform::SteppedClock clock;
    SystemLog log;
    RecordingOptions options;
    std::unique_ptr<NativeContext> context;
    TouchSystem* touch = nullptr;
};

// Each finger gets the lowest free id, 0 and then 1, and pixels are halved into points, so 60,80
// becomes 30,40. Ending one of two fingers sends only an end (type 1), with no tap.
TEST_F(TouchSystemTest, TwoBeginsGetIdsZeroAndOneAndNoTap) {
    call(&TouchSystem::touchesBegan, {{1001, 20, 40, 0.0}, {1002, 60, 80, 0.0}});
    EXPECT_FALSE(touch->isSingleTouch());
    call(&TouchSystem::touchesEnded, {{1001, 20, 40, 0.1}});
    EXPECT_EQ(events(), (std::vector<std::string>{"touch 0 0@10,20", "touch 0 1@30,40",
                                                  "touch 1 0@10,20"}));
}

// From 20 px, an end at 40 px is 10 points away and gives no tap, while 38 px (9 points) taps. At
// 0.3 s the touch taps and at 0.5 s it does not. A tap adds a third event, of type 4, after the
// begin and the end.
TEST_F(TouchSystemTest, ShortSmallSingleTouchEndsWithATap) {
    struct Case {
        const char* what;
        double endTime;
        float endX;
        bool tap;
    };
    const Case cases[] = {
        {"quick and still", 0.3, 20, true},
        {"held half a second", 0.5, 20, false},
        {"moved 10 points", 0.3, 40, false},
        {"moved 9 points", 0.3, 38, true},
    };
    // Each case begins and ends touch 7, so its id is free again for the next case and the log is
    // cleared per case.
    for (const Case& k : cases) {
        log.clear();
        call(&TouchSystem::touchesBegan, {{7, 20, 20, 0.0}});
        call(&TouchSystem::touchesEnded, {{7, k.endX, 20, k.endTime}});
        EXPECT_EQ(events().size(), k.tap ? 3u : 2u) << k.what;
        if (k.tap) {
            EXPECT_EQ(events().back().rfind("touch 4 0@", 0), 0u) << k.what;
        }
    }
}

// Ending touches 1 and 2 frees ids 0 and 1. The new touch gets 0, the lowest, while touch 3 keeps
// id 2, which leaves two active.
TEST_F(TouchSystemTest, IdsAreReusedLowestFirst) {
    call(&TouchSystem::touchesBegan, {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}});
    call(&TouchSystem::touchesEnded, {{1, 0, 0, 1}, {2, 0, 0, 1}});
    log.clear();
    call(&TouchSystem::touchesBegan, {{9, 0, 0, 2}});
    EXPECT_EQ(events(), (std::vector<std::string>{"touch 0 0@0,0"}));
    EXPECT_EQ(touch->getActiveCount(), 2u);
}

TEST_F(TouchSystemTest, TinyMovesSendNothingAndUnknownTouchesAreHandled) {
    call(&TouchSystem::touchesBegan, {{5, 20, 20, 0}});
    log.clear();
    call(&TouchSystem::touchesMoved, {{5, 20.01f, 20.01f, 0.1}});  // 0.005 points
    EXPECT_TRUE(events().empty());
    // Moving 2 px is 1 point, enough to be sent, and goes out as type 2 at 11,10.
    call(&TouchSystem::touchesMoved, {{5, 22, 20, 0.1}});
    EXPECT_EQ(events(), (std::vector<std::string>{"touch 2 0@11,10"}));
    log.clear();
    call(&TouchSystem::touchesEnded, {{77, 1, 1, 0.2}});      // never began: ignored
    call(&TouchSystem::touchesCancelled, {{78, 1, 1, 0.2}});  // never began: ignored
    EXPECT_TRUE(events().empty());
    // Touch 79 gets id 1 because touch 5 still holds 0.
    call(&TouchSystem::touchesMoved, {{79, 4, 6, 0.2}});  // never began: begins now
    EXPECT_EQ(events(), (std::vector<std::string>{"touch 0 1@2,3"}));
}

// Moves are sent at once until the frame's dispatches have used their 10 ms; after that, each
// finger's latest position is held. The tick sends all held fingers in one move event before
// onTick. onTick's 18 matches the clock after three 6 ms move dispatches, the last being the
// flushed one.
TEST_F(TouchSystemTest, MovesOverTheFrameBudgetAreCoalescedIntoTheNextTick) {
    // Each move dispatch takes the scripts 6 ms.
    options.onTouch = [&](int type) {
        if (type == kTouchMove)
            clock.advanceMicros(6000);
    };
    // Touch 1 starts at 0,0 and touch 2 at 100,100 px; their held positions, 40,0 and 110,100,
    // become 20,0 and 55,50 points.
    call(&TouchSystem::touchesBegan, {{1, 0, 0, 0}, {2, 100, 100, 0}});
    log.clear();
    call(&TouchSystem::touchesMoved, {{1, 10, 0, 0.01}});  // 6 ms of 10
    call(&TouchSystem::touchesMoved, {{1, 20, 0, 0.02}});  // 12 ms: budget spent
    call(&TouchSystem::touchesMoved, {{1, 30, 0, 0.03}, {2, 110, 100, 0.03}});  // held
    call(&TouchSystem::touchesMoved, {{1, 40, 0, 0.04}});  // held, latest wins
    EXPECT_TRUE(touch->areMovesHeld());
    EXPECT_EQ(events(), (std::vector<std::string>{"touch 2 0@5,0", "touch 2 0@10,0"}));
    log.clear();
    context->tick(0.016f);
    // One move event with both fingers' latest positions, before "onTick".
    EXPECT_EQ(log.only({"touch", "call onTick"}),
              (std::vector<std::string>{"touch 2 0@20,0 1@55,50", "call onTick 18"}));
    EXPECT_FALSE(touch->areMovesHeld());
}

// Cancel (type 3) goes to each finger at its last point: touch 2 moved to 10,12 px and cancels at
// 5,6, and touch 1 at its begin point 1,1.
TEST_F(TouchSystemTest, CancelAllCancelsEveryFingerAtItsLastPosition) {
    call(&TouchSystem::touchesBegan, {{1, 2, 2, 0}, {2, 8, 8, 0}});
    call(&TouchSystem::touchesMoved, {{2, 10, 12, 0.1}});
    log.clear();
    touch->cancelAll();
    EXPECT_EQ(events(), (std::vector<std::string>{"touch 3 0@1,1", "touch 3 1@5,6"}));
    EXPECT_EQ(touch->getActiveCount(), 0u);
}

// Twelve touches get ids 0 to 11, and touchesBegan writes them back into the list, so the twelfth
// touch's 111 becomes 11.
TEST_F(TouchSystemTest, ListsOfMoreThanTenTouchesWork) {
    TouchList list(12);
    for (size_t i = 0; i < 12; ++i)
        list.set(i, 100 + i, float(i) * 2, 0, 0);
    touch->touchesBegan(list);
    EXPECT_EQ(events().size(), 12u);
    EXPECT_EQ(list.ids[11], 11u);
}

}  // namespace
}  // namespace velmo::test
