// The controller gaps the screens need: a navigation item's title view, dismissing from a child,
// hiding the tab bar for a pushed screen, a page hiding the navigation bar while it is shown, the bar's shadow image, a cross-dissolving custom
// presentation, overriding push, reloading rows, and a picture turned a quarter.

#include <gtest/gtest.h>

#include "ScreenDriver.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

// Each test gets a window the size of the main screen, made key and visible. TearDown clears the
// root so the controller a test showed is detached from the window before the fixture goes.
class KitControllersTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<UIWindow>(UIScreen::mainBounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override { window->setRootViewController(nullptr); }
    // The view is loaded before it becomes the root, and the window is made key and visible again
    // afterwards.
    void show(const std::shared_ptr<UIViewController>& controller) {
        controller->loadViewIfNeeded();
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
    }
    // Finds views by their text and advances the animation clock.
    ScreenDriver driver;
    std::shared_ptr<UIWindow> window;
};

TEST_F(KitControllersTest, ATitleViewStandsInTheBarsMiddleInPlaceOfTheTitle) {
    auto root = std::make_shared<UIViewController>();
    root->setTitle("标题");
    auto titleView = std::make_shared<UIView>(CGRectMake(0, 0, 95, 30));
    root->navigationItem().titleView = titleView;
    auto nav = std::make_shared<UINavigationController>(root);
    show(nav);
    // The title view becomes a subview of the navigation bar itself.
    EXPECT_EQ(titleView->superview(), &nav->navigationBar());
    // Centred across the 375-wide bar and half its 44 height.
    EXPECT_EQ(titleView->center(), (CGPoint{187.5f, 22}));
    ASSERT_TRUE(driver.byText("标题"));
    // The title label is still found, but hidden.
    EXPECT_TRUE(driver.byText("标题")->isHidden()) << "the plain title gives way";

    auto next = std::make_shared<UIViewController>();
    next->setTitle("下一页");
    nav->pushViewController(next, true);
    // The pushed controller sets no title view, so this one leaves the bar until the pop brings
    // its controller back on top.
    EXPECT_EQ(titleView->superview(), nullptr);
    EXPECT_TRUE(driver.byText("下一页"));
    nav->popViewControllerAnimated(true);
    EXPECT_EQ(titleView->superview(), &nav->navigationBar());
}

TEST_F(KitControllersTest, DismissAskedOfAChildDismissesWhatItsPresentingAncestorShows) {
    auto presenter = std::make_shared<UIViewController>();
    show(presenter);
    auto tabs = std::make_shared<UITabBarController>();
    auto inner = std::make_shared<UIViewController>();
    auto tabNav = std::make_shared<UINavigationController>(inner);
    tabs->setViewControllers({tabNav});
    presenter->presentViewController(tabs, false);
    // Chain: presenter presents the tab controller, whose single tab is a navigation controller
    // holding inner.
    ASSERT_EQ(presenter->presentedViewController(), tabs);

    // Asked of the tab's navigation controller and of the controller inside it, as the user
    // centre's pages ask: before, nothing happened and the completion never ran.
    int completions = 0;
    // Neither tabNav nor inner is what was presented. The dismissal is still expected to remove
    // the tab controller and run the completion once.
    tabNav->dismissViewControllerAnimated(true, [&] { ++completions; });
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_EQ(completions, 1);
    // Presented again so that the same request can be tried from the innermost controller.
    presenter->presentViewController(tabs, false);
    inner->dismissViewControllerAnimated(false, [&] { ++completions; });
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_EQ(completions, 2);
    // With nothing to dismiss, nothing happens and no completion runs.
    inner->dismissViewControllerAnimated(false, [&] { ++completions; });
    // With nothing presented, the count stays at 2.
    EXPECT_EQ(completions, 2);
}

TEST_F(KitControllersTest, APushedScreenThatHidesTheBottomBarHidesTheTabBarWhileItIsInTheStack) {
    auto tabs = std::make_shared<UITabBarController>();
    auto root = std::make_shared<UIViewController>();
    auto nav = std::make_shared<UINavigationController>(root);
    tabs->setViewControllers({nav});
    show(tabs);
    // The navigation view's height while the tab bar is showing.
    float full = nav->view()->frame().size.height;
    auto page = std::make_shared<UIViewController>();
    page->hidesBottomBarWhenPushed = true;
    auto deeper = std::make_shared<UIViewController>();
    struct Step {
        std::function<void()> act;
        bool hidden;
    };
    // The bar stays hidden while page is anywhere in the stack. Only the second pop, back to root,
    // shows it again.
    const Step steps[] = {
        {[&] { nav->pushViewController(page, true); }, true},
        {[&] { nav->pushViewController(deeper, true); }, true},  // still in the stack below
        {[&] { nav->popViewControllerAnimated(true); }, true},
        {[&] { nav->popViewControllerAnimated(true); }, false},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(tabs->isTabBarHidden(), s.hidden);
        EXPECT_EQ(tabs->tabBar().isHidden(), s.hidden);
        // While hidden, the navigation view takes the whole 667-high screen. Otherwise it returns
        // to the height measured at the start.
        EXPECT_EQ(nav->view()->frame().size.height, s.hidden ? 667 : full);
    }
}

