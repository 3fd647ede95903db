// The screen kit's base controllers, driven through taps and typing: the return key, leaving a
// screen by its back item, the back button and bottom-bar flag of pushes, pushes that always
// animate, and the title label.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "platform/uikit/UIWindow.h"
#include "sdk/ui/QxBaseVC.h"
#include "sdk/ui/QxNavigationController.h"

namespace velmo::test {
namespace {

using namespace platform;

// A screen that keeps what it was told.
struct RecordingScreen : sdk::QxBaseVC {
    // Each viewWillAppear call adds its animated flag here, in call order, so a test can see how a
    // push really appeared.
    std::vector<bool> appearedAnimated;
    // The base call comes first so QxBaseVC's own appearance handling still runs before the flag
    // is recorded.
    void viewWillAppear(bool animated) override {
        sdk::QxBaseVC::viewWillAppear(animated);
        appearedAnimated.push_back(animated);
    }
};

// Each test starts with the host as the key window's root, presenting a QxNavigationController
// whose root is a RecordingScreen.
class BaseControllersTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<UIWindow>(UIScreen::mainBounds());
        host = std::make_shared<UIViewController>();
        host->loadViewIfNeeded();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        root = std::make_shared<RecordingScreen>();
        navigation = std::make_shared<sdk::QxNavigationController>(root);
        host->presentViewController(navigation, true);
        // The presentation is animated, so the clock is stepped until it finishes; otherwise
        // presentedViewController and the bar's views may not be in place when a test taps.
        driver.advance(0.5);
    }
    // Detaching the host from the window leaves no presented navigation behind for the next test.
    void TearDown() override { window->setRootViewController(nullptr); }

    // The left view is either the back button itself (id Qx_nav_back) or a container whose first
    // subview is that button. If there is no left view, the result is null. If the container is
    // empty, at(0) throws.
    UIView* backItemOf(UIViewController& screen) {
        UIView* left = screen.navigationItem().leftView.get();
        return left ? (left->accessibilityIdentifier() == "Qx_nav_back" ? left : left->subviews().at(0).get()) : nullptr;
    }

    ScreenDriver driver;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> host;
    std::shared_ptr<RecordingScreen> root;
    std::shared_ptr<sdk::QxNavigationController> navigation;
};

TEST_F(BaseControllersTest, TheReturnKeyClosesTheKeyboardAndTypesNothingWhileOtherTextGoesIn) {
    auto field = std::make_shared<UITextField>(CGRectMake(20, 100, 200, 40));
    field->setDelegate(root.get());
    root->view()->addSubview(field);
    // The trailing line feed acts as the return key: "abc" goes in and the field stops being first
    // responder.
    ASSERT_TRUE(driver.type(*field, "abc\n")) << driver.lastFailure();
    EXPECT_EQ(field->text(), "abc");
    EXPECT_FALSE(field->isFirstResponder());
    // What a paste hands the delegate: a return alone is refused and closes the keyboard; a
    // text that merely holds a line feed is accepted.
    struct Case {
        const char* replacement;
        bool accepted;
    };
    // The range {3, 0} inserts at the end of "abc". A lone "\n" is refused and resigns the field.
    // "a\nb", "\n\n" and the empty replacement are accepted, and the field stays focused.
    for (const Case& c : {Case{"\n", false}, Case{"a\nb", true}, Case{"\n\n", true}, Case{"", true}}) {
        // The field is focused again on every round because a refused case has just resigned it.
        ASSERT_TRUE(field->becomeFirstResponder());
        EXPECT_EQ(root->shouldChangeCharactersInRange(*field, NSRange{3, 0}, c.replacement), c.accepted) << c.replacement;
        EXPECT_EQ(field->isFirstResponder(), c.accepted) << c.replacement;
    }
}

