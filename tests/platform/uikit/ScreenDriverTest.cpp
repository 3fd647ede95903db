// The screen driver's own cases: what a tap does not reach (covered, hidden, disabled), typing
// through the delegates in their order with "\n" reaching shouldReturn, finding by each key,
// rows, paging, the clock's steps and the logs; the layout check's own faults.

#include <gtest/gtest.h>

#include "ScreenDriver.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

// The button's frame (20, 100, 120, 44) puts its centre at (80, 122), the point the tap and layout
// cases below refer to.
class ScreenDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<UIWindow>(UIScreen::mainBounds());
        window->makeKeyAndVisible();
        button = std::make_shared<UIButton>(CGRectMake(20, 100, 120, 44));
        button->setTitle("登录", UIControlStateNormal);
        button->setAccessibilityIdentifier("login");
        button->addTarget([this](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
        window->addSubview(button);
    }
    // Clears any root view controller a case set, so it doesn't outlive the case.
    void TearDown() override { window->setRootViewController(nullptr); }
    ScreenDriver driver;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIButton> button;
    int taps = 0;
};

// Each case changes one thing, taps the button, checks whether the tap got through and the
// failure's reason, then undoes the change.
TEST_F(ScreenDriverTest, ATapReachesOnlyAViewAPlayerCouldTap) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
        const char* reason;  // null: the tap goes through
    };
    // The cover is 20 high; one case places it over the button's centre and one beside it.
    std::shared_ptr<UIView> cover = std::make_shared<UIView>(CGRectMake(0, 90, 375, 20));
    std::shared_ptr<UIWindow> front = std::make_shared<UIWindow>(UIScreen::mainBounds());
    // Cover at y 110 spans 110–130 and so takes the centre y 122; at y 90 it spans 90–110,
    // overlapping the button's top (100) but not its centre.
    const Case table[] = {
        {"plain", [] {}, [] {}, nullptr},
        {"covered by a sibling over its centre", [&] { cover->setFrame(CGRectMake(0, 110, 375, 20)); window->addSubview(cover); },
         [&] { cover->removeFromSuperview(); }, "covered"},
        {"a sibling beside its centre covers nothing", [&] { cover->setFrame(CGRectMake(0, 90, 375, 20)); window->addSubview(cover); },
         [&] { cover->removeFromSuperview(); }, nullptr},
        {"a view that takes no touches covers nothing",
         [&] { cover->setFrame(CGRectMake(0, 110, 375, 20)); cover->setUserInteractionEnabled(false); window->addSubview(cover); },
         [&] { cover->removeFromSuperview(); cover->setUserInteractionEnabled(true); }, nullptr},
        {"covered by a window in front", [&] { front->makeKeyAndVisible(); front->layer().setBackgroundColor(UIColor::whiteColor()); },
         [&] { front.reset(); }, "covered"},
        {"hidden", [&] { button->setHidden(true); }, [&] { button->setHidden(false); }, "hidden"},
        {"transparent", [&] { button->setAlpha(0); }, [&] { button->setAlpha(1); }, "transparent"},
        {"disabled", [&] { button->setEnabled(false); }, [&] { button->setEnabled(true); }, "disabled"},
        {"removed", [&] { button->removeFromSuperview(); }, [&] { window->addSubview(button); }, "in no window"},
    };
    // Counts the cases whose tap should land; taps must match after every case, so a refused tap
    // must not have fired the target.
    int expected = 0;
    for (const Case& c : table) {
        c.arrange();
        bool tapped = driver.tap(*button);
        EXPECT_EQ(tapped, c.reason == nullptr) << c.what;
        // A refused tap must give a failure text that contains the case's reason.
        if (c.reason)
            EXPECT_NE(driver.lastFailure().find(c.reason), std::string::npos) << c.what << ": " << driver.lastFailure();
        else
            ++expected;
        EXPECT_EQ(taps, expected) << c.what;
        // Restores the button so each case starts from the plain state.
        c.undo();
    }
}