// A page that hides the navigation bar while it is shown, as the user centre's mine page does.
struct BarHidingPage : UIViewController {
    // The base method runs first, then the bar is hidden while this page is on screen.
    void viewWillAppear(bool animated) override {
        UIViewController::viewWillAppear(animated);
        navigationController()->setNavigationBarHidden(true);
    }
    // Shows the bar again as the page goes away, so pages pushed over it get the bar back.
    void viewWillDisappear(bool animated) override {
        UIViewController::viewWillDisappear(animated);
        navigationController()->setNavigationBarHidden(false);
    }
};

// Checks the root's frame with the bar hidden, then the pushed page's frame with the bar shown.
TEST_F(KitControllersTest, APageThatHidesTheBarLeavesItsRoomToThePagesPushedAndIsWholeAgainOnItsReturn) {
    auto root = std::make_shared<BarHidingPage>();
    auto nav = std::make_shared<UINavigationController>(root);
    show(nav);
    // With the bar hidden, the root fills the whole 375 × 667 screen.
    EXPECT_EQ(root->view()->frame(), CGRectMake(0, 0, 375, 667));
    auto next = std::make_shared<UIViewController>();
    // Runs once without animation and once with. Advancing 0.5 s lets any transition finish before
    // the frames are read.
    for (bool animated : {false, true}) {
        nav->pushViewController(next, animated);
        driver.advance(0.5);
        EXPECT_FALSE(nav->navigationBar().isHidden());
        // Below the 44-high bar: 667 − 44 = 623.
        EXPECT_EQ(next->view()->frame(), CGRectMake(0, 44, 375, 623)) << "below the bar, not under it";
        nav->popViewControllerAnimated(animated);
        driver.advance(0.5);
        EXPECT_TRUE(nav->navigationBar().isHidden());
        EXPECT_EQ(root->view()->frame(), CGRectMake(0, 0, 375, 667)) << "the whole screen again";
    }
}

TEST_F(KitControllersTest, TheBarsShadowImageLiesUnderItAcrossItsWidth) {
    auto nav = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    show(nav);
    // A one-colour image is used as the shadow.
    nav->setShadowImage(UIImage::imageWithColor(UIColor::colorWithWhite(0xf0 / 255.0f)));
    ASSERT_TRUE(nav->shadowImageView());
    // One point high at the bar's bottom edge, y 44, across the full 375.
    EXPECT_EQ(nav->shadowImageView()->frame(), CGRectMake(0, 44, 375, 1));
    // Clearing the image removes its view as well.
    nav->setShadowImage(nullptr);
    EXPECT_EQ(nav->shadowImageView(), nullptr);
}

