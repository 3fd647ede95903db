// The loading ring and the pay navigation: the ring's model, its pulse at fixed times (pixel
// probes and a golden), the title's dots at 0.2-s steps, dismiss, and the top controller ruling
// rotation.

#include <gtest/gtest.h>

#include <cmath>

#include "GoldenImage.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/MainQueue.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"
#include "sdk/core/views/QxBaseNav.h"
#include "sdk/core/views/QxProgressDP.h"

namespace velmo::test {
namespace {

using namespace platform;
using sdk::QxProgressDP;

// The clock starts at 3,000,000 µs. step advances it and then drains the main queue, so timers and
// animation work that fall due run before the checks.
class QxProgressDPTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setCurrent(&clock); }
    // Clearing the current clock keeps later tests from reading this fixture's clock.
    void TearDown() override { Clock::setCurrent(nullptr); }
    void step(int ms) {
        clock.advanceMicros(int64_t(ms) * 1000);
        MainQueue::drain();
    }
    // Snapshots are drawn at scale 2, so pixel (100, 20) is point (50, 10), where the first dot
    // stands.
    Picture snapshot(UIView& view) {
        auto renderer = UIGraphicsImageRenderer::make(view.bounds().size, 2);
        {
            auto context = renderer->makeContext();
            drawViewHierarchy(view, *context);
        }
        std::shared_ptr<UIImage> image = renderer->image();
        return Picture{image->width(), image->height(), image->rgba()};
    }
    SteppedClock clock{3'000'000};
};

TEST_F(QxProgressDPTest, TheRingIsNineHiddenDotsUntilShownAndDismissRemovesOnlyIt) {
    auto view = std::make_shared<QxProgressDP>(CGRectMake(0, 0, 100, 100));
    const CAReplicatorLayer* ring = view->replayer();
    ASSERT_TRUE(ring);
    // Nine copies turned 40° apart close the circle (9 × 40 = 360). Each copy lags the one before
    // by 0.7 / 9 ≈ 0.078 s, so the pulse passes around the ring every 0.7 s.
    EXPECT_EQ(ring->instanceCount, 9);
    EXPECT_NEAR(ring->instanceRotation, 40 * M_PI / 180, 1e-6);
    EXPECT_NEAR(ring->instanceDelay, 0.7 / 9, 1e-9);
    EXPECT_EQ(ring->frame, CGRectMake(0, 0, 100, 100));
    EXPECT_EQ(view->dotLayer()->position, (CGPoint{50, 10}));
    EXPECT_EQ(view->dotLayer()->scale, 0) << "invisible until the pulse runs";
    // Masking with 0xff reads one channel of the packed pixel.
    EXPECT_EQ(snapshot(*view).at(100, 20) & 0xffu, 0u) << "nothing drawn before show";

    view->show();
    ASSERT_EQ(view->dotLayer()->animations.size(), 1u);
    const CABasicAnimation& pulse = view->dotLayer()->animations.front();
    EXPECT_EQ(pulse.keyPath, "transform.scale");
    EXPECT_EQ(pulse.timingFunction, CAMediaTimingFunction::EaseInEaseOut);
    EXPECT_TRUE(std::isinf(pulse.repeatCount));
    EXPECT_FALSE(view->label());
    EXPECT_FALSE(view->timer());
    // Just after show the first dot is whole; the last, 0.62 s behind, has not begun.
    step(1);
    Picture early = snapshot(*view);
    EXPECT_GT(early.at(100, 20) & 0xffu, 200u) << "the first dot";
    // The last dot is one step of -40° from the top. With radius 40 about (50, 50), that is about
    // (24.3, 19.4), so pixel (48, 38).
    CGPoint last{50 + 40 * float(std::sin(-40 * M_PI / 180)), 50 - 40 * float(std::cos(-40 * M_PI / 180))};
    EXPECT_EQ(early.at(int(last.x * 2), int(last.y * 2)) & 0xffu, 0u) << "the last dot";
    // 1 + 699 ms is one full 0.7-s period, so the first dot is whole again.
    step(699);
    EXPECT_EQ(snapshot(*view).at(100, 20) & 0xffu, 255u) << "round again: the first dot whole";

    // Dismissing drops the replicator layer and the subviews, so nothing is drawn at the first
    // dot's pixel.
    view->dismiss();
    EXPECT_FALSE(view->replayer());
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_EQ(snapshot(*view).at(100, 20) & 0xffu, 0u);
}