TEST_F(ScreenDriverTest, TypingTapsTheFieldThenSendsTheTextSoTheDelegatesRunInOrder) {
    struct Delegate : UITextFieldDelegate {
        std::vector<std::string> calls;
        bool textFieldShouldBeginEditing(UITextField&) override { calls.push_back("shouldBegin"); return true; }
        void textFieldDidBeginEditing(UITextField&) override { calls.push_back("didBegin"); }
        bool shouldChangeCharactersInRange(UITextField&, NSRange range, const std::string& text) override {
            calls.push_back("change " + std::to_string(range.location) + " " + text);
            return true;
        }
        // Resigning here is what leads to didEnd; returning false still lets the sequence finish.
        bool textFieldShouldReturn(UITextField& f) override {
            calls.push_back("shouldReturn");
            f.resignFirstResponder();
            return false;
        }
        void textFieldDidEndEditing(UITextField&) override { calls.push_back("didEnd"); }
    } delegate;
    auto field = std::make_shared<UITextField>(CGRectMake(20, 200, 300, 40));
    field->setDelegate(&delegate);
    field->setPlaceholder("请输入账号");
    window->addSubview(field);
    // byText also matches a field by its placeholder.
    ASSERT_EQ(driver.byText("请输入账号"), field.get());
    // Shows that "ab" arrives as a single change at location 0 and that "\n" is not inserted but
    // reaches shouldReturn.
    ASSERT_TRUE(driver.type(*field, "ab\n")) << driver.lastFailure();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"shouldBegin", "didBegin", "change 0 ab", "shouldReturn",
                                                         "didEnd"}));
    EXPECT_EQ(field->text(), "ab");
    // A disabled field refuses typing: type returns false and the text stays "ab".
    field->setEnabled(false);
    EXPECT_FALSE(driver.type(*field, "c"));
    EXPECT_EQ(field->text(), "ab");
}

TEST_F(ScreenDriverTest, FindsByEachKeyFrontWindowFirst) {
    EXPECT_EQ(driver.byAccessibilityId("login"), button.get());
    // When a button's title matches, the search returns the button rather than the label inside
    // it.
    EXPECT_EQ(driver.byText("登录"), button.get()) << "the button before its own label";
    EXPECT_EQ(driver.byOutlet("nothing"), nullptr);
    // The first name is matched by byClassName and the second by byOutlet, as the next two checks
    // show.
    button->setLayoutNames("QxLoginButton", "loginBtn");
    EXPECT_EQ(driver.byOutlet("loginBtn"), button.get());
    EXPECT_EQ(driver.byClassName("QxLoginButton"), button.get());
    auto front = std::make_shared<UIWindow>(UIScreen::mainBounds());
    auto other = std::make_shared<UILabel>(CGRectMake(0, 0, 50, 20));
    other->setText("登录");
    front->addSubview(other);
    // Once a front window is key, byText finds the label there before the button in the window
    // behind.
    front->makeKeyAndVisible();
    EXPECT_EQ(driver.byText("登录"), other.get());
    // Text found nowhere makes tapText return false.
    EXPECT_FALSE(driver.tapText("没有"));
}

TEST_F(ScreenDriverTest, AdvanceRunsTimersAndAnimationsInSixtiethsOnTheSteppedClock) {
    std::vector<double> fired;
    // Two main-queue callbacks, due at 0.5 s and at 1 s, each record the driver's clock when they
    // run.
    Dispatch::after(kNanosPerSecond / 2, DispatchQueue::Main, [&] { fired.push_back(driver.now()); });
    Dispatch::after(kNanosPerSecond, DispatchQueue::Main, [&] { fired.push_back(driver.now()); });
    int settled = 0;
    driver.setSettle([&] { ++settled; });
    // At 0.49 s nothing is due; a further 0.01 brings the clock to exactly 0.5 and the first
    // fires.
    driver.advance(0.49);
    EXPECT_TRUE(fired.empty());
    driver.advance(0.01);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0], 0.5, 1e-6);
    driver.advance(0.5);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_NEAR(fired[1], 1.0, 1e-6);
    EXPECT_NEAR(driver.now(), 1.0, 1e-6);
    // One second advanced in sixtieths is 60 steps, and the settle callback runs before each of
    // them.
    EXPECT_GE(settled, 60) << "the test's replies settle before every step";
}

