// Controllers: appearance calls in UIKit's order through pushes, pops and presentations, and the
// alert controller found by its title, tapped, and drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

// Writes each life-cycle call, named by the controller, to a shared log.
class Logged : public UIViewController {
public:
    // Sets the title to the log name, so the tab bar's selection callback later reports "Welfare"
    // through title(). The log is held by reference, so the fixture's vector must outlive every
    // Logged that writes to it.
    Logged(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) { setTitle(this->name); }
    void viewDidLoad() override { log.push_back(name + " load"); }
    void viewWillAppear(bool) override { log.push_back(name + " willAppear"); }
    void viewDidAppear(bool) override { log.push_back(name + " didAppear"); }
    void viewWillDisappear(bool) override { log.push_back(name + " willDisappear"); }
    void viewDidDisappear(bool) override { log.push_back(name + " didDisappear"); }
    // Only "B" refuses rotation, so a container's answer shows which child it asked: true while C
    // is on top, false once the stack is back to B.
    bool shouldAutorotate() const override { return name != "B"; }
    std::string name;
    std::vector<std::string>& log;
};

class UIViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting the shared application drops state left by a previous test, such as a key
        // window or a presented alert that a title lookup could still find.
        UIApplication::shared().reset();
        // A 375×667 screen at scale 1, the same size as the fixture's window, so frames below can
        // be compared in whole points.
        UIScreen::setMain(375, 667, 1);
    }
    void TearDown() override { UIApplication::shared().reset(); }
    std::vector<std::string> log;
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
};

TEST_F(UIViewControllerTest, PushPushPopRunTheLifeCycleInOrder) {
    auto a = std::make_shared<Logged>("A", log);
    auto navigation = std::make_shared<UINavigationController>(a);
    // Loading here puts "A load" at the head of the log; the appearance calls follow only once the
    // window is made key and visible.
    navigation->loadViewIfNeeded();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    EXPECT_EQ(log, (std::vector<std::string>{"A load", "A willAppear", "A didAppear"}));

    auto b = std::make_shared<Logged>("B", log);
    auto c = std::make_shared<Logged>("C", log);
    // Cleared so the log holds only the calls caused by the two pushes and the pop.
    log.clear();
    navigation->pushViewController(b, true);
    navigation->pushViewController(c, false);
    // Written as not-unequal: the container's answer must match the top controller's, and C
    // answers true.
    EXPECT_FALSE(navigation->shouldAutorotate() != c->shouldAutorotate()) << "the top decides";
    navigation->popViewControllerAnimated(true);
    // Every swap keeps one order, animated or not, and is complete when the call returns: the
    // incoming controller loads on first use, then outgoing willDisappear, incoming willAppear,
    // outgoing didDisappear, incoming didAppear. B is not loaded again when it returns.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "B load", "A willDisappear", "B willAppear", "A didDisappear", "B didAppear",  //
                       "C load", "B willDisappear", "C willAppear", "B didDisappear", "C didAppear",  //
                       "C willDisappear", "B willAppear", "C didDisappear", "B didAppear"}));
    EXPECT_EQ(navigation->topViewController(), b.get());
    EXPECT_FALSE(navigation->shouldAutorotate()) << "B's answer";
    EXPECT_EQ(b->navigationController(), navigation.get());
    EXPECT_EQ(c->parentViewController(), nullptr) << "a popped controller leaves its parent";
    EXPECT_TRUE(b->view()->isDescendantOfView(window.get()));
    EXPECT_FALSE(c->view()->isDescendantOfView(window.get()));
    // The pushed view sits under a 44-point bar: y 44 and height 667 - 44 = 623.
    EXPECT_EQ(b->view()->frame(), CGRectMake(0, 44, 375, 623)) << "under the bar";

    log.clear();
    // From the stack [A, B] this pops B alone; the next pop finds only the root, returns null and
    // logs nothing, so the log holds just the B-to-A swap.
    navigation->popToRootViewControllerAnimated(false);
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr) << "the root stays";
    EXPECT_EQ(log, (std::vector<std::string>{"B willDisappear", "A willAppear", "B didDisappear", "A didAppear"}));
}

