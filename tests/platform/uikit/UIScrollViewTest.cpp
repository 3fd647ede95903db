// Scroll views driven by touches on a stepped clock: drags, bouncing on and off, paging, drags
// that start on a control, and the delegate calls in UIKit's order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

struct ScrollJournal : UIScrollViewDelegate {
    std::vector<std::string> calls;
    void scrollViewWillBeginDragging(UIScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        calls.push_back(decelerate ? "didEndDragging decelerate" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { calls.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { calls.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override { calls.push_back("didEndScrollingAnimation"); }
};

class UIScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setCurrent(&clock);
        window->addSubview(scroll);
        scroll->setDelegate(&journal);
    }
    void TearDown() override {
        clock.advanceMicros(10'000'000);
        UIView::tickAnimations();
        Clock::setCurrent(nullptr);
    }
    // A finger from `from` through `to` in `steps` moves, `seconds` apart, then lifted after
    // resting `hold` seconds (a finger that rests throws nothing).
    void drag(CGPoint from, CGPoint to, int steps, double seconds, double hold = 0) {
        window->sendTouches(UITouchPhase::Began, {UITouch(7, from, time)});
        for (int i = 1; i <= steps; ++i) {
            time += seconds;
            float k = float(i) / float(steps);
            window->sendTouches(UITouchPhase::Moved,
                                {UITouch(7, CGPoint{from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k}, time)});
        }
        time += hold;
        window->sendTouches(UITouchPhase::Ended, {UITouch(7, to, time)});
    }
    void settle() {
        clock.advanceMicros(3'000'000);
        UIView::tickAnimations();
    }

    SteppedClock clock{1'000'000};
    double time = 1;
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 300, 400));
    std::shared_ptr<UIScrollView> scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 300, 400));
    ScrollJournal journal;
};

TEST_F(UIScrollViewTest, ASlowDragMovesTheContentAndStaysWithinTheEdgesWithoutBouncing) {
    scroll->setContentSize(CGSize{300, 1000});
    drag(CGPoint{150, 300}, CGPoint{150, 200}, 10, 0.2, 0.2);  // 100 points up, then rest
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 100}));
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"willBeginDragging", "didEndDragging"}));
    EXPECT_EQ(scroll->frame(), CGRectMake(0, 0, 300, 400)) << "scrolling moves the bounds, not the frame";

    // Pulled down past the top: bounces off stops at the edge; with bouncing the content follows
    // at half speed and springs back after the release.
    scroll->setBounces(false);
    drag(CGPoint{150, 100}, CGPoint{150, 300}, 10, 0.2);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0}));
    scroll->setBounces(true);
    window->sendTouches(UITouchPhase::Began, {UITouch(7, CGPoint{150, 100}, time)});
    window->sendTouches(UITouchPhase::Moved, {UITouch(7, CGPoint{150, 140}, time += 0.5)});
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, -20}));
    window->sendTouches(UITouchPhase::Ended, {UITouch(7, CGPoint{150, 140}, time += 0.5)});
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0})) << "springs back";
    EXPECT_TRUE(scroll->isDecelerating());
    settle();
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(journal.calls.back(), "didEndDecelerating");

    // Content no taller than the view does not move vertically unless asked.
    scroll->setContentSize(CGSize{300, 400});
    drag(CGPoint{150, 300}, CGPoint{150, 100}, 4, 0.2);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0}));
}

TEST_F(UIScrollViewTest, AFlickDeceleratesToRestAndTellsTheDelegateInOrder) {
    scroll->setContentSize(CGSize{300, 5000});
    drag(CGPoint{150, 350}, CGPoint{150, 50}, 3, 0.01);  // 300 points in 30 ms
    EXPECT_GT(scroll->contentOffset().y, 300) << "thrown further than the finger went";
    EXPECT_LE(scroll->contentOffset().y, scroll->maximumContentOffset().y);
    EXPECT_TRUE(scroll->isDecelerating());
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"willBeginDragging", "didEndDragging decelerate",
                                                      "willBeginDecelerating"}));
    settle();
    EXPECT_EQ(journal.calls.back(), "didEndDecelerating");

    // A flick near the end stops at the end.
    drag(CGPoint{150, 350}, CGPoint{150, 50}, 3, 0.001);
    EXPECT_EQ(scroll->contentOffset().y, 4600);
}