TEST_F(ScreenDriverTest, LogsToastsAlertsOpenedURLsAndThePasteboard) {
    auto toast = std::make_shared<UIView>(CGRectMake(0, 0, 100, 30));
    toast->setAccessibilityIdentifier("toast");
    auto text = std::make_shared<UILabel>(CGRectMake(0, 0, 100, 30));
    text->setText("验证码已发送");
    toast->addSubview(text);
    window->addSubview(toast);
    // The toast stays on screen across two advances but is logged only once.
    driver.advance(0.1);
    driver.advance(0.1);
    EXPECT_EQ(driver.toasts(), (std::vector<std::string>{"验证码已发送"})) << "each toast once";

    auto root = std::make_shared<UIViewController>();
    // The root's view is loaded before the window takes the controller and presents from it.
    root->loadViewIfNeeded();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto alert = UIAlertController::alertControllerWithTitle("提示", "确定关闭？");
    bool chosen = false;
    alert->addAction(UIAlertAction{"确定", UIAlertActionStyle::Default, [&](const UIAlertAction&) { chosen = true; }});
    root->presentViewController(alert, true);
    // Lets the presentation run so the alert is on screen and logged by its title.
    driver.runDue();
    EXPECT_EQ(driver.alerts(), (std::vector<std::string>{"提示"}));
    // A title that the alert has no button for makes tapAlertButton return false.
    EXPECT_FALSE(driver.tapAlertButton("取消"));
    ASSERT_TRUE(driver.tapAlertButton("确定")) << driver.lastFailure();
    EXPECT_TRUE(chosen);

    // Opened URLs and the pasteboard's string are recorded, and each can be read straight back.
    UIApplication::shared().openURL("https://example.com/a");
    EXPECT_EQ(driver.openedURLs(), (std::vector<std::string>{"https://example.com/a"}));
    Pasteboard::general().setString("账号：x");
    EXPECT_EQ(driver.pasteboard(), "账号：x");
    // blocks() returns a list that can be changed in place; an entry pushed here is there on the
    // next call.
    driver.blocks().push_back("success");
    EXPECT_EQ(driver.blocks().size(), 1u);
}

// Each page is 375 wide across 3 pages, so offsets are 0, 375 and 750.
TEST_F(ScreenDriverTest, PagingTurnsOnePageAndRowsAreTappedWhereTheyStand) {
    auto pager = std::make_shared<UIScrollView>(CGRectMake(0, 300, 375, 200));
    pager->setPagingEnabled(true);
    pager->setContentSize(CGSize{375 * 3, 200});
    window->addSubview(pager);
    ASSERT_TRUE(driver.page(*pager, 1)) << driver.lastFailure();
    EXPECT_EQ(pager->contentOffset().x, 375);
    ASSERT_TRUE(driver.page(*pager, 1));
    ASSERT_TRUE(driver.page(*pager, 1));
    // From 750, the last page, a further page forward keeps the offset at 750.
    EXPECT_EQ(pager->contentOffset().x, 750) << "the last page stays";
    ASSERT_TRUE(driver.page(*pager, -1));
    EXPECT_EQ(pager->contentOffset().x, 375);
}


