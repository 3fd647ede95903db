// The view tree: geometry by centre, bounds and transform, hit testing through transforms,
// autoresizing, the order of subviews, controls' target-action, and drawing under transforms
// and alpha.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

std::shared_ptr<UIView> makeView(CGRect frame, int tag) {
    auto view = std::make_shared<UIView>(frame);
    view->setTag(tag);
    return view;
}

void expectRect(CGRect actual, CGRect expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-3);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-3);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3);
}

TEST(UIViewGeometryTest, FrameFollowsCentreBoundsAndTransform) {
    UIView view(CGRectMake(10, 20, 100, 40));
    EXPECT_EQ(view.center(), (CGPoint{60, 40}));
    expectRect(view.bounds(), CGRectMake(0, 0, 100, 40));

    // A turn by a quarter about the centre: the frame is the box around the turned view.
    view.setTransform(CGAffineTransformMakeRotation(std::numbers::pi_v<float> / 2));
    expectRect(view.frame(), CGRectMake(40, -10, 40, 100));
    EXPECT_EQ(view.bounds().size, (CGSize{100, 40}));

    view.setTransform(CGAffineTransformMakeScale(2, 0.5f));
    expectRect(view.frame(), CGRectMake(-40, 30, 200, 20));

    // Setting the frame keeps the bounds' origin (a scrolled view's content offset).
    view.setTransform(CGAffineTransformIdentity);
    view.setBounds(CGRectMake(0, 300, 100, 40));
    view.setFrame(CGRectMake(0, 0, 50, 50));
    expectRect(view.bounds(), CGRectMake(0, 300, 50, 50));
    EXPECT_EQ(view.center(), (CGPoint{25, 25}));
}

// A 200×200 root with: a 100×20 bar (tag 1) at (50, 90) turned a quarter about its centre (so it
// stands 20 wide and 100 tall around (100, 100)); a view (tag 2) at (0, 0) scaled by 2 about its
// centre (its 20×20 covers -10..30); a view (tag 3) whose bounds start at y 100, with a child
// (tag 4) at (0, 100) of those bounds, i.e. at the top of its parent.
class UIViewHitTestTest : public ::testing::Test {
protected:
    std::shared_ptr<UIView> root = makeView(CGRectMake(0, 0, 200, 200), 0);
    void SetUp() override {
        auto bar = makeView(CGRectMake(50, 90, 100, 20), 1);
        bar->setTransform(CGAffineTransformMakeRotation(std::numbers::pi_v<float> / 2));
        root->addSubview(bar);
        auto scaled = makeView(CGRectMake(0, 0, 20, 20), 2);
        scaled->setTransform(CGAffineTransformMakeScale(2, 2));
        root->addSubview(scaled);
        auto scrolled = makeView(CGRectMake(150, 150, 50, 50), 3);
        scrolled->setBounds(CGRectMake(0, 100, 50, 50));
        scrolled->addSubview(makeView(CGRectMake(0, 100, 10, 10), 4));
        root->addSubview(scrolled);
    }
    int tagAt(CGPoint p) {
        UIView* hit = root->hitTest(p);
        return hit ? hit->tag() : -1;
    }
};

TEST_F(UIViewHitTestTest, PointsReachTheViewUnderThemThroughTransforms) {
    struct Case {
        CGPoint point;
        int tag;
    };
    const Case cases[] = {
        {{100, 55}, 1},   // inside the turned bar, outside its untransformed frame
        {{60, 100}, 0},   // inside the untransformed frame only
        {{109, 149}, 1},  // near the turned bar's far corner
        {{111, 100}, 0},  // just past its turned width
        {{28, 28}, 2},    // inside the doubled view, outside its own size
        {{31, 5}, 0},
        {{155, 155}, 4},  // the child of the scrolled bounds
        {{165, 165}, 3},
        {{250, 10}, -1},  // outside the root
    };
    for (const Case& c : cases)
        EXPECT_EQ(tagAt(c.point), c.tag) << c.point.x << "," << c.point.y;
}

TEST_F(UIViewHitTestTest, HiddenFadedAndNonInteractiveViewsAndOutsideChildrenAreMissed) {
    UIView* bar = root->viewWithTag(1);
    bar->setAlpha(0.009f);
    EXPECT_EQ(tagAt({100, 55}), 0);
    bar->setAlpha(0.01f);
    EXPECT_EQ(tagAt({100, 55}), 1);
    bar->setUserInteractionEnabled(false);
    EXPECT_EQ(tagAt({100, 55}), 0);
    bar->setUserInteractionEnabled(true);
    bar->setHidden(true);
    EXPECT_EQ(tagAt({100, 55}), 0);

    // A child that sticks out of its parent is not reached outside the parent, as in UIKit.
    UIView* scrolled = root->viewWithTag(3);
    scrolled->addSubview(makeView(CGRectMake(-40, 100, 60, 10), 5));
    EXPECT_EQ(tagAt({120, 155}), 0);
    EXPECT_EQ(tagAt({155, 155}), 5);
}