TEST_F(UIScrollViewTest, PagingTurnsOnePageAFlickAndSnapsASlowDragToTheNearest) {
    // The login panel's three forms side by side, 900 points wide.
    scroll->setContentSize(CGSize{900, 400});
    scroll->setPagingEnabled(true);
    struct Case {
        CGPoint from, to;
        double step, hold;
        float expected;
    } cases[] = {
        {{250, 200}, {50, 200}, 0.01, 0, 300},   // a quick flick left: the next page
        {{250, 200}, {50, 200}, 0.01, 0, 600},   // again: the last
        {{250, 200}, {50, 200}, 0.01, 0, 600},   // no page beyond the last
        {{50, 200}, {150, 200}, 0.2, 0.2, 600},  // a third of a page back, held: stays
        {{50, 200}, {250, 200}, 0.2, 0.2, 300},  // two thirds back, held: the nearest page
        {{10, 200}, {290, 200}, 0.001, 0, 0},    // a hard flick turns one page only
    };
    for (const Case& c : cases) {
        drag(c.from, c.to, 4, c.step, c.hold);
        settle();
        EXPECT_EQ(scroll->contentOffset().x, c.expected) << c.from.x << " to " << c.to.x;
    }

    // The tabs above the forms set the page directly; animated, the delegate hears the end.
    journal.calls.clear();
    scroll->setContentOffset(CGPoint{600, 0}, true);
    EXPECT_EQ(scroll->contentOffset().x, 600);
    EXPECT_TRUE(journal.calls.empty());
    settle();
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"didEndScrollingAnimation"}));
}

TEST_F(UIScrollViewTest, ATapIsNoDragAndATouchStopsSlidingContent) {
    scroll->setContentSize(CGSize{300, 5000});
    drag(CGPoint{150, 200}, CGPoint{152, 205}, 2, 0.05);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0}));
    EXPECT_TRUE(journal.calls.empty()) << "a touch that barely moves is a tap";

    drag(CGPoint{150, 350}, CGPoint{150, 50}, 3, 0.01);
    clock.advanceMicros(100'000);
    UIView::tickAnimations();
    float shown = scroll->presentationBounds().origin.y;
    window->sendTouches(UITouchPhase::Began, {UITouch(8, CGPoint{150, 200}, time += 0.1)});
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(scroll->contentOffset().y, shown) << "caught where it was shown";
    window->sendTouches(UITouchPhase::Ended, {UITouch(8, CGPoint{150, 200}, time)});
    settle();
    EXPECT_NE(journal.calls.back(), "didEndDecelerating") << "the caught slide never ends";
}

TEST_F(UIScrollViewTest, ADragAlongAnAxisTheViewCannotMoveOnGoesToTheScrollViewAroundIt) {
    // A pager of three pages, a vertical list filling the first, a short note in the second.
    scroll->setContentSize(CGSize{900, 400});
    scroll->setPagingEnabled(true);
    auto list = std::make_shared<UIScrollView>(CGRectMake(0, 0, 300, 400));
    list->setContentSize(CGSize{300, 1000});
    scroll->addSubview(list);
    auto note = std::make_shared<UIScrollView>(CGRectMake(300, 0, 300, 400));
    note->setContentSize(CGSize{300, 100});
    scroll->addSubview(note);
    ScrollJournal listJournal;
    list->setDelegate(&listJournal);

    drag(CGPoint{150, 300}, CGPoint{160, 200}, 10, 0.2, 0.2);
    EXPECT_EQ(list->contentOffset(), (CGPoint{0, 100})) << "mostly upwards: the list's own drag";
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0}));
    EXPECT_TRUE(journal.calls.empty());

    listJournal.calls.clear();
    drag(CGPoint{250, 200}, CGPoint{50, 190}, 4, 0.01);
    settle();
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{300, 0})) << "sideways over the list: the next page";
    EXPECT_EQ(list->contentOffset(), (CGPoint{0, 100}));
    EXPECT_TRUE(listJournal.calls.empty()) << "the list never dragged";
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"willBeginDragging", "didEndDragging decelerate",
                                                       "willBeginDecelerating", "didEndDecelerating"}));

    // Upwards over the short note, which cannot move, and nothing around it moves that way:
    // nothing moves. Then a tap on the pager after the handed drags is still a tap.
    drag(CGPoint{150, 300}, CGPoint{150, 200}, 10, 0.2, 0.2);
    EXPECT_EQ(note->contentOffset(), (CGPoint{0, 0}));
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{300, 0}));
    drag(CGPoint{50, 200}, CGPoint{250, 200}, 4, 0.01);
    settle();
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0})) << "sideways over the note: back a page";
}

