// Pull-to-refresh through real drags: the header's states while pulled and released, the footer
// started at the content's end, its no-more-data state and reset, the scroll view's slots, and a
// drag that starts on the footer moving the content.

#include <gtest/gtest.h>

#include "ScreenDriver.h"
#include "platform/uikit/UIRefreshControls.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

class RefreshControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<UIWindow>(UIScreen::mainBounds());
        window->makeKeyAndVisible();
        scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 375, 600));
        scroll->setContentSize(CGSize{375, 1500});
        window->addSubview(scroll);
    }
    ScreenDriver driver;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIScrollView> scroll;
    int headerStarts = 0;
    int footerStarts = 0;
};

// A pull of 60 springs back without starting the header, and a pull of 300 starts it once. While
// it refreshes the header stays in view through the top inset, and endRefreshing gives that room
// back.
TEST_F(RefreshControlsTest, APullPastTheHeaderStartsItOnceAndItStaysInViewUntilEnded) {
    auto header = std::make_shared<UIRefreshHeader>([&] { ++headerStarts; });
    scroll->setRefreshHeader(header);
    header->setStateLabelHidden(true);
    EXPECT_TRUE(header->stateLabel().isHidden());

    // A short pull springs back without starting.
    ASSERT_TRUE(driver.pull(*scroll, 60)) << driver.lastFailure();
    // One second on the driver's clock lets the spring-back finish before the state is read.
    driver.advance(1);
    EXPECT_EQ(headerStarts, 0);
    EXPECT_EQ(header->state(), UIRefreshState::Idle);

    // A long one starts it once, and the header stays shown while it refreshes.
    ASSERT_TRUE(driver.pull(*scroll, 300)) << driver.lastFailure();
    // The start runs during the pull itself, before any time is advanced.
    EXPECT_EQ(headerStarts, 1);
    EXPECT_TRUE(header->isRefreshing());
    driver.advance(1);
    // While refreshing, the header's height is added to the top inset and the offset rests at
    // minus that height, so the header stays on screen after the finger lifts.
    EXPECT_EQ(scroll->contentInset().top, UIRefreshHeader::kHeight);
    EXPECT_EQ(scroll->contentOffset().y, -UIRefreshHeader::kHeight);
    // A second long pull while Refreshing must not call the start callback again.
    ASSERT_TRUE(driver.pull(*scroll, 300));
    EXPECT_EQ(headerStarts, 1) << "no second start while refreshing";

    // The inset and offset only reach 0 after the clock advances, so the ending animates rather
    // than jumping.
    header->endRefreshing();
    driver.advance(1);
    EXPECT_EQ(header->state(), UIRefreshState::Idle);
    EXPECT_EQ(scroll->contentInset().top, 0);
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

// Steps through the footer's states in sequence; each step relies on the state the one before
// left.
TEST_F(RefreshControlsTest, TheFooterStartsAtTheEndAndKeepsStillWithNoMoreDataUntilReset) {
    auto footer = std::make_shared<UIRefreshAutoFooter>([&] { ++footerStarts; });
    footer->setTitle("已全部加载完毕", UIRefreshState::NoMoreData);
    scroll->setRefreshFooter(footer);
    // Setting the footer adds its height to the bottom inset at once and places it at the
    // content's end (y 1500).
    EXPECT_EQ(scroll->contentInset().bottom, UIRefreshAutoFooter::kHeight);
    EXPECT_EQ(footer->frame().origin.y, 1500);

    // Each step acts, then checks state, label text and the running total of starts (cumulative,
    // not per step).
    struct Step {
        const char* what;
        std::function<void()> act;
        UIRefreshState state;
        const char* text;
        int starts;
    };
    // From offset 700, a pull of -200 drags the content up 200 to offset 900, which is 1500 − 600,
    // the content's end in a 600-high view.
    auto toEnd = [&] {
        scroll->setContentOffset(CGPoint{0, 700});
        ASSERT_TRUE(driver.pull(*scroll, -200)) << driver.lastFailure();
        driver.advance(2);
    };
    // The first step starts at offset 0, so its pull ends near 200, far from the end, and nothing
    // starts.
    const Step steps[] = {
        {"in the middle nothing starts", [&] { ASSERT_TRUE(driver.pull(*scroll, -200)); driver.advance(2); },
         UIRefreshState::Idle, "上拉加载", 0},
        {"scrolled to the end it starts", toEnd, UIRefreshState::Refreshing, "加载中", 1},
        {"ended with no more data", [&] { footer->endRefreshingWithNoMoreData(); }, UIRefreshState::NoMoreData,
         "已全部加载完毕", 1},
        {"then the end starts nothing", toEnd, UIRefreshState::NoMoreData, "已全部加载完毕", 1},
        {"ending again keeps the state", [&] { footer->endRefreshing(); }, UIRefreshState::NoMoreData,
         "已全部加载完毕", 1},
        {"a reset goes back to idle", [&] { footer->resetNoMoreData(); }, UIRefreshState::Idle, "上拉加载", 1},
        {"and the end starts it again", toEnd, UIRefreshState::Refreshing, "加载中", 2},
        {"ended plainly", [&] { footer->endRefreshing(); }, UIRefreshState::Idle, "上拉加载", 2},
    };
    // s.act() may hold an ASSERT, which only leaves that lambda, so the checks below still run and
    // report the step by name.
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(footer->state(), s.state) << s.what;
        EXPECT_EQ(footer->stateLabel().text(), s.text) << s.what;
        EXPECT_EQ(footerStarts, s.starts) << s.what;
    }
    // The footer follows the content's end.
    scroll->setContentSize(CGSize{375, 2000});
    // Growing the content to 2000 moves the footer to the new end without being set again.
    EXPECT_EQ(footer->frame().origin.y, 2000);
}

