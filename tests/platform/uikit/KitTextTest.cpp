// Text for the screens: the keyboard's will-show and will-hide notes, an input view standing in
// the keyboard's place, text-backed runs and the plain text they make, line spacing in the
// heights, the return key that needs text, and colour emoji drawn in colour.

#include <gtest/gtest.h>

#include "ScreenDriver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

// The keyboard notes posted while alive: name and end frame.
class KeyboardNotes {
public:
    // The constructor registers one observer for each of the three keyboard notifications. Each
    // note is stored with its name and the keyboard frame it carries, in posting order.
    KeyboardNotes() {
        for (const char* name : {UIKeyboardWillChangeFrameNotification, UIKeyboardWillShowNotification,
                                 UIKeyboardWillHideNotification}) {
            ids.push_back(NotificationCenter::defaultCenter().addObserver(name, [this](const Notification& n) {
                notes.push_back({n.name, keyboardFrameOf(n)});
            }));
        }
    }
    // The observers are removed here because their blocks capture this object; a later post would
    // otherwise write into a destroyed recorder.
    ~KeyboardNotes() {
        for (auto id : ids)
            NotificationCenter::defaultCenter().removeObserver(id);
    }
    struct Note {
        std::string name;
        UIKeyboardFrame frame;
    };
    std::vector<Note> notes;

private:
    std::vector<NotificationCenter::ObserverId> ids;
};

// Each frame change posts will-change first. A will-show follows when the end frame overlaps the
// 375 × 667 screen, even by one point (y 666 with height 260). A will-hide follows when the frame
// moves off the screen while the keyboard is shown, and nothing follows when it is already off. A
// frame beside the screen, at x 375, counts as off.
TEST(KitTextTest, KeyboardFramesOnAndOffTheScreenAreWillShowAndWillHide) {
    ScreenDriver driver;
    KeyboardNotes recorder;
    struct Case {
        CGRect frame;
        std::vector<std::string> posted;  // after the will-change note
    };
    const std::string show = UIKeyboardWillShowNotification, hide = UIKeyboardWillHideNotification;
    const Case table[] = {
        {CGRectMake(0, 667, 375, 260), {}},           // off the screen while none shows: nothing more
        {CGRectMake(0, 407, 375, 260), {show}},       // comes up
        {CGRectMake(0, 367, 375, 300), {show}},       // grows while shown
        {CGRectMake(0, 667, 375, 300), {hide}},       // leaves downwards
        {CGRectMake(0, 700, 375, 300), {}},           // already gone
        {CGRectMake(375, 407, 375, 260), {}},         // beside the screen is off it
        {CGRectMake(0, 666, 375, 260), {show}},       // one point on the screen shows
    };
    for (const Case& c : table) {
        recorder.notes.clear();
        postKeyboardFrameChange(UIKeyboardFrame{c.frame, 0.25});
        ASSERT_FALSE(recorder.notes.empty());
        EXPECT_EQ(recorder.notes[0].name, UIKeyboardWillChangeFrameNotification);
        std::vector<std::string> posted;
        for (size_t i = 1; i < recorder.notes.size(); ++i) {
            posted.push_back(recorder.notes[i].name);
            // Every note after will-change carries the posted end frame and its 0.25 s duration
            // unchanged.
            EXPECT_EQ(recorder.notes[i].frame.end, c.frame);
            EXPECT_EQ(recorder.notes[i].frame.duration, 0.25);
        }
        EXPECT_EQ(posted, c.posted) << c.frame.origin.x << "," << c.frame.origin.y;
    }
}

