// The floating helper button: its place, drags and edge snaps (driven with touches through the
// window), the tap that opens the user centre and its logout, and the online-time report on the
// stepped clock with the stop notice.

#include <gtest/gtest.h>

#include <algorithm>

#include "sdk/core/SdkFacadeFixture.h"
#include "sdk/core/views/BVMHelperBtn.h"
#include "sdk/core/views/QxGameOverView.h"
#include "sdk/core/state/ShareVale.h"

namespace velmo::test {
namespace {

using platform::CGPoint;
using platform::UITouch;
using platform::UITouchPhase;
using platform::Value;
using sdk::BVMHelperBtn;

// Each test starts with user "ann" at login style 1; the report fields and the logout's style
// change are checked against these.
class HelperButtonTest : public SdkFacadeFixture {
protected:
    void SetUp() override {
        SdkFacadeFixture::SetUp();
        sdk::ShareVale::sharedInstance()->setUserName("ann");
        sdk::ShareVale::sharedInstance()->setLoginStyle(1);
    }
    // Every test acts on the one shared button that the class hands out.
    BVMHelperBtn& button() { return BVMHelperBtn::shared(); }

    // Touches go through the window, so they reach the button only by hit-testing, with a
    // timestamp in seconds taken from the fixture clock's nanoseconds.
    void touch(UITouchPhase phase, CGPoint at) { window->sendTouches(phase, {UITouch(1, at, double(clock.steadyNanos()) / 1e9)}); }
    // A finger put on the button's visible half, moved through `moves`, lifted at the last point.
    void drag(std::vector<CGPoint> moves) {
        // On the button and inside the window, whichever edge the button stands on.
        CGPoint c = button().center();
        platform::CGSize screen = platform::UIScreen::mainBounds().size;
        // The resting button's centre is on the screen edge, at x 375 on a 375-wide screen, so the
        // touch is clamped 10 points inside, to x 365, which is on both the window and the visible
        // half.
        CGPoint start{std::clamp(c.x, 10.0f, screen.width - 10), std::clamp(c.y, 10.0f, screen.height - 10)};
        touch(UITouchPhase::Began, start);
        for (CGPoint p : moves)
            touch(UITouchPhase::Moved, p);
        // With no moves, the finger lifts where it went down, which the button takes as a tap.
        touch(UITouchPhase::Ended, moves.empty() ? start : moves.back());
        step(2);  // the snap's animation ends
    }
    // Drags the button to `release` (arming first) and lets go.
    void dragTo(CGPoint release) { drag({release, release}); }
    // Starts the report; the host's loop drains the main queue right after, when the tick at
    // the start (skipped) fires.
    void startTimer() {
        button().startTimer();
        // Without this drain, the start's own tick would run only at the first clock advance.
        runDue();
    }
    // Each recorded request to "login/setTime" adds 1 to the count, because the bool converts to 0
    // or 1.
    size_t reports() const {
        size_t n = 0;
        for (const std::string& path : paths())
            n += path == "login/setTime";
        return n;
    }
};

TEST_F(HelperButtonTest, MadeHalfHiddenOnTheRightEdgeOfTheTopWindow) {
    EXPECT_FALSE(BVMHelperBtn::exists());
    BVMHelperBtn::show();
    // At x 345, the 60-point-wide frame sits half off the 375-wide screen, which matches the
    // 30-point right image inset.
    EXPECT_EQ(button().frame(), (platform::CGRect{{345, 30}, {60, 90}}));
    EXPECT_EQ(button().superview(), window.get());
    EXPECT_FLOAT_EQ(button().alpha(), 0.5f);
    EXPECT_EQ(button().imageEdgeInsets(), (platform::UIEdgeInsets{0, 0, 0, 30}));
    EXPECT_NE(button().imageForState(platform::UIControlStateNormal), nullptr) << "the icon from VaVAV.bundle";
    // The 375 × 667 portrait screen gives flag 1; the landscape cases expect 0.
    EXPECT_EQ(button().screenFlag(), 1);
    BVMHelperBtn::hide();
    EXPECT_TRUE(button().isHidden());
}

// The first move only arms the drag. After that, a finger 20 points from the centre leaves the
// button still, and one 40 points away moves it.
TEST_F(HelperButtonTest, ADragStartsOnlyThirtyPointsFromTheCentre) {
    CGPoint c = button().center();
    touch(UITouchPhase::Began, CGPoint{c.x - 10, c.y});
    touch(UITouchPhase::Moved, CGPoint{c.x - 10, c.y});  // arms only
    touch(UITouchPhase::Moved, CGPoint{c.x - 20, c.y});
    EXPECT_EQ(button().center(), c) << "20 points: not yet";
    EXPECT_FALSE(button().isMoving());
    touch(UITouchPhase::Moved, CGPoint{c.x - 40, c.y});
    EXPECT_EQ(button().center(), (CGPoint{c.x - 40, c.y})) << "40 points: moving";
    EXPECT_TRUE(button().isMoving());
    // While dragging, alpha is 0.51, which tells this state apart from the resting 0.5.
    EXPECT_FLOAT_EQ(button().alpha(), 0.51f) << "the whole icon while dragging";
    EXPECT_EQ(button().imageEdgeInsets(), platform::UIEdgeInsets{});
    touch(UITouchPhase::Ended, CGPoint{c.x - 40, c.y});
    step(2);
    // Released at x 335, which is in the right zone, the button snaps its centre back to x 375
    // with y kept.
    EXPECT_EQ(button().center(), (CGPoint{375, c.y})) << "snapped back to the right edge";
    EXPECT_TRUE(screens->calls.empty()) << "a drag is no tap";
}

// In these cases, an edge snap half-hides the button with status 0, while the middle cases keep it
// whole inside with status 1.
TEST_F(HelperButtonTest, ReleasedItSnapsToTheNearestEdgeOnAPortraitScreen) {
    struct Case {
        const char* name;
        CGPoint release, centre;
        int32_t direction, status;
    } cases[] = {
        {"right zone", {325, 300}, {375, 300}, BVMHelperBtn::kRight, 0},
        {"right zone, nearer the bottom", {360, 655}, {360, 667}, BVMHelperBtn::kBottom, 0},
        {"left zone", {30, 300}, {0, 300}, BVMHelperBtn::kLeft, 0},
        {"middle, near the top (portrait: in from the edge)", {200, 40}, {200, 60}, BVMHelperBtn::kNone, 1},
        {"middle", {187, 300}, {187, 300}, BVMHelperBtn::kNone, 1},
        {"middle, near the bottom", {200, 640}, {200, 667}, BVMHelperBtn::kBottom, 0},
    };
    for (const Case& c : cases) {
        dragTo(c.release);
        EXPECT_EQ(button().center(), c.centre) << c.name;
        EXPECT_EQ(button().btnAnimations(), c.direction) << c.name;
        EXPECT_EQ(button().status(), c.status) << c.name;
        // Back to the right edge for the next case.
        dragTo(CGPoint{330, 300});
        ASSERT_EQ(button().center(), (CGPoint{375, 300}));
    }
    dragTo(CGPoint{30, 300});
    // The left edge mirrors the right edge's {0, 0, 0, 30}.
    EXPECT_EQ(button().imageEdgeInsets(), (platform::UIEdgeInsets{0, 30, 0, 0})) << "the left half shows";
    EXPECT_FLOAT_EQ(button().alpha(), 0.5f);
}

// On the 812-wide screen, a left release stops with the centre at x 60 and status 1. On the
// 667-wide screen, it snaps to x 0, half-hidden.
TEST_F(HelperButtonTest, OnALandscapeScreenWithACutOutTheLeftSnapStaysInside) {
    struct Case {
        float width, height;
        float centreX;
        int32_t status;
    } cases[] = {{812, 375, 60, 1}, {667, 375, 0, 0}};
    for (const Case& c : cases) {
        platform::ProcessReset::runAll();  // a button made anew over this screen
        // The recording screens are installed again after the reset, before the new screen size is
        // used.
        RecordingScreens::installAll(screens);
        useScreen(c.width, c.height);
        EXPECT_EQ(button().screenFlag(), 0);
        dragTo(CGPoint{30, 200});
        EXPECT_EQ(button().center(), (CGPoint{c.centreX, 200})) << c.width;
        EXPECT_EQ(button().status(), c.status) << c.width;
    }
}

TEST_F(HelperButtonTest, ATapOpensTheUserCentre) {
    // An empty drag is a press and a lift at one point: a tap, which opens "QxSuTabBarVC" once and
    // hides the button.
    drag({});
    EXPECT_EQ(screens->calls, (std::vector<std::string>{"QxSuTabBarVC"}));
    EXPECT_TRUE(button().isHidden());
    BVMHelperBtn::show();
    CGPoint c = button().center();
    // A single 10-point move only arms the drag, so this still counts as a second tap.
    drag({CGPoint{c.x - 10, c.y + 1}});  // a first move only arms the drag
    EXPECT_EQ(screens->calls.size(), 2u) << "still a tap";
}

TEST_F(HelperButtonTest, OnlineTimeIsReportedEvery120SecondsAfterTheStart) {
    startTimer();
    EXPECT_TRUE(log.contains("开启定时器"));
    // Reports come every 120 s after the start: none at 119.9 s, one at 120 s, then one more each
    // at 240 s and 360 s.
    at(119.9);
    EXPECT_EQ(reports(), 0u) << "none at the start, none before 120 s";
    at(120);
    ASSERT_EQ(reports(), 1u);
    // "n" carries the user name set in SetUp.
    EXPECT_EQ(member(onlyEntry(), "fields"), Value(Value::Dictionary{{"n", "ann"}, {"g", "1001"}}));
    at(240);
    at(360);
    EXPECT_EQ(reports(), 3u);
}

TEST_F(HelperButtonTest, ATimeUpReplyStopsTheReportsAndCoversTheGame) {
    // The two replies answer the successive reports: z 1 at 120 s, then z -2 with a message at 240
    // s.
    setReplies({{"login/setTime",
                 Value(Value::Array{Value::Dictionary{{"z", 1}}, Value::Dictionary{{"z", -2}, {"b", "到点了"}}})}});
    startTimer();
    at(120);
    EXPECT_EQ(window->subviews().size(), 1u) << "z 1 changes nothing: only the button";
    at(240);
    // The z -2 reply adds a full-screen 375 × 667 view over the game and cancels the timer.
    ASSERT_EQ(window->subviews().size(), 2u);
    EXPECT_EQ(window->subviews().back()->frame(), (platform::CGRect{{0, 0}, {375, 667}}));
    EXPECT_TRUE(button().timer()->isCancelled()) << "the stored timer still points at the cancelled source";
    at(360);
    at(480);
    // Only the reports at 120 s and 240 s went out.
    EXPECT_EQ(reports(), 2u) << "silence after the stop";

    // The notice takes every touch.
    EXPECT_EQ(window->hitTest(CGPoint{10, 600}), window->subviews().back().get());
}

TEST_F(HelperButtonTest, TheUserCentreLogoutEndsTheSessionBeforeTheAdapterHearsIt) {
    std::string heard;
    // The block records the timer's state and the login style at the moment it is called. This
    // shows the timer is gone and the style is 2 before the adapter hears the logout.
    button().setFailedBlock([&](const sdk::OptionalText& message, const sdk::OptionalText& code) {
        heard = *message + "|" + *code + (button().timer() ? " timer running" : " timer cancelled") +
                " loginStyle " + std::to_string(sdk::ShareVale::sharedInstance()->loginStyle());
    });
    startTimer();
    // The timer is held here because the button's own pointer is cleared by the logout.
    auto timer = button().timer();
    at(120);
    drag({});
    ASSERT_TRUE(screens->logoutBlock);
    screens->logoutBlock();
    EXPECT_EQ(heard, "注销|-9 timer cancelled loginStyle 2");
    EXPECT_TRUE(timer->isCancelled());
    at(400);
    // Only the report at 120 s and the logout request were sent; nothing was reported at 240 s or
    // 360 s.
    EXPECT_EQ(paths(), (std::vector<std::string>{"login/setTime", "login/logout"})) << "the server is told; no report follows";
}

TEST_F(HelperButtonTest, ASecondStartLeavesOneTimer) {
    startTimer();
    auto first = button().timer();
    at(60);
    // Restarting at 60 s cancels the first timer, so the only report falls at 180 s.
    startTimer();
    EXPECT_TRUE(first->isCancelled());
    at(180);
    EXPECT_EQ(reports(), 1u) << "one report at 60 + 120 s, none from the first timer at 120 s";
}

TEST_F(HelperButtonTest, GoldenStopNotice) {
    window->addSubview(sdk::QxGameOverView::make(platform::UIScreen::mainBounds()));
    // The notice, sized to the main screen bounds, is compared with the golden at a per-channel
    // tolerance of 2.
    EXPECT_TRUE(matchesGolden(windowPicture(), "sdk_game_over.png", 2));
}

}  // namespace
}  // namespace velmo::test