TEST_F(RefreshControlsTest, ADragThatStartsOnTheFooterMovesTheContent) {
    // A short list: its footer stands in the middle of the view, under the finger.
    scroll->setContentSize(CGSize{375, 200});
    // With 200 of content in a 600-high view there is nothing to scroll, so bouncing must be
    // forced for a drag to move the content at all.
    scroll->setAlwaysBounceVertical(true);
    auto footer = std::make_shared<UIRefreshAutoFooter>([&] { ++footerStarts; });
    scroll->setRefreshFooter(footer);
    // Lets pending layout run so the footer's frame is in place before its centre is taken.
    driver.runDue();
    CGPoint on = footer->convertToWindow(CGPoint{footer->bounds().midX(), footer->bounds().midY()});
    // The touch must begin on the footer itself; otherwise this would only test a plain drag on
    // the scroll view.
    ASSERT_EQ(window->hitTest(on), footer.get());
    // The same touch id (9) ties Began, Moved and Ended together; timestamps rise 1 → 1.2 → 1.5.
    window->sendTouches(UITouchPhase::Began, {UITouch(9, on, 1)});
    window->sendTouches(UITouchPhase::Moved, {UITouch(9, CGPoint{on.x, on.y + 60}, 1.2)});
    EXPECT_TRUE(scroll->isDragging());
    // A 60-point downward move pulls the content past its top, so the offset goes negative.
    EXPECT_LT(scroll->contentOffset().y, 0) << "pulled down with the finger";
    window->sendTouches(UITouchPhase::Ended, {UITouch(9, CGPoint{on.x, on.y + 60}, 1.5)});
    driver.advance(1);
    // After release and one second, the content springs back to offset 0.
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(RefreshControlsTest, SlotsHoldOneOfEachAndGiveTheirRoomBackWhenCleared) {
    auto first = std::make_shared<UIRefreshHeader>([&] { ++headerStarts; });
    auto second = std::make_shared<UIRefreshHeader>([&] { headerStarts += 10; });
    scroll->setRefreshHeader(first);
    // beginRefreshing called directly takes the same top inset a long pull would.
    first->beginRefreshing();
    EXPECT_EQ(scroll->contentInset().top, UIRefreshHeader::kHeight);
    // Replacing a refreshing header detaches it and takes its inset back; only the new one stays
    // in the slot.
    scroll->setRefreshHeader(second);
    EXPECT_EQ(scroll->contentInset().top, 0) << "the refreshing header's room goes with it";
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(scroll->refreshHeader(), second.get());
    scroll->setRefreshHeader(nullptr);
    EXPECT_EQ(second->superview(), nullptr);

    auto footer = std::make_shared<UIRefreshAutoFooter>([] {});
    scroll->setRefreshFooter(footer);
    // Setting the same footer twice must add its height to the bottom inset only once.
    scroll->setRefreshFooter(footer);
    EXPECT_EQ(scroll->contentInset().bottom, UIRefreshAutoFooter::kHeight) << "set twice, counted once";
    scroll->setRefreshFooter(nullptr);
    EXPECT_EQ(scroll->contentInset().bottom, 0);
    // Only first's start ran, through beginRefreshing; swapping, clearing and setting never call a
    // start, or second's +10 would show.
    EXPECT_EQ(headerStarts, 1);
}

}  // namespace
}  // namespace velmo::test