TEST_F(UIViewHitTestTest, ConversionsAreInverseAcrossTransforms) {
    UIView* child = root->viewWithTag(4);
    EXPECT_EQ(child->convertToWindow({0, 0}), (CGPoint{150, 150}));
    UIView* bar = root->viewWithTag(1);
    CGPoint p = bar->convertToWindow({0, 0});  // the bar's top left corner turns to the top right
    EXPECT_NEAR(p.x, 110, 1e-3);
    EXPECT_NEAR(p.y, 50, 1e-3);
    CGPoint back = bar->convertFromWindow(p);
    EXPECT_NEAR(back.x, 0, 1e-3);
    EXPECT_NEAR(back.y, 0, 1e-3);
}

TEST(UIViewAutoresizingTest, FlexiblePartsShareTheChangeInProportion) {
    struct Case {
        uint32_t mask;
        CGRect expected;  // the child's frame after the parent grows from 100×100 to 200×150
    };
    // The child sits at (10, 20), 30×40, in a 100×100 parent: margins 10 | 30 | 60 across and
    // 20 | 40 | 40 down.
    const Case cases[] = {
        {UIViewAutoresizingNone, CGRectMake(10, 20, 30, 40)},
        {UIViewAutoresizingFlexibleWidth, CGRectMake(10, 20, 130, 40)},
        {UIViewAutoresizingFlexibleLeftMargin, CGRectMake(110, 20, 30, 40)},
        {UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleBottomMargin, CGRectMake(10, 20, 30, 40)},
        {UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin, CGRectMake(24.2857f, 20, 30, 40)},
        {UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight, CGRectMake(10, 20, 130, 90)},
        {UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin,
         CGRectMake(10, 30, 30, 60)},
    };
    for (const Case& c : cases) {
        UIView parent(CGRectMake(0, 0, 100, 100));
        auto child = makeView(CGRectMake(10, 20, 30, 40), 1);
        child->setAutoresizingMask(c.mask);
        parent.addSubview(child);
        parent.setFrame(CGRectMake(0, 0, 200, 150));
        SCOPED_TRACE(c.mask);
        expectRect(child->frame(), c.expected);
    }

    // Shrinking never gives a negative size; a parent that does not resize its subviews keeps them.
    UIView parent(CGRectMake(0, 0, 100, 100));
    auto child = makeView(CGRectMake(10, 10, 80, 80), 1);
    child->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    parent.addSubview(child);
    parent.setFrame(CGRectMake(0, 0, 0, 100));
    EXPECT_EQ(child->frame().size.width, 0);
    parent.setAutoresizesSubviews(false);
    parent.setFrame(CGRectMake(0, 0, 300, 100));
    EXPECT_EQ(child->frame().size.width, 0);
}

TEST(UIViewAutoresizingTest, ATransformedChildFollowsItsMarginsWithoutMovingByItsTransform) {
    // A panel held 600 points above its place (to drop in later) and kept centred: a resize of
    // its superview moves it by its margins alone, however often it happens.
    UIView parent(CGRectMake(0, 0, 375, 667));
    auto panel = makeView(CGRectMake(37.5f, 170, 300, 320), 1);
    panel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                               UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    parent.addSubview(panel);
    panel->setTransform(CGAffineTransformMakeTranslation(0, -600));
    parent.setFrame(CGRectMake(0, 0, 375, 623));
    parent.setFrame(CGRectMake(0, 0, 375, 667));
    panel->setTransform(CGAffineTransformIdentity);
    expectRect(panel->frame(), CGRectMake(37.5f, 170, 300, 320));
    EXPECT_EQ(panel->bounds().size, (CGSize{300, 320}));
}

std::string order(const UIView& parent) {
    std::string tags;
    for (auto& child : parent.subviews())
        tags += std::to_string(child->tag());
    return tags;
}