// The layout check finds each kind of fault on a small screen built for it, and nothing on the
// screen as it stands; an exception of the table's form silences only its own fault.
TEST_F(ScreenDriverTest, TheLayoutCheckFindsEachKindOfFault) {
    // A white box at (20, 200); its button at (10, 10) lies inside it, at (30, 210) in the window.
    auto box = std::make_shared<UIView>(CGRectMake(20, 200, 200, 100));
    box->setAccessibilityIdentifier("box");
    box->layer().setBackgroundColor(UIColor::whiteColor());
    window->addSubview(box);
    auto inBox = std::make_shared<UIButton>(CGRectMake(10, 10, 80, 30));
    inBox->setTitle("确定", UIControlStateNormal);
    box->addSubview(inBox);
    // A tab bar whose page holds a clipping pager that runs on under the bar, a button at its foot.
    auto tabs = std::make_shared<UITabBarController>();
    auto page = std::make_shared<UIViewController>();
    page->tabBarItem().title = "我的";
    // The tab bar's window is only made in its case and dropped in that case's undo.
    std::shared_ptr<UIWindow> tabWindow;
    // The clipping pager is 667 high; its button at y 600–640 runs under the tab bar, and its
    // centre (120, 620) reaches the bar's item.
    auto pager = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    pager->setClipsToBounds(true);
    auto foot = std::make_shared<UIButton>(CGRectMake(20, 600, 200, 40));
    foot->setTitle("退出登录", UIControlStateNormal);
    pager->addSubview(foot);
    // A table whose row holds a card that handles touches itself and keeps the row's taps.
    struct Keeper : UIView {
        using UIView::UIView;
        bool passesTouchesUp() const override { return false; }
        void touchesBegan(const UITouchSet&) override {}
    };
    struct Rows : UITableViewDataSource {
        int numberOfRowsInSection(UITableView&, int) override { return 1; }
        std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, NSIndexPath) override {
            auto cell = std::make_shared<UITableViewCell>();
            auto card = std::make_shared<Keeper>(CGRectMake(15, 5, 290, 34));
            card->setAccessibilityIdentifier("card");
            card->layer().setBorderWidth(1);
            card->layer().setBorderColor(UIColor::blackColor());
            // The card is 290 wide; the flexible width mask lets it resize with the cell's content
            // view.
            card->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            cell->contentView().addSubview(card);
            return cell;
        }
    } rows;
    // The row's centre lies at x 187.5, half the table's 375, which the row case's fault names.
    auto table = std::make_shared<UITableView>(CGRectMake(0, 400, 375, 100));
    table->setDataSource(&rows);
    table->setAccessibilityIdentifier("rows");
    // 10 points is less than one line of 14-point text, so this label's case expects a clipped
    // fault.
    auto label = std::make_shared<UILabel>(CGRectMake(20, 560, 200, 10));
    label->setAccessibilityIdentifier("title");
    label->setFont(UIFont::systemFontOfSize(14));

    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
        const char* fault;  // the start of the one line expected; null: none
    };
    // The sheet spans y 90–170, so it covers login's centre (80, 122) = (20 + 60, 100 + 22).
    auto cover = std::make_shared<UIView>(CGRectMake(0, 90, 375, 80));
    cover->setAccessibilityIdentifier("sheet");
    struct EveryTap : UIView {
        using UIView::UIView;
        // Claims every point, so it would take any tap aimed at a view beneath it.
        bool pointInside(CGPoint) const override { return true; }
    };
    // The bar's case expects no fault even though it takes every tap over the views below it.
    auto editingBar = std::make_shared<EveryTap>(CGRectMake(0, 600, 375, 44));
    // A keyboard over the window's foot (216 high from 451), in its place the input view of a
    // field (keys of its own) or none (the system keyboard, which the host only posts).
    const CGRect keyboardUp = CGRectMake(0, 451, 375, 216);
    // The field's window frame depends on commentBar; at y 600 its centre is (10 + 150, 600 + 7 +
    // 15) = (160, 622).
    auto field = std::make_shared<UITextField>(CGRectMake(10, 7, 300, 30));
    field->setAccessibilityIdentifier("comment");
    auto commentBar = std::make_shared<UIView>(CGRectMake(0, 150, 375, 44));
    commentBar->setAccessibilityIdentifier("commentBar");
    commentBar->addSubview(field);
    // The keys view is 216 high, the same height as keyboardUp, and stands in as the field's input
    // view.
    auto keys = std::make_shared<UIView>(CGRectMake(0, 0, 375, 216));
    keys->layer().setBackgroundColor(UIColor::whiteColor());
    auto key = std::make_shared<UIButton>(CGRectMake(10, 10, 44, 44));
    key->setTitle("😀", UIControlStateNormal);
    keys->addSubview(key);
    // underKeys at y 560–590 falls inside the keyboard area from 451, yet its case expects no
    // fault.
    auto underKeys = std::make_shared<UIButton>(CGRectMake(20, 560, 100, 30));
    underKeys->setTitle("领取", UIControlStateNormal);
    // A white strip from a holder's foot down to the screen's, as a comment bar lays under itself.
    auto holder = std::make_shared<UIView>(CGRectMake(0, 300, 375, 300));
    holder->setAccessibilityIdentifier("holder");
    // In the window the strip starts at 300 + 151 = 451 and ends at 667, exactly the keyboard's
    // area.
    auto strip = std::make_shared<UIView>(CGRectMake(0, 151, 375, 216));
    strip->setAccessibilityIdentifier("strip");
    strip->layer().setBackgroundColor(UIColor::whiteColor());
    holder->addSubview(strip);
    // Shared undo for the keyboard cases: ends the editing, posts the keyboard below the screen (y
    // 667), drops the input view and removes the views those cases add.
    auto keyboardDown = [&] {
        field->resignFirstResponder();
        postKeyboardFrameChange(UIKeyboardFrame{CGRectMake(0, 667, 375, 216), 0});
        field->setInputView(nullptr);
        for (UIView* v : std::initializer_list<UIView*>{commentBar.get(), underKeys.get(), holder.get()})
            v->removeFromSuperview();
    };
    // Content 150 high but a button at y 160, past anything the scroll view can reach.
    auto scroller = std::make_shared<UIScrollView>(CGRectMake(0, 400, 375, 100));
    // Only 90 high; content 750 wide makes two pages of 375.
    auto footPager = std::make_shared<UIScrollView>(CGRectMake(0, 300, 375, 90));
    // Each case arranges one screen and names the single fault expected, or none; its undo
    // restores the shared views for the cases after it.
    const Case table_[] = {
        {"a screen that lies right", [] {}, [] {}, nullptr},
        {"a control covered by a view over its centre", [&] { window->addSubview(cover); }, [&] { cover->removeFromSuperview(); },
         "covered: login: a tap at (80, 122) reaches sheet"},
        {"a control under a bar that takes every tap while it edits (ending the editing)",
         [&] { window->addSubview(editingBar); }, [&] { editingBar->removeFromSuperview(); }, nullptr},
        {"a control outside its superview", [&] { inBox->setFrame(CGRectMake(150, 10, 80, 30)); },
         [&] { inBox->setFrame(CGRectMake(10, 10, 80, 30)); }, "outside: box > \"确定\": (170, 210, 80, 30) leaves its superview box"},
        {"a box past the screen", [&] { box->setFrame(CGRectMake(200, 200, 200, 100)); },
         [&] { box->setFrame(CGRectMake(20, 200, 200, 100)); }, "outside: box: (200, 200, 200, 100) leaves its window"},
        {"a control under the tab bar",
         [&] {
             // Builds the tab screen only here, so earlier cases never see the tab window.
             tabs->setViewControllers({page});
             tabs->loadViewIfNeeded();
             tabWindow = std::make_shared<UIWindow>(UIScreen::mainBounds());
             tabWindow->setRootViewController(tabs);
             tabWindow->makeKeyAndVisible();
             page->view()->addSubview(pager);
         },
         [&] {
             pager->removeFromSuperview();
             // Clearing the root first, then dropping the window, leaves no tab bar to cover later
             // cases.
             tabWindow->setRootViewController(nullptr);
             tabWindow.reset();
         },
         "covered: \"退出登录\": a tap at (120, 620) reaches \"我的\""},
        {"a control past what its scroll view scrolls to",
         [&] {
             scroller->setContentSize(CGSize{375, 150});
             auto low = std::make_shared<UIButton>(CGRectMake(20, 160, 100, 30));
             low->setTitle("退出登录", UIControlStateNormal);
             scroller->addSubview(low);
             scroller->setContentOffset(CGPoint{0, 100});
             scroller->setAccessibilityIdentifier("page");
             window->addSubview(scroller);
         },
         [&] { scroller->removeFromSuperview(); },
         "outside: page > \"退出登录\": (20, 160, 100, 30) lies past what page scrolls to (0, 0, 375, 150)"},
        {"a bar under a pager's foot, beside a page scrolled out of sight",
         [&] {
             footPager->setContentSize(CGSize{750, 0});
             footPager->setPagingEnabled(true);
             footPager->setAccessibilityIdentifier("pager");
             // The first page (one that keeps its touches) taller than the pager, its bar past
             // the foot; the second page's button merely out of sight.
             auto first = std::make_shared<Keeper>(CGRectMake(0, 0, 375, 150));
             // send at y 120–150 lies past the pager's 90-high foot, giving the one fault; second
             // at x 400 sits on the second page, out of sight but not a fault.
             auto send = std::make_shared<UIButton>(CGRectMake(300, 120, 50, 30));
             send->setTitle("发送", UIControlStateNormal);
             first->addSubview(send);
             auto second = std::make_shared<UIButton>(CGRectMake(400, 20, 100, 30));
             second->setTitle("领取", UIControlStateNormal);
             footPager->addSubview(first);
             footPager->addSubview(second);
             window->addSubview(footPager);
         },
         [&] { footPager->removeFromSuperview(); },
         "outside: pager > \"发送\": (300, 120, 50, 30) lies past what pager scrolls to (0, 0, 750, 90)"},
        {"a control and a strip under the keys standing for the keyboard, a field editing above",
         [&] {
             // Makes this window key again before the field takes first responder.
             window->makeKeyAndVisible();
             window->addSubview(commentBar);
             window->addSubview(underKeys);
             window->addSubview(holder);
             field->setInputView(keys);
             ASSERT_TRUE(field->becomeFirstResponder());
             // The input view is expected at the screen's foot, at exactly keyboardUp.
             ASSERT_EQ(keyboardFrameOnScreen(), keyboardUp);
         },
         keyboardDown, nullptr},
        {"the same under the system keyboard", [&] {
             window->addSubview(commentBar);
             window->addSubview(underKeys);
             window->addSubview(holder);
             ASSERT_TRUE(field->becomeFirstResponder());
             // With no input view, only the posted frame stands for the keyboard.
             postKeyboardFrameChange(UIKeyboardFrame{keyboardUp, 0});
         },
         keyboardDown, nullptr},
        {"a bar under the keyboard, its field editing",
         [&] {
             // At y 600 the bar lies under the keyboard from 451, so its editing field is reported
             // as covered.
             commentBar->setFrame(CGRectMake(0, 600, 375, 44));
             window->addSubview(commentBar);
             ASSERT_TRUE(field->becomeFirstResponder());
             postKeyboardFrameChange(UIKeyboardFrame{keyboardUp, 0});
         },
         [&] {
             keyboardDown();
             // Puts the bar back at y 150 for the cases that follow.
             commentBar->setFrame(CGRectMake(0, 150, 375, 44));
         },
         "covered: commentBar > comment: a tap at (160, 622) lies under the keyboard (0, 451, 375, 216)"},
        {"a row whose card keeps its taps", [&] { window->addSubview(table); }, [&] { table->removeFromSuperview(); },
         "stopped: rows: a tap at (187.5, 422) stops at rows > card, which keeps it"},
        {"a label less tall than its line", [&] { label->setText("角色名：剑客"); window->addSubview(label); },
         [&] { label->removeFromSuperview(); }, "clipped: title: 10 pt high, a line of its text 2"},
        {"a label that ends through its second line",
         [&] {
             // The text runs past the two lines a 30-high label holds, so the label is reported as
             // clipped.
             label->setFrame(CGRectMake(20, 540, 120, 30));
             label->setNumberOfLines(2);
             label->setText("12月20日凌晨2点至4点停服维护，请提前下线。");
             window->addSubview(label);
         },
         [&] { label->removeFromSuperview(); }, "clipped: title: 30 pt high, through line 2 of its 41"},
        {"a folded label ends at a whole line",
         [&] {
             // A height of two whole lines with unlimited lines gives no fault.
             label->setFrame(CGRectMake(20, 540, 120, std::ceil(2 * label->lineHeight())));
             label->setNumberOfLines(0);
             window->addSubview(label);
         },
         [&] { label->removeFromSuperview(); }, nullptr},
    };
    // runDue runs pending work before each check; a case with a fault must give exactly one line,
    // beginning with the expected text (rfind at 0 is a prefix test).
    for (const Case& c : table_) {
        c.arrange();
        driver.runDue();
        std::vector<std::string> faults = driver.checkLayout();
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << c.what << ": " << ::testing::PrintToString(faults);
        } else {
            ASSERT_EQ(faults.size(), 1u) << c.what << ": " << ::testing::PrintToString(faults);
            EXPECT_EQ(faults[0].rfind(c.fault, 0), 0u) << c.what << ": " << faults[0];
        }
        c.undo();
    }
    // With the cover back over login, the only fault left is the covered one the exceptions below
    // name.
    window->addSubview(cover);
    std::vector<host::LayoutException> excepted;
    std::string error;
    // An exception needs the fault, the view and a reason.
    ASSERT_TRUE(host::parseLayoutExceptions(R"([{"fault": "covered", "view": "login", "reason": "a test's"}])", excepted, error))
        << error;
    // An exception for covered on login silences that fault.
    EXPECT_TRUE(host::checkLayout(excepted).empty());
    // An exception for a different fault on the same view leaves the covered fault reported.
    EXPECT_EQ(host::checkLayout({{"outside", "login", "another fault"}}).size(), 1u);
    // Refused: an object rather than a list, an entry with no reason, and an unknown fault kind.
    for (const char* bad : {R"({})", R"([{"fault": "covered", "view": "login"}])",
                            R"([{"fault": "crooked", "view": "login", "reason": "no such fault"}])"})
        EXPECT_FALSE(host::parseLayoutExceptions(bad, excepted, error)) << bad;
}

}  // namespace
}  // namespace velmo::test