// A full-width row button, as the mine page's rows are: a tap on it is its own; a drag that starts
// on it scrolls once past the slop and cancels its touch (no action, no highlight left); inside a
// scroll view that cannot move that way the button keeps the drag.
TEST_F(UIScrollViewTest, ADragStartingOnAControlScrollsAndCancelsItsTouchATapStaysTheControls) {
    scroll->setContentSize(CGSize{300, 1000});
    auto row = std::make_shared<UIButton>(CGRectMake(0, 250, 300, 44));
    int taps = 0, downs = 0;
    row->addTarget([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    row->addTarget([&](UIControl&) { ++downs; }, UIControlEventTouchDown);
    scroll->addSubview(row);

    drag(CGPoint{150, 270}, CGPoint{151, 272}, 2, 0.05);
    EXPECT_EQ(taps, 1) << "a tap";
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0}));

    drag(CGPoint{150, 270}, CGPoint{150, 120}, 15, 0.02, 0.2);
    EXPECT_EQ(taps, 1) << "the drag's touch was cancelled";
    EXPECT_EQ(downs, 2) << "the touch went down on the row first";
    EXPECT_FALSE(row->isHighlighted());
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 150})) << "the whole drag, slop included";
    EXPECT_EQ(journal.calls.front(), "willBeginDragging");

    // Sideways, along no axis the list moves on: the row keeps the touch, as on a fixed screen.
    drag(CGPoint{20, 120}, CGPoint{280, 120}, 10, 0.02);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 150}));
    EXPECT_EQ(taps, 2) << "it ended inside the row";
}

// The desktop's mouse wheel: the scroll view under the pointer that moves along the wheel's axis
// moves, within its edges; a sideways wheel turns a pager's page; nothing under the pointer that
// scrolls, nothing moves.
TEST_F(UIScrollViewTest, TheMouseWheelScrollsTheScrollViewUnderThePointer) {
    UIApplication::shared().reset();
    window->makeKeyAndVisible();
    scroll->setContentSize(CGSize{900, 400});
    scroll->setPagingEnabled(true);
    auto list = std::make_shared<UIScrollView>(CGRectMake(0, 0, 300, 400));
    list->setContentSize(CGSize{300, 500});
    scroll->addSubview(list);
    EXPECT_TRUE(UIApplication::shared().scrollWheel(CGPoint{150, 200}, CGPoint{0, 40}));
    EXPECT_EQ(list->contentOffset(), (CGPoint{0, 40}));
    EXPECT_TRUE(UIApplication::shared().scrollWheel(CGPoint{150, 200}, CGPoint{0, 400}));
    EXPECT_EQ(list->contentOffset(), (CGPoint{0, 100})) << "no further than the end";
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 0}));
    EXPECT_TRUE(UIApplication::shared().scrollWheel(CGPoint{150, 200}, CGPoint{40, 0}));
    settle();
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{300, 0})) << "a page";
    EXPECT_EQ(journal.calls.back(), "didEndScrollingAnimation");
    EXPECT_FALSE(UIApplication::shared().scrollWheel(CGPoint{150, 200}, CGPoint{0, 40})) << "the second page holds nothing that scrolls";
    UIApplication::shared().reset();
}

}  // namespace
}  // namespace velmo::test