TEST(UIViewTreeTest, InsertBelowAboveFrontBackAndTags) {
    UIView parent;
    auto a = makeView({}, 1), b = makeView({}, 2), c = makeView({}, 3), d = makeView({}, 4);
    parent.addSubview(a);
    parent.addSubview(b);
    parent.insertSubviewBelow(c, b.get());
    EXPECT_EQ(order(parent), "132");
    parent.insertSubviewAbove(d, a.get());
    EXPECT_EQ(order(parent), "1432");
    parent.insertSubviewAbove(a, b.get());  // a subview already there moves
    EXPECT_EQ(order(parent), "4321");
    parent.bringSubviewToFront(d.get());
    parent.sendSubviewToBack(a.get());
    EXPECT_EQ(order(parent), "1324");
    parent.insertSubview(a, 99);  // clamped to the end
    EXPECT_EQ(order(parent), "3241");

    // Tags: the view itself first, then depth first; a view never takes in an ancestor.
    b->addSubview(makeView({}, 7));
    EXPECT_EQ(parent.viewWithTag(7)->superview(), b.get());
    EXPECT_EQ(parent.viewWithTag(8), nullptr);
    auto inner = makeView({}, 9);
    b->addSubview(inner);
    inner->addSubview(b);
    EXPECT_EQ(b->superview(), &parent);
    EXPECT_TRUE(inner->isDescendantOfView(&parent));
}

class UIControlTest : public ::testing::Test {
protected:
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 100, 100));
    std::shared_ptr<UIControl> control = std::make_shared<UIControl>(CGRectMake(10, 10, 40, 40));
    std::vector<std::string> actions;
    void SetUp() override {
        UIApplication::shared().reset();
        window->addSubview(control);
        control->addTarget([this](UIControl&) { actions.push_back("down"); }, UIControlEventTouchDown);
        control->addTarget([this](UIControl&) { actions.push_back("up-inside"); }, UIControlEventTouchUpInside);
    }
    void TearDown() override { UIApplication::shared().reset(); }
    void tap(CGPoint down, CGPoint up) {
        window->sendTouches(UITouchPhase::Began, {UITouch(1, down, 0)});
        window->sendTouches(UITouchPhase::Ended, {UITouch(1, up, 0.1)});
    }
};

TEST_F(UIControlTest, ActionsOnlyWhenEnabledAndTheTouchEndsInside) {
    tap({20, 20}, {30, 30});
    EXPECT_EQ(actions, (std::vector<std::string>{"down", "up-inside"}));
    actions.clear();
    tap({20, 20}, {70, 70});  // dragged out before lifting
    EXPECT_EQ(actions, (std::vector<std::string>{"down"}));
    actions.clear();

    // Disabled: the control still takes the touch (the window under it gets nothing) but sends
    // nothing.
    control->setEnabled(false);
    EXPECT_EQ(window->hitTest({20, 20}), control.get());
    tap({20, 20}, {30, 30});
    EXPECT_TRUE(actions.empty());
    control->setEnabled(true);

    // Inside a turned control: the touch's point is taken through the transform.
    control->setTransform(CGAffineTransformMakeScale(0.5f, 0.5f));  // now covers 20..40
    tap({22, 22}, {38, 38});
    EXPECT_EQ(actions, (std::vector<std::string>{"down", "up-inside"}));
    actions.clear();
    tap({12, 12}, {12, 12});
    EXPECT_TRUE(actions.empty());
}

// A view that fills its bounds with one colour.
class FilledView final : public UIView {
public:
    FilledView(CGRect frame, UIColor color) : UIView(frame), color(color) {}
    bool hasOverlayContent() const override { return true; }
    void drawRect(UIGraphicsContext& context, CGRect rect) override { context.fillRect(rect, color); }

private:
    UIColor color;
};

TEST(UIViewDrawingTest, TransformsAlphaAndBoundsOriginsPlaceTheDrawing) {
    std::vector<uint8_t> pixels(40 * 40 * 4, 0);
    UIScreenPicture picture{pixels.data(), 40, 40};
    UIView root(CGRectMake(0, 0, 40, 40));
    // A 20×4 bar turned a quarter about (20, 20): it stands 4 wide and 20 tall.
    auto bar = std::make_shared<FilledView>(CGRectMake(10, 18, 20, 4), UIColor{1, 0, 0, 1});
    bar->setTransform(CGAffineTransformMakeRotation(std::numbers::pi_v<float> / 2));
    root.addSubview(bar);
    // A half-transparent parent whose bounds start at (100, 100) shows its child placed there.
    auto faded = std::make_shared<UIView>(CGRectMake(0, 30, 10, 10));
    faded->setAlpha(0.5f);
    faded->setBounds(CGRectMake(100, 100, 10, 10));
    faded->addSubview(std::make_shared<FilledView>(CGRectMake(100, 100, 10, 10), UIColor{0, 0, 1, 1}));
    root.addSubview(faded);

    ASSERT_TRUE(drawOverlayViews(root, picture));
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[size_t(y * 40 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(20, 12), (std::vector<int>{255, 0, 0, 255}));  // inside the turned bar
    EXPECT_EQ(at(13, 20), (std::vector<int>{0, 0, 0, 0}));      // where the unturned bar would be
    std::vector<int> blue = at(5, 35);
    EXPECT_EQ(blue[2], 255);
    EXPECT_NEAR(blue[3], 128, 1);
}

}  // namespace
}  // namespace velmo::test