TEST_F(BaseControllersTest, ATapOutsideAFieldEndsEditing) {
    auto field = std::make_shared<UITextField>(CGRectMake(20, 100, 200, 40));
    field->setDelegate(root.get());
    root->view()->addSubview(field);
    ASSERT_TRUE(driver.tap(*field));
    ASSERT_TRUE(field->isFirstResponder());
    // A one-step drag that starts and ends at the same point acts as a tap at (180, 500), well
    // below the field's frame (y 100 to 140).
    driver.drag(CGPoint{180, 500}, CGPoint{180, 500}, 1);
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(BaseControllersTest, TheRootGetsNoBackButtonAndKeepsItsBottomBarFlagWhileLaterPushesGetBoth) {
    // The root's left view holds a single subview, QxBaseVC's own back item, instead of the
    // navigation's back button.
    EXPECT_EQ(root->navigationItem().leftView->subviews().size(), 1u) << "QxBaseVC's own back item";
    EXPECT_FALSE(root->hidesBottomBarWhenPushed);
    auto plain = std::make_shared<UIViewController>();
    navigation->pushViewController(plain, false);
    ASSERT_NE(plain->navigationItem().leftView, nullptr);
    // Only screens pushed after the root get the 25 × 25 back button and hidesBottomBarWhenPushed.
    EXPECT_EQ(plain->navigationItem().leftView->frame().size, (CGSize{25, 25}));
    EXPECT_TRUE(plain->hidesBottomBarWhenPushed);
    // The back button pops one level.
    ASSERT_TRUE(driver.tap(*plain->navigationItem().leftView)) << driver.lastFailure();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(BaseControllersTest, APushAskedWithoutAnimationStillAnimates) {
    auto second = std::make_shared<RecordingScreen>();
    // The push asks for no animation, yet viewWillAppear must report true.
    navigation->pushViewController(second, false);
    ASSERT_EQ(second->appearedAnimated.size(), 1u);
    EXPECT_TRUE(second->appearedAnimated.front());
}

TEST_F(BaseControllersTest, PopActionPopsAPushedScreenAndTakesItsImageTitleOffTheBar) {
    auto second = std::make_shared<RecordingScreen>();
    navigation->pushViewController(second, true);
    second->SetBarTitleViewWithTitle("支付中心", nullptr);
    // The image title is looked up by tag on the shared navigation bar, not on the screen.
    UIView* titleView = navigation->navigationBar().viewWithTag(sdk::QxBaseVC::kImageTitleViewTag);
    ASSERT_NE(titleView, nullptr);
    EXPECT_EQ(titleView->frame().size, (CGSize{120, 30}));
    // x is half of 375 points, so the title is centred horizontally.
    EXPECT_EQ(titleView->center(), (CGPoint{375.0f / 2, 22}));
    // Its own back item: QxNavigationController's button was replaced by QxBaseVC's in viewDidLoad.
    ASSERT_TRUE(driver.tap(*backItemOf(*second))) << driver.lastFailure();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->navigationBar().viewWithTag(sdk::QxBaseVC::kImageTitleViewTag), nullptr);
    // Popping a pushed screen leaves the navigation itself presented.
    EXPECT_EQ(host->presentedViewController(), navigation);
}

TEST_F(BaseControllersTest, PopActionOnThePresentedRootDismissesTheWholeNavigation) {
    ASSERT_TRUE(driver.tap(*backItemOf(*root))) << driver.lastFailure();
    // On the root, the same back item dismisses the whole presented navigation.
    EXPECT_EQ(host->presentedViewController(), nullptr);
    // The back item was hidden first: an empty view stands in its place.
    EXPECT_TRUE(root->navigationItem().leftView->subviews().empty());
}

TEST_F(BaseControllersTest, TheTitleShowsOnlyOnceTheLabelWasMadeAndLeavesTheOwnTitleUnset) {
    auto fresh = std::make_shared<RecordingScreen>();
    fresh->setTitle("登录");
    // Before the push, setTitle has no label to fill, so titleView stays null.
    EXPECT_EQ(fresh->navigationItem().titleView, nullptr);
    navigation->pushViewController(fresh, true);
    fresh->setTitle("登录");
    // After the push, titlelable exists and becomes the navigation item's titleView.
    ASSERT_NE(fresh->titlelable(), nullptr);
    EXPECT_EQ(fresh->navigationItem().titleView, fresh->titlelable());
    EXPECT_EQ(fresh->titlelable()->text(), "登录");
    EXPECT_EQ(fresh->titlelable()->frame().size, (CGSize{95, 30}));
    // The text goes only to the label; the controller's own title stays empty.
    EXPECT_EQ(fresh->title(), "");
}

}  // namespace
}  // namespace velmo::test