TEST_F(KitControllersTest, ACustomCrossDissolvePresentationFadesInOverThePresenter) {
    auto presenter = std::make_shared<UIViewController>();
    show(presenter);
    auto picker = std::make_shared<UIViewController>();
    picker->modalPresentationStyle = UIModalPresentationStyle::Custom;
    picker->modalTransitionStyle = UIModalTransitionStyle::CrossDissolve;
    bool completed = false;
    // Even though the presentation is animated, the test expects the completion to have run before
    // the call returns.
    presenter->presentViewController(picker, true, [&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_FALSE(presenter->view()->isHidden()) << "the presenter shows under a custom presentation";
    EXPECT_TRUE(presenter->isAppearing());
    EXPECT_EQ(picker->view()->alpha(), 1) << "the model is final at once";
    // At 0.15 s the presented alpha is between 5 % and 95 %. By 0.35 s in all it is 1, so the fade
    // ends within that time.
    driver.advance(0.15);
    EXPECT_GT(picker->view()->presentationAlpha(), 0.05f);
    EXPECT_LT(picker->view()->presentationAlpha(), 0.95f);
    driver.advance(0.2);
    EXPECT_EQ(picker->view()->presentationAlpha(), 1);
}

TEST_F(KitControllersTest, AnOverriddenPushRunsForEveryPush) {
    struct BackButtonNav : UINavigationController {
        using UINavigationController::UINavigationController;
        int pushes = 0;
        // Counts each push and always animates, whatever the caller asked.
        void pushViewController(const std::shared_ptr<UIViewController>& c, bool) override {
            ++pushes;
            UINavigationController::pushViewController(c, true);
        }
    };
    auto nav = std::make_shared<BackButtonNav>(std::make_shared<UIViewController>());
    show(nav);
    // The push is called through a base-class reference and still reaches the override, which the
    // count of 1 shows.
    UINavigationController& plain = *nav;
    plain.pushViewController(std::make_shared<UIViewController>(), false);
    EXPECT_EQ(nav->pushes, 1);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
}

TEST_F(KitControllersTest, ReloadingRowsAsksForTheirHeightsAndCellsAgain) {
    // One object serves as both data source and delegate. It counts the cells it makes and reads
    // the texts and heights the test edits.
    struct Source : UITableViewDataSource, UITableViewDelegate {
        std::vector<std::string> texts{"a", "b", "c"};
        std::vector<float> heights{40, 40, 40};
        int cellsMade = 0;
        int numberOfRowsInSection(UITableView&, int) override { return int(texts.size()); }
        std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, NSIndexPath path) override {
            ++cellsMade;
            auto cell = std::make_shared<UITableViewCell>();
            cell->textLabel().setText(texts[size_t(path.row)]);
            return cell;
        }
        float heightForRowAtIndexPath(UITableView&, NSIndexPath path) override { return heights[size_t(path.row)]; }
    } source;
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 375, 600));
    table->setDataSource(&source);
    table->setTableDelegate(&source);
    window->addSubview(table);
    // The first load makes a cell for each of the three rows.
    table->reloadData();
    EXPECT_EQ(source.cellsMade, 3);
    source.texts[1] = "B";
    source.heights[1] = 90;
    // Row 7 is past the three rows. The count of 4 shows it makes no cell, and only row 1 is made
    // again.
    table->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRow(1, 0), NSIndexPath::indexPathForRow(7, 0)}, false);
    EXPECT_EQ(source.cellsMade, 4) << "only the reloaded row is made again";
    EXPECT_TRUE(driver.byText("B"));
    // Row 2 now starts after rows 0 and 1: 40 + 90 = 130. Its cell's frame moves with it.
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)).origin.y, 130);
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))->frame().origin.y, 130);
}

TEST(KitImageTest, APictureTurnedAQuarterHasItsPixelsTurned) {
    // 3 × 2 pixels, each red channel its index.
    std::vector<uint8_t> rgba;
    for (uint8_t i = 0; i < 6; ++i)
        rgba.insert(rgba.end(), {i, 0, 0, 255});
    // The 3 × 2 picture has scale 2, and every turned copy must keep that scale.
    auto image = UIImage::imageWithRGBA(3, 2, rgba, 2);
    struct Case {
        UIImageOrientation orientation;
        int width, height;
        std::vector<uint8_t> order;  // the red channels, row by row
    };
    // The source rows are [0 1 2] and [3 4 5]. Right reads each column from bottom to top, giving
    // 3 0, 4 1, 5 2. Left reads the columns from the last to the first, each from top to bottom,
    // giving 2 5, 1 4, 0 3. Down reverses the order.
    const Case table[] = {
        {UIImageOrientation::Up, 3, 2, {0, 1, 2, 3, 4, 5}},
        {UIImageOrientation::Right, 2, 3, {3, 0, 4, 1, 5, 2}},
        {UIImageOrientation::Left, 2, 3, {2, 5, 1, 4, 0, 3}},
        {UIImageOrientation::Down, 3, 2, {5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : table) {
        auto turned = image->imageWithOrientation(c.orientation);
        ASSERT_TRUE(turned);
        EXPECT_EQ(turned->width(), c.width);
        EXPECT_EQ(turned->height(), c.height);
        EXPECT_EQ(turned->scale(), 2);
        std::vector<uint8_t> reds;
        // A stride of 4 picks out the red byte of each RGBA pixel.
        for (size_t i = 0; i < turned->rgba().size(); i += 4)
            reds.push_back(turned->rgba()[i]);
        EXPECT_EQ(reds, c.order) << int(c.orientation);
    }
}

}  // namespace
}  // namespace velmo::test