TEST(KitTextTest, AnInputViewStandsAtTheKeyWindowsBottomAndTheNotesCarryItsFrame) {
    ScreenDriver driver;
    KeyboardNotes recorder;
    auto window = std::make_shared<UIWindow>(UIScreen::mainBounds());
    window->makeKeyAndVisible();
    auto text = std::make_shared<UITextView>(CGRectMake(0, 400, 375, 40));
    window->addSubview(text);
    auto emoji = std::make_shared<UIView>(CGRectMake(0, 0, 100, 216));
    text->setInputView(emoji);

    // Becoming first responder puts the input view in the key window at the bottom, at full window
    // width. Its own height of 216 is kept, so y = 667 − 216 = 451, and the 100-point width it was
    // made with is dropped.
    ASSERT_TRUE(driver.tap(*text)) << driver.lastFailure();
    ASSERT_TRUE(text->isFirstResponder());
    EXPECT_EQ(emoji->superview(), window.get());
    EXPECT_EQ(emoji->frame(), CGRectMake(0, 451, 375, 216));
    ASSERT_EQ(recorder.notes.size(), 2u);
    EXPECT_EQ(recorder.notes[1].name, UIKeyboardWillShowNotification);
    EXPECT_EQ(recorder.notes[1].frame.end, CGRectMake(0, 451, 375, 216));

    // A swap shows once reloaded: the old one goes down, the new one comes up.
    auto taller = std::make_shared<UIView>(CGRectMake(0, 0, 375, 260));
    text->setInputView(taller);
    // Setting a new input view alone does not swap what is shown; the old one stays until
    // reloadInputViews.
    EXPECT_EQ(text->shownInputView(), emoji.get());
    recorder.notes.clear();
    text->reloadInputViews();
    EXPECT_EQ(emoji->superview(), nullptr);
    EXPECT_EQ(taller->frame(), CGRectMake(0, 407, 375, 260));
    // The reload posts four notes: will-change and will-hide for the old view, then will-change
    // and will-show for the taller one, placed at 667 − 260 = 407.
    ASSERT_EQ(recorder.notes.size(), 4u);
    EXPECT_EQ(recorder.notes[1].name, UIKeyboardWillHideNotification);
    EXPECT_EQ(recorder.notes[3].name, UIKeyboardWillShowNotification);
    EXPECT_EQ(recorder.notes[3].frame.end, CGRectMake(0, 407, 375, 260));

    // Back to the system keyboard (none here): the input view leaves.
    text->setInputView(nullptr);
    recorder.notes.clear();
    text->reloadInputViews();
    EXPECT_EQ(taller->superview(), nullptr);
    ASSERT_EQ(recorder.notes.size(), 2u);
    EXPECT_EQ(recorder.notes[1].name, UIKeyboardWillHideNotification);
    // With no input view and no system keyboard, a hide note is posted whose end frame sits at the
    // bottom edge, y 667.
    EXPECT_EQ(recorder.notes[1].frame.end.origin.y, 667);

    text->setInputView(emoji);
    text->reloadInputViews();
    recorder.notes.clear();
    // Resigning takes the input view out of the window and posts a will-change and a will-hide.
    EXPECT_TRUE(text->resignFirstResponder());
    EXPECT_EQ(emoji->superview(), nullptr);
    ASSERT_EQ(recorder.notes.size(), 2u);
    EXPECT_EQ(recorder.notes[1].name, UIKeyboardWillHideNotification);
}

TEST(KitTextTest, ATextBackedRunStandsForItsBackingTextAndGoesWholeWhenAnEditTouchesIt) {
    NSTextRunAttributes smile;
    smile.backingText = "[微笑]";
    NSTextRunAttributes red;
    red.foregroundColor = UIColor::redColor();
    // "a" + U+FFFC (3 bytes) + "bc": the picture at bytes 1..4, red over "bc" at 4..6.
    auto make = [&] {
        NSAttributedString text("a\xEF\xBF\xBC" "bc");
        text.addAttributes(smile, 1, 3);
        text.addAttributes(red, 4, 2);
        return text;
    };
    // plainText writes each text-backed run's backing text in place of the bytes it covers.
    EXPECT_EQ(make().plainText(), "a[微笑]bc");
    struct Case {
        const char* what;
        size_t location, removed;
        const char* inserted;
        const char* plain;
        size_t runs;
    };
    // Edits inside the red run stretch it, and edits before a run shift it. Any edit that touches
    // the picture's bytes drops the picture's run whole. Replacing bytes 1 to 5 removes the
    // picture and "b", leaving one run.
    const Case table[] = {
        {"typing before moves both", 0, 0, "xy", "xya[微笑]bc", 2},
        {"typing after keeps both", 6, 0, "!", "a[微笑]bc!", 2},
        {"typing inside the red run grows it", 5, 0, "z", "a[微笑]bzc", 2},
        {"deleting the picture drops its run", 1, 3, "", "abc", 1},
        {"replacing across both", 1, 4, "q", "aqc", 1},
        {"deleting everything", 0, 6, "", "", 0},
    };
    for (const Case& c : table) {
        NSAttributedString text = make();
        text.replaceCharacters(c.location, c.removed, c.inserted);
        EXPECT_EQ(text.runs().size(), c.runs) << c.what;
        EXPECT_EQ(text.plainText(), c.plain) << c.what;
    }
    // The red run's bytes follow typing before it.
    NSAttributedString moved = make();
    moved.replaceCharacters(0, 0, "xy");
    // Inserting two bytes at 0 moves the red run from byte 4 to byte 6.
    EXPECT_EQ(moved.runs()[1].location, 6u);

    // In a text view, typing and deleting keep the runs in step with the text.
    ScreenDriver driver;
    auto window = std::make_shared<UIWindow>(UIScreen::mainBounds());
    window->makeKeyAndVisible();
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 300, 100));
    window->addSubview(view);
    view->setAttributedText(make());
    EXPECT_EQ(view->plainText(), "a[微笑]bc");
    ASSERT_TRUE(view->becomeFirstResponder());
    // Selection ranges count UTF-16 units. The picture character is one unit, so position 2 falls
    // after it, at byte 4.
    view->setSelectedRange(NSRange{2, 0});  // after the picture (one UTF-16 unit)
    UIApplication::shared().insertText("好");
    EXPECT_EQ(view->plainText(), "a[微笑]好bc");
    UIApplication::shared().deleteBackward();
    // The first backspace removes the typed character. The second removes the picture character
    // together with its run, so the backing text leaves the plain text too.
    UIApplication::shared().deleteBackward();
    EXPECT_EQ(view->plainText(), "abc") << "backspace takes the picture whole, and its meaning with it";
    view->setText("plain");
    // Setting plain text drops every run.
    EXPECT_TRUE(view->attributedText().runs().empty());
}