TEST_F(UIViewControllerTest, PresentAndDismissWithCompletions) {
    auto root = std::make_shared<Logged>("Root", log);
    root->loadViewIfNeeded();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto sheet = std::make_shared<Logged>("Sheet", log);
    log.clear();
    // Here the presented controller's willAppear comes before the presenter's willDisappear, and
    // the completion is logged only after both did-calls.
    root->presentViewController(sheet, true, [&] { log.push_back("presented"); });
    EXPECT_EQ(root->presentedViewController(), sheet);
    // A presented controller fills the window: its frame equals the window's bounds.
    EXPECT_EQ(sheet->view()->frame(), window->bounds());
    sheet->dismissViewControllerAnimated(true, [&] { log.push_back("dismissed"); });
    EXPECT_EQ(log, (std::vector<std::string>{"Sheet load", "Sheet willAppear", "Root willDisappear",
                                             "Sheet didAppear", "Root didDisappear", "presented",
                                             "Sheet willDisappear", "Root willAppear", "Sheet didDisappear",
                                             "Root didAppear", "dismissed"}));
    // Dismissal takes the presented view out of the hierarchy.
    EXPECT_EQ(sheet->view()->superview(), nullptr);

    // From a controller whose view is in no window: refused, no completion.
    log.clear();
    auto loose = std::make_shared<Logged>("Loose", log);
    loose->loadViewIfNeeded();
    // The presenter's view is in no window, so the request is dropped: "Other" never loads and the
    // completion never runs, which leaves only "Loose load" in the log.
    loose->presentViewController(std::make_shared<Logged>("Other", log), false, [&] { log.push_back("presented"); });
    EXPECT_EQ(log, (std::vector<std::string>{"Loose load"}));
}

