// Toasts on a stepped clock, the top window's choice, and the block timers' pause and resume.

#include <gtest/gtest.h>

#include <vector>

#include "GoldenImage.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/MainQueue.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/QxAddition.h"

namespace velmo::test {
namespace {

using namespace platform;
using sdk::BVMMessage;
using sdk::BVMWindowManager;

// The fixture puts the clock at 7 s, starts with no application windows, and sets a 375 × 667 main
// screen at scale 2.
class ToastTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setCurrent(&clock);
        UIApplication::shared().reset();
        UIScreen::setMain(375, 667, 2);
    }
    void TearDown() override {
        UIView::tickAnimations();
        UIApplication::shared().reset();
        Clock::setCurrent(nullptr);
    }
    // Time is set absolutely from the start, rounded to whole microseconds: at(2.29) puts the
    // clock at 9,290,000 µs. Animations are ticked at that instant.
    void at(double seconds) {
        clock.setMicros(kStart + int64_t(seconds * 1e6 + 0.5));
        UIView::tickAnimations();
    }
    static constexpr int64_t kStart = 7'000'000;
    SteppedClock clock{kStart};
    std::shared_ptr<UIView> screen = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
};

TEST_F(ToastTest, AShortToastIsOneCentredLineTwoThirdsDownAndGoneAt2_3Seconds) {
    BVMMessage::showMessage(std::nullopt, *screen);
    EXPECT_TRUE(screen->subviews().empty()) << "nil shows nothing";

    BVMMessage::showMessage(std::string("登录成功"), *screen);
    ASSERT_EQ(screen->subviews().size(), 1u);
    UIView& box = *screen->subviews().front();
    auto& label = static_cast<UILabel&>(*box.subviews().front());
    CGRect frame = box.frame();
    CGSize text = label.bounds().size;
    EXPECT_NEAR(frame.midX(), 187.5, 0.01) << "centred";
    // The box stands two thirds of the way down the space left under it: 2 × (667 − box height) /
    // 3, where the box height is the text height plus 20.
    EXPECT_NEAR(frame.origin.y, 2 * (667 - text.height - 20) / 3, 0.01);
    // Ten points of padding on each side of the text.
    EXPECT_EQ(frame.size, (CGSize{text.width + 20, text.height + 20}));
    EXPECT_NEAR(text.width, BVMMessage::getWidthWithText(std::string("登录成功"), 0, 16), 1);
    EXPECT_LT(text.height, 30) << "one line";
    EXPECT_EQ(box.layer().cornerRadius(), 5);
    EXPECT_TRUE(box.clipsToBounds());

    at(2.29);
    EXPECT_EQ(screen->subviews().size(), 1u) << "still fading";
    // The show and fade take 2.3 s in all: the toast is still there at 2.29 s and removed at 2.3
    // s.
    at(2.3);
    EXPECT_TRUE(screen->subviews().empty()) << "gone once the fade ends";
}

TEST_F(ToastTest, ALongToastWrapsWithinTheViewLessForty) {
    std::string message;
    for (int i = 0; i < 6; ++i)
        message += "您的账号已在其他设备登录，请重新登录。";
    BVMMessage::showMessage(message, *screen);
    UIView& box = *screen->subviews().front();
    CGRect label = box.subviews().front()->frame();
    // The text wraps within the view's 375 minus 40, which is 335.
    EXPECT_LE(label.size.width, 335);
    EXPECT_GT(label.size.height, 60) << "several lines";
    EXPECT_EQ(label.origin, (CGPoint{10, 10}));

    // Two toasts together overlap rather than queue.
    BVMMessage::showMessage(std::string("a"), *screen);
    // The second toast is added beside the first.
    EXPECT_EQ(screen->subviews().size(), 2u);
}

TEST_F(ToastTest, TextWidthDefaults) {
    float none = BVMMessage::getWidthWithText(std::nullopt, 20, 16);
    // Both nil and an empty string measure as the text "无".
    EXPECT_EQ(none, BVMMessage::getWidthWithText(std::string("无"), 20, 16)) << "nil measures as 无";
    EXPECT_EQ(BVMMessage::getWidthWithText(std::string(""), 20, 16), none);
    // The arguments are text, height and font size. A font size of 0 becomes 13 and a negative
    // height becomes 0, so both calls give the same width.
    EXPECT_EQ(BVMMessage::getWidthWithText(std::string("abc"), -5, 0),
              BVMMessage::getWidthWithText(std::string("abc"), 0, 13))
        << "size 0 is 13; a negative height is 0";
}