TEST(KitTextTest, LineSpacingAddsToTheUsedHeightOncePerLineBreak) {
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 200, 300));
    view->setFont(UIFont::systemFontOfSize(14));
    view->setText("x");
    float one = view->usedTextHeight();
    view->setText("");
    // Empty text measures the same as one line.
    EXPECT_EQ(view->usedTextHeight(), one) << "an empty text is one line high";
    view->setText("1\n2\n3\n4");
    float four = view->usedTextHeight();
    struct Case {
        float spacing;
        float added;  // over four lines without spacing
    };
    // Spacing is added once per line break: four lines have three breaks, so 5 adds 15 and 10.5
    // adds 31.5. A negative spacing adds nothing. The content size follows the used height within
    // 0.6.
    for (Case c : {Case{0, 0}, Case{5, 15}, Case{10.5f, 31.5f}, Case{-4, 0}}) {
        view->setLineSpacing(c.spacing);
        EXPECT_NEAR(view->usedTextHeight(), four + c.added, 0.6) << c.spacing;
        EXPECT_NEAR(view->contentSize().height, four + c.added, 0.6) << c.spacing;
    }
}

TEST(KitTextTest, TheReturnKeyNeedsTextWhenAskedAndThePlaceholderTakesItsColour) {
    ScreenDriver driver;
    auto window = std::make_shared<UIWindow>(UIScreen::mainBounds());
    window->makeKeyAndVisible();
    struct Delegate : UITextViewDelegate {
        std::vector<std::string> asked;
        bool shouldChangeTextInRange(UITextView&, NSRange, const std::string& text) override {
            asked.push_back(text);
            // The delegate refuses a newline, so pressing return never changes the text.
            return text != "\n";  // return sends, as the comment bar's does
        }
    } delegate;
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 300, 100));
    view->setDelegate(&delegate);
    view->setEnablesReturnKeyAutomatically(true);
    window->addSubview(view);
    // Because the return key needs text, a return on an empty view never reaches the delegate.
    ASSERT_TRUE(driver.type(*view, "\n"));
    EXPECT_TRUE(delegate.asked.empty()) << "the return key does nothing on an empty text";
    ASSERT_TRUE(driver.type(*view, "hi"));
    // The typed word reaches the delegate as one string, not one call per character.
    EXPECT_EQ(delegate.asked, (std::vector<std::string>{"hi"}));
    ASSERT_TRUE(driver.type(*view, "\n"));
    EXPECT_EQ(delegate.asked.back(), "\n");
    EXPECT_EQ(view->text(), "hi");

    view->setText("");
    view->setPlaceholder("说点什么");
    view->setPlaceholderColor(UIColor::redColor());
    view->setFont(UIFont::systemFontOfSize(30));
    EXPECT_TRUE(view->resignFirstResponder());
    driver.runDue();
    int red = 0;
    // The scan runs along y 20 from x 2 to 119 and counts strongly red pixels; the size check
    // skips any reading that is not four bytes.
    for (float x = 2; x < 120; x += 1) {
        std::vector<uint8_t> p = driver.pixelAt(CGPoint{x, 20});
        if (p.size() == 4 && p[0] > 200 && p[1] < 80 && p[2] < 80)
            ++red;
    }
    EXPECT_GT(red, 5) << "the placeholder is drawn in its colour";
}

TEST(KitTextTest, EmojiAreDrawnInColourInLabels) {
    ScreenDriver driver;
    auto window = std::make_shared<UIWindow>(UIScreen::mainBounds());
    window->makeKeyAndVisible();
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 200, 60));
    label->setFont(UIFont::systemFontOfSize(40));
    label->setTextColor(UIColor::blackColor());
    label->setText("\xF0\x9F\x98\x80");  // U+1F600
    window->addSubview(label);
    int coloured = 0;
    // The grid covers every second point from x 2 to 58 and y 5 to 53. It counts pixels with high
    // red, fairly high green and low blue, a colour that black text on white cannot give.
    for (float y = 5; y < 55; y += 2) {
        for (float x = 2; x < 60; x += 2) {
            std::vector<uint8_t> p = driver.pixelAt(CGPoint{x, y});
            if (p.size() == 4 && p[0] > 180 && p[1] > 120 && p[2] < 100)
                ++coloured;  // the face's yellow, never in black text over white
        }
    }
    EXPECT_GT(coloured, 20) << "fonts-noto-color-emoji through pango and cairo";
}

}  // namespace
}  // namespace velmo::test
