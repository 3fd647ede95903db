// Block animations on a stepped clock: the model changes at once, the presentation moves, and the
// completion runs at the end and not a step before.

#include <gtest/gtest.h>

#include <optional>

#include "platform/foundation/Clock.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIView.h"

namespace velmo::test {
namespace {

using namespace platform;

class UIViewAnimationTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setCurrent(&clock); }
    void TearDown() override {
        UIView::tickAnimations();
        Clock::setCurrent(nullptr);
    }
    // Moves the clock to `seconds` after the start and steps the animations.
    void at(double seconds) {
        clock.setMicros(kStart + int64_t(seconds * 1e6 + 0.5));
        UIView::tickAnimations();
    }
    static constexpr int64_t kStart = 5'000'000;
    SteppedClock clock{kStart};
};

TEST_F(UIViewAnimationTest, ACompletionRunsAtTheEndNotAStepBefore) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    std::optional<bool> finished;
    // The toast's fade: 2 s after 0.3 s.
    UIView::animate(2, 0.3, UIViewAnimationOptionAllowUserInteraction, [&] { view->setAlpha(0); },
                    [&](bool done) { finished = done; });
    EXPECT_EQ(view->alpha(), 0) << "the model changes at once";
    at(0.2);
    EXPECT_EQ(view->presentationAlpha(), 1) << "not begun within the delay";
    at(1.3);
    EXPECT_NEAR(view->presentationAlpha(), 0.5, 0.01) << "half way, eased in and out";
    at(2.29);
    EXPECT_GT(view->presentationAlpha(), 0);
    EXPECT_FALSE(finished);
    at(2.3);
    EXPECT_EQ(finished, std::optional<bool>(true));
    EXPECT_EQ(view->presentationAlpha(), 0);
}

TEST_F(UIViewAnimationTest, CurvesSpringsAndInterruptions) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    UIView::animate(1, 0, UIViewAnimationOptionCurveLinear, [&] { view->setCenter(CGPoint{105, 5}); });
    at(0.25);
    EXPECT_NEAR(view->presentationTransformToSuperview().tx, 25, 0.01) << "a linear quarter";
    EXPECT_EQ(view->center(), (CGPoint{105, 5}));

    // Set outright while it runs: the animation ends, unfinished.
    std::optional<bool> finished;
    UIView::animate(1, 0, 0, [&] { view->setAlpha(0.5f); }, [&](bool done) { finished = done; });
    view->setAlpha(0.2f);
    at(0.3);
    EXPECT_EQ(finished, std::optional<bool>(false));
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 0.2f);

    // A block that changes nothing completes at the next tick.
    finished.reset();
    UIView::animate(1, [] {}, [&](bool done) { finished = done; });
    EXPECT_FALSE(finished);
    at(0.31);
    EXPECT_EQ(finished, std::optional<bool>(true));

    // An underdamped spring passes its end and settles on it.
    auto spring = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    at(1);
    UIView::animateWithSpring(1, 0, 0.3f, 0, 0, [&] { spring->setCenter(CGPoint{105, 5}); });
    float furthest = 0;
    for (int step = 1; step < 60; ++step) {
        at(1 + step / 60.0);
        furthest = std::max(furthest, spring->presentationTransformToSuperview().tx);
    }
    EXPECT_GT(furthest, 100);
    at(2);
    EXPECT_EQ(spring->presentationTransformToSuperview().tx, 100);
    EXPECT_FALSE(UIView::tickAnimations());
}

TEST_F(UIViewAnimationTest, AnActivityIndicatorStepsASpokeEveryTwelfthOfASecondWhileAnimating) {
    UIActivityIndicatorView spinner;
    EXPECT_TRUE(spinner.isHidden()) << "hidden while stopped";
    spinner.startAnimating();
    EXPECT_FALSE(spinner.isHidden());
    at(0.5 / 12);
    EXPECT_EQ(spinner.leadingSpoke(), 0);
    at(1.5 / 12);
    EXPECT_EQ(spinner.leadingSpoke(), 1);
    at(1 + 3.5 / 12);
    EXPECT_EQ(spinner.leadingSpoke(), 3) << "round once, and three on";
    spinner.stopAnimating();
    EXPECT_TRUE(spinner.isHidden());
    spinner.setHidesWhenStopped(false);
    EXPECT_FALSE(spinner.isHidden());
}

}  // namespace
}  // namespace velmo::test