TEST_F(QxProgressDPTest, TheTitlesDotsChangeEvery0_2SecondsUntilDismiss) {
    auto view = std::make_shared<QxProgressDP>(CGRectMake(0, 0, 100, 100));
    view->showWithTitle("加载中");
    std::shared_ptr<UILabel> label = view->label();
    ASSERT_TRUE(label);
    // The ring is 100 points high, so a label 8 points below it starts at y 108, centred on x 50.
    EXPECT_EQ(label->frame().origin.y, 108) << "8 points under the ring";
    EXPECT_NEAR(label->frame().midX(), 50, 0.01);
    EXPECT_EQ(label->textColor(), UIColor::grayColor());
    EXPECT_EQ(label->font().pointSize, 15);
    // These are the label's texts at 0, 200, 400, 600, 800 and 1000 ms.
    const char* expected[] = {"加载中...", "加载中...", "加载中..", "加载中.", "加载中...", "加载中.."};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(label->text(), expected[i]) << i * 200 << " ms";
        // A step of 199 ms keeps the text unchanged and the next 1 ms changes it, so each change
        // lands exactly on the 200-ms mark.
        step(199);
        EXPECT_EQ(label->text(), expected[i]) << "not a step early";
        step(1);
    }
    std::weak_ptr<QxProgressDP> held = view;
    std::shared_ptr<RunLoopTimer> timer = view->timer();
    view.reset();
    // With the caller's pointer dropped, only the timer keeps the view alive.
    EXPECT_FALSE(held.expired()) << "the timer keeps the view";
    held.lock()->dismiss();
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(label->superview());
    // The view dies only once this last timer pointer is released, even after dismiss invalidated
    // the timer.
    timer.reset();
    EXPECT_TRUE(held.expired());
}

// Per-channel tolerance 2.
TEST_F(QxProgressDPTest, GoldenRingAtAFixedTime) {
    auto view = std::make_shared<QxProgressDP>(CGRectMake(0, 0, 100, 100));
    view->layer().setBackgroundColor(UIColor::whiteColor());
    view->show();
    // At 350 ms, half a period into the pulse, the white background makes the golden opaque.
    step(350);
    EXPECT_TRUE(matchesGolden(snapshot(*view), "sdk_progress_ring.png", 2));
}

// A controller with fixed answers, so the navigation's rotation answers can be traced back to
// whichever page is on top.
struct Page : UIViewController {
    bool rotates;
    uint32_t mask;
    UIInterfaceOrientation preferred;
    Page(bool r, uint32_t m, UIInterfaceOrientation p) : rotates(r), mask(m), preferred(p) {}
    bool shouldAutorotate() const override { return rotates; }
    uint32_t supportedInterfaceOrientations() const override { return mask; }
    UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const override { return preferred; }
};

TEST(QxBaseNavTest, TheTopControllerRulesRotationAndTheBarIsWhite) {
    auto payCentre = std::make_shared<Page>(false, UIInterfaceOrientationMaskLandscapeLeft,
                                            UIInterfaceOrientation::LandscapeLeft);
    auto nav = std::make_shared<sdk::QxBaseNav>(payCentre);
    nav->loadViewIfNeeded();
    EXPECT_EQ(nav->navigationBar().layer().backgroundColor(), UIColor::whiteColor());
    EXPECT_EQ(nav->barButtonTitleColor(), UIColor::blackColor());
    EXPECT_FALSE(nav->shouldAutorotate());
    EXPECT_EQ(nav->supportedInterfaceOrientations(), uint32_t(UIInterfaceOrientationMaskLandscapeLeft));
    EXPECT_EQ(nav->preferredInterfaceOrientationForPresentation(), UIInterfaceOrientation::LandscapeLeft);
    // No clock step follows the animated push; the answers already follow the pushed page.
    nav->pushViewController(std::make_shared<Page>(true, UIInterfaceOrientationMaskPortrait,
                                                   UIInterfaceOrientation::Portrait),
                            true);
    // A pushed page without a left item of its own shows the bar's back item, in black.
    UIButton& back = nav->backButton();
    EXPECT_FALSE(back.isHidden());
    EXPECT_EQ(back.titleColorForState(UIControlStateNormal), UIColor::blackColor());
    EXPECT_TRUE(nav->shouldAutorotate());
    EXPECT_EQ(nav->supportedInterfaceOrientations(), uint32_t(UIInterfaceOrientationMaskPortrait));
    EXPECT_EQ(nav->preferredInterfaceOrientationForPresentation(), UIInterfaceOrientation::Portrait);
}

}  // namespace
}  // namespace velmo::test