TEST_F(UIViewControllerTest, AnAlertIsFoundByTitleTappedAndDrawn) {
    auto root = std::make_shared<UIViewController>();
    root->loadViewIfNeeded();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto alert = UIAlertController::alertControllerWithTitle("提示", "确定要退出登录吗？");
    std::vector<std::string> chosen;
    alert->addAction({"取消", UIAlertActionStyle::Cancel, [&](const UIAlertAction& a) { chosen.push_back(a.title); }});
    alert->addAction({"确定", UIAlertActionStyle::Default, [&](const UIAlertAction& a) { chosen.push_back(a.title); }});
    // The first field is accepted and set up by its handler; the second request returns false even
    // with a null handler, so an alert keeps at most one field.
    EXPECT_TRUE(alert->addTextFieldWithConfigurationHandler([](UITextField& f) { f.setPlaceholder("密码"); }));
    EXPECT_FALSE(alert->addTextFieldWithConfigurationHandler(nullptr)) << "one field at most";
    root->presentViewController(alert, true);
    // Asserted, because the rest of the test works through this alert's view and field.
    ASSERT_EQ(UIAlertController::presentedAlertWithTitle("提示"), alert.get());
    EXPECT_EQ(UIAlertController::presentedAlertWithTitle("其他"), nullptr);
    EXPECT_TRUE(alert->textField()->isFirstResponder()) << "typing goes to the alert's field";
    EXPECT_TRUE(root->view()->superview()) << "the presenter stays under an alert";

    // The picture is 375×667 at scale 1, matching the window.
    auto renderer = UIGraphicsImageRenderer::make(CGSize{375, 667}, 1);
    {
        // The braces end the context's lifetime before image() reads the result; laying out first
        // gives the alert's subviews their frames before they are drawn.
        auto context = renderer->makeContext();
        window->layoutIfNeeded();
        drawViewHierarchy(*window, *context);
    }
    std::shared_ptr<UIImage> picture = renderer->image();
    EXPECT_TRUE(matchesGolden(Picture{picture->width(), picture->height(), picture->rgba()}, "uikit_alert.png", 2));

    // A tap on the button (through the window, as the host sends it): dismissed, then handled.
    UIView* card = alert->view()->subviews().front().get();
    // Three quarters of the card's width and 20 points above its foot lands in the right half of a
    // side-by-side pair. Since a cancel-style action moves to the left, that half holds the
    // default action added second. The point is converted to window coordinates because
    // sendTouches takes window points.
    CGPoint right = card->convertToWindow(CGPoint{UIAlertController::kWidth * 0.75f, card->bounds().size.height - 20});
    window->sendTouches(UITouchPhase::Began, {UITouch(1, right, 0)});
    window->sendTouches(UITouchPhase::Ended, {UITouch(1, right, 0)});
    // Only the tapped action's handler runs, and the alert is dismissed by the tap, so no alert
    // with that title remains presented.
    EXPECT_EQ(chosen, std::vector<std::string>{"确定"});
    EXPECT_EQ(UIAlertController::presentedAlertWithTitle("提示"), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // An unknown title taps nothing and returns false.
    EXPECT_FALSE(alert->tapActionWithTitle("missing"));
}

// The buttons stand in the order their actions were added; only a cancel-style action moves: to
// the left of two side by side, to the foot of a column. Each button, tapped where it stands, runs
// its own action.
TEST_F(UIViewControllerTest, AnAlertsButtonsKeepTheOrderOfTheirActionsButACancelOne) {
    auto root = std::make_shared<UIViewController>();
    root->loadViewIfNeeded();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    using S = UIAlertActionStyle;
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, S>> actions;
        std::vector<std::string> shown;  // left to right, or top to bottom
    };
    // A destructive action stays in place like a default one; with three actions the buttons form
    // a column and the cancel action drops to its foot.
    const Case cases[] = {
        {"a destructive action, then a default one", {{"取消", S::Destructive}, {"确认", S::Default}}, {"取消", "确认"}},
        {"two default actions", {{"保存", S::Default}, {"跳过", S::Default}}, {"保存", "跳过"}},
        {"a default action, then a cancel one", {{"确定", S::Default}, {"取消", S::Cancel}}, {"取消", "确定"}},
        {"a cancel action, then a default one", {{"取消", S::Cancel}, {"确定", S::Default}}, {"取消", "确定"}},
        {"three, the cancel one first", {{"取消", S::Cancel}, {"拍照", S::Default}, {"相册", S::Destructive}},
         {"拍照", "相册", "取消"}},
        {"one", {{"确定", S::Default}}, {"确定"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto alert = UIAlertController::alertControllerWithTitle("提示", "");
        std::vector<std::string> chosen;
        for (const auto& [title, style] : c.actions)
            alert->addAction({title, style, [&chosen](const UIAlertAction& a) { chosen.push_back(a.title); }});
        // Each pass taps button i, and every tap dismisses the alert, so the alert is presented
        // again at the start of each pass.
        for (size_t i = 0; i < c.shown.size(); ++i) {
            if (!alert->view() || !root->presentedViewController())
                root->presentViewController(alert, false);
            // The card's buttons where they stand, left to right and top to bottom.
            std::vector<UIView*> buttons;
            // The card's buttons are told from its other subviews by keepsTapsFromRecognizers;
            // each button's accessibility label is taken as its title.
            for (const std::shared_ptr<UIView>& v : alert->view()->subviews().front()->subviews())
                if (v->keepsTapsFromRecognizers())
                    buttons.push_back(v.get());
            // Sorting by y, then x, reads a row left to right and a column top to bottom, which is
            // the order the cases list.
            std::sort(buttons.begin(), buttons.end(), [](UIView* a, UIView* b) {
                return std::pair(a->frame().origin.y, a->frame().origin.x) < std::pair(b->frame().origin.y, b->frame().origin.x);
            });
            std::vector<std::string> titles;
            for (UIView* b : buttons)
                titles.push_back(b->accessibilityLabel());
            ASSERT_EQ(titles, c.shown);
            // Tapping the button's midpoint, converted to window coordinates, checks that a button
            // runs its own action wherever it stands.
            CGPoint at = buttons[i]->convertToWindow(CGPoint{buttons[i]->bounds().midX(), buttons[i]->bounds().midY()});
            window->sendTouches(UITouchPhase::Began, {UITouch(1, at, 0)});
            window->sendTouches(UITouchPhase::Ended, {UITouch(1, at, 0)});
            EXPECT_EQ(chosen, std::vector<std::string>{c.shown[i]});
            EXPECT_EQ(root->presentedViewController(), nullptr) << "a tap dismisses the alert";
            chosen.clear();
        }
    }
}

TEST_F(UIViewControllerTest, TabsSwapWithTheLifeCycleInOrderAndATapSelects) {
    // On a 375×812 screen the tab bar is 49 points plus 34 of bottom safe area: 83 tall, starting
    // at y 812 - 83 = 729.
    UIScreen::setMain(375, 812, 1);  // 34 points of safe area at the bottom
    auto tabs = std::make_shared<UITabBarController>();
    auto mine = std::make_shared<Logged>("Mine", log);
    auto welfare = std::make_shared<Logged>("Welfare", log);
    mine->tabBarItem().title = "我的";
    welfare->tabBarItem().title = "福利";
    welfare->tabBarItem().selectedImage = UIImage::imageWithColor(UIColor::redColor());
    tabs->tintColor = UIColor::colorWithRed(0x49 / 255.0f, 0x88 / 255.0f, 0xFD / 255.0f);
    tabs->setViewControllers({mine, welfare});
    window->setFrame(CGRectMake(0, 0, 375, 812));
    tabs->loadViewIfNeeded();
    // The container's view is sized to the resized window before it becomes root, so the frames
    // checked below follow from 375×812.
    tabs->view()->setFrame(window->bounds());
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    EXPECT_EQ(log, (std::vector<std::string>{"Mine load", "Mine willAppear", "Mine didAppear"}));
    EXPECT_EQ(tabs->tabBar().frame(), CGRectMake(0, 812 - 49 - 34, 375, 49 + 34));
    // The selected child fills the space above the bar: 812 - 83 = 729 tall.
    EXPECT_EQ(mine->view()->frame(), CGRectMake(0, 0, 375, 812 - 83));

    std::vector<std::string> chosen;
    tabs->didSelectViewController = [&](UIViewController& c) { chosen.push_back(c.title()); };
    log.clear();
    // A tap on the second half of the bar.
    window->sendTouches(UITouchPhase::Began, {UITouch(1, CGPoint{280, 760}, 0)});
    window->sendTouches(UITouchPhase::Ended, {UITouch(1, CGPoint{280, 760}, 0)});
    // The second tab loads only when first selected, then the same disappear/appear order as a
    // push follows.
    EXPECT_EQ(log, (std::vector<std::string>{"Welfare load", "Mine willDisappear", "Welfare willAppear",
                                             "Mine didDisappear", "Welfare didAppear"}));
    EXPECT_EQ(tabs->selectedViewController(), welfare.get());
    EXPECT_EQ(chosen, (std::vector<std::string>{"Welfare"}));
    // Index 1 of the bar's subviews is taken to be the second tab's button.
    auto& second = static_cast<UIButton&>(*tabs->tabBar().subviews()[1]);
    // The selected tab's title uses the tint colour, and its image is the item's selectedImage.
    EXPECT_EQ(second.titleColorForState(UIControlStateNormal), tabs->tintColor);
    EXPECT_EQ(second.imageForState(UIControlStateNormal), welfare->tabBarItem().selectedImage);
    // The deselected child's view leaves the hierarchy.
    EXPECT_EQ(mine->view()->superview(), nullptr);

    log.clear();
    // Index 1 is already selected and 7 is out of range; both calls leave the selection and the
    // log untouched.
    tabs->setSelectedIndex(1);
    tabs->setSelectedIndex(7);
    EXPECT_TRUE(log.empty()) << "the selected tab again, or none: nothing changes";
}

}  // namespace
}  // namespace velmo::test