TEST_F(ToastTest, TopWindowPrefersAFullScreenOpaqueShownWindow) {
    auto full = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    auto front = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    full->makeKeyAndVisible();
    front->makeKeyAndVisible();
    struct Case {
        const char* what;
        void (*change)(UIWindow& key);
        bool keyWins;
    };
    // In these cases, the key window wins only while it is shown, opaque and as large as the
    // screen. Otherwise the full window, ordered to the front, is chosen.
    const Case cases[] = {
        {"a fit key window", [](UIWindow&) {}, true},
        {"hidden", [](UIWindow& k) { k.setHidden(true); }, false},
        {"not opaque", [](UIWindow& k) { k.setOpaque(false); }, false},
        {"smaller than the screen", [](UIWindow& k) { k.setFrame(CGRectMake(0, 0, 300, 667)); }, false},
    };
    for (const Case& c : cases) {
        // Each case gets a new key window, so one case's change does not carry into the next.
        auto key = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        key->makeKeyAndVisible();
        // Ordering the full window to the front shows that a fit key window wins on its fitness,
        // not on its order.
        UIApplication::shared().orderFront(full.get());  // the key window is not the front one
        c.change(*key);
        EXPECT_EQ(BVMWindowManager::topWindow(), c.keyWins ? key.get() : full.get()) << c.what;
    }
    // None qualifies: the key window all the same.
    auto key = std::make_shared<UIWindow>(CGRectMake(0, 0, 10, 10));
    key->makeKeyAndVisible();
    full->setHidden(true);
    front->setOpaque(false);
    EXPECT_EQ(BVMWindowManager::topWindow(), key.get());
}

TEST_F(ToastTest, GoldenToast) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    window->layer().setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    // With no view given, the toast goes to the top window, which here is the only window.
    BVMMessage::showMessage(std::string("网络连接失败，请稍后再试"));
    // The picture is taken 0.1 s into the fade.
    at(0.1);
    auto renderer = UIGraphicsImageRenderer::make(CGSize{375, 160}, 2);
    {
        auto context = renderer->makeContext();
        // Shifting by -380 draws the band from y 380 to 540 of the window into the 160-point-high
        // canvas.
        context->translateBy(0, -380);  // the band the toast stands in
        drawViewHierarchy(*window, *context);
    }
    std::shared_ptr<UIImage> picture = renderer->image();
    EXPECT_TRUE(matchesGolden(Picture{picture->width(), picture->height(), picture->rgba()}, "sdk_toast.png", 2));
}

TEST(QxAdditionTest, PauseThenResumeAfter0_03FiresThen) {
    // This test has no fixture, so it installs its own clock and clears its queues and clock at
    // the end.
    SteppedClock clock{1'000'000'000};
    Clock::setCurrent(&clock);
    auto step = [&](int ms) {
        clock.advanceMicros(int64_t(ms) * 1000);
        MainQueue::drain();
    };
    std::vector<int64_t> fired;
    int64_t origin = Dispatch::now();
    // The timer repeats every 0.2 s and records each fire as whole milliseconds since the origin.
    auto timer = sdk::jb_scheduledTimer(0.2, true, [&](RunLoopTimer&) { fired.push_back((Dispatch::now() - origin) / 1000000); });
    step(200);
    sdk::pauseTimer(*timer);
    // The pause comes right after the fire at 200 ms, so nothing fires during the next 500 ms.
    step(500);
    EXPECT_EQ(fired, std::vector<int64_t>{200});
    sdk::resumeTimerWithTimeInterval(*timer, 0.03);
    step(29);
    EXPECT_EQ(fired.size(), 1u);
    step(1);
    // Resumed at 700 ms with 0.03 s, the next fire lands at 730 ms, not at 729 ms.
    EXPECT_EQ(fired.back(), 730) << "0.03 s after the resume";
    sdk::resumeTimer(*timer);
    step(0);
    // A drain at the same instant as resumeTimer fires nothing; the third fire comes with the next
    // millisecond's drain.
    EXPECT_EQ(fired.back(), 730);
    step(1);
    EXPECT_EQ(fired.size(), 3u) << "resume fires at once";

    // An invalidated timer is left alone.
    timer->invalidate();
    // Pause and resume on an invalidated timer leave it invalid, and nothing fires in the 50 ms
    // that follow.
    sdk::pauseTimer(*timer);
    sdk::resumeTimerWithTimeInterval(*timer, 0.01);
    EXPECT_FALSE(timer->isValid());
    step(50);
    EXPECT_EQ(fired.size(), 3u);
    // A one-shot timer with a null block is invalid once its 0.01 s has passed.
    auto empty = sdk::jb_scheduledTimer(0.01, false, nullptr);
    step(20);
    EXPECT_FALSE(empty->isValid()) << "a timer without a block fires nothing and ends";
    // Pending dispatch and main-queue work are discarded so nothing from this timer runs in a
    // later test.
    Dispatch::discardAll();
    MainQueue::discardAll();
    Clock::setCurrent(nullptr);
}

}  // namespace
}  // namespace velmo::test
