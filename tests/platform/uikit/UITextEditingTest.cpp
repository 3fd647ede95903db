// What the text views add for the runtime's input boxes: an input method's marked text, a text
// view's scrolling, the caret and the underline they draw, caret moves, selection and editing at
// the caret, and a first responder that moves among its siblings without ending its editing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace velmo::platform;

TEST(UITextEditingTest, MarkedTextCountsAsTextUntilACommitReplacesIt) {
    UIApplication::shared().reset();
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 200, 40));
    int changes = 0;
    field->addTarget([&](UIControl&) { ++changes; }, UIControlEventEditingChanged);
    ASSERT_TRUE(field->becomeFirstResponder());
    UIApplication::shared().insertText("a");
    UIApplication::shared().setMarkedText("n");
    UIApplication::shared().setMarkedText("ni");
    EXPECT_EQ(field->text(), "ani");
    EXPECT_TRUE(field->hasMarkedText());
    // Backspace takes from the composition first.
    UIApplication::shared().deleteBackward();
    EXPECT_EQ(field->text(), "an");
    EXPECT_TRUE(field->hasMarkedText());
    UIApplication::shared().insertText("你");
    EXPECT_EQ(field->text(), "a你");
    EXPECT_FALSE(field->hasMarkedText());
    // An empty composition ends it, removing what was marked.
    UIApplication::shared().setMarkedText("x");
    UIApplication::shared().setMarkedText("");
    EXPECT_EQ(field->text(), "a你");
    EXPECT_EQ(changes, 7);
    // Text set by code drops the mark.
    UIApplication::shared().setMarkedText("y");
    field->setText("z");
    EXPECT_FALSE(field->hasMarkedText());
    UIApplication::shared().reset();
}

TEST(UITextEditingTest, ATextViewScrollsToItsEndOnlyWhenTheContentIsTaller) {
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 100, 40));
    view->setFont(UIFont::systemFontOfSize(12));
    view->setText("one");
    view->scrollToEnd();
    EXPECT_EQ(view->contentOffset().y, 0);
    float oneLine = view->contentSize().height;
    view->setText("one\ntwo\nthree\nfour\nfive");
    EXPECT_GT(view->contentSize().height, 4 * oneLine);
    view->scrollToEnd();
    EXPECT_FLOAT_EQ(view->contentOffset().y, view->contentSize().height - 40);
    // Insets count in the content's height; long words wrap at the width.
    view->setContentInset(UIEdgeInsetsMake(5, 0, 7, 0));
    EXPECT_GT(view->contentSize().height, 5 * oneLine + 11);
    view->setText("wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww end");
    EXPECT_GT(view->contentSize().height, 2 * oneLine);
}

TEST(UITextEditingTest, AFirstResponderMovedAmongItsSiblingsKeepsEditing) {
    UIApplication::shared().reset();
    auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 200, 40));
    parent->addSubview(field);
    parent->addSubview(std::make_shared<UIView>());
    ASSERT_TRUE(field->becomeFirstResponder());
    parent->addSubview(field);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(parent->subviews().back(), field);
    parent->insertSubview(field, 0);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(parent->subviews().size(), 2u);
    // Into another parent it leaves its window's place first: editing ends.
    auto other = std::make_shared<UIView>();
    other->addSubview(field);
    EXPECT_FALSE(field->isFirstResponder());
    UIApplication::shared().reset();
}

TEST(UITextEditingTest, TheEditingFieldDrawsACaretAfterItsText) {
    UIApplication::shared().reset();
    UIScreen::setMain(100, 40, 1);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 100, 40));
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 100, 40));
    field->setTextColor(UIColor{0, 0, 0, 1});
    field->setText("ab");
    window->addSubview(field);
    window->makeKeyAndVisible();
    // The caret's colour, in columns right of the text only while the field edits.
    auto caretColumns = [&] {
        std::vector<uint8_t> rgba(100 * 40 * 4, 255);
        UIScreenPicture picture{rgba.data(), 100, 40};
        UIApplication::shared().composeWindows(picture);
        int columns = 0;
        for (int x = 0; x < 100; ++x) {
            const uint8_t* p = &rgba[(20 * 100 + x) * 4];
            columns += p[2] > 200 && p[0] < 80;  // UIKit's blue tint
        }
        return columns;
    };
    EXPECT_EQ(caretColumns(), 0);
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setNeedsDisplay();
    EXPECT_GE(caretColumns(), 1);
    UIApplication::shared().reset();
}

// Keys as a hardware keyboard sends them: "<" and ">" the left and right arrows, "A" and "V" the
// up and down arrows, "^" Home, "$" End, a leading "S" holds shift, "bs" backspace, "del" the
// forward delete; "+text" types the text.
void press(const std::vector<std::string>& keys) {
    UIApplication& application = UIApplication::shared();
    for (const std::string& key : keys) {
        bool shift = key.size() == 2 && key[0] == 'S';
        char move = shift ? key[1] : key.size() == 1 ? key[0] : 0;
        if (key[0] == '+')
            application.insertText(key.substr(1));
        else if (key == "bs")
            application.deleteBackward();
        else if (key == "del")
            application.deleteForward();
        else if (move == '<')
            application.moveCaret(UITextMove::Left, shift);
        else if (move == '>')
            application.moveCaret(UITextMove::Right, shift);
        else if (move == '^')
            application.moveCaret(UITextMove::LineStart, shift);
        else if (move == '$')
            application.moveCaret(UITextMove::LineEnd, shift);
        else if (move == 'A')
            application.moveCaret(UITextMove::Up, shift);
        else if (move == 'V')
            application.moveCaret(UITextMove::Down, shift);
        else
            ADD_FAILURE() << "no key " << key;
    }
}

// A text view or a field of that frame, editing, in a fresh application.
std::shared_ptr<UITextInputView> editingBox(bool multiline, CGRect frame, float fontSize = 0) {
    UIApplication::shared().reset();
    std::shared_ptr<UITextInputView> view;
    if (multiline)
        view = std::make_shared<UITextView>(frame);
    else
        view = std::make_shared<UITextField>(frame);
    if (fontSize > 0)
        view->setFont(UIFont::systemFontOfSize(fontSize));
    EXPECT_TRUE(view->becomeFirstResponder());
    return view;
}

std::string spelled(const std::vector<std::string>& keys) {
    std::string out;
    for (const std::string& key : keys)
        out += key + " ";
    return out;
}

TEST(UITextEditingTest, KeysMoveTheCaretGrowTheSelectionAndEditThere) {
    // Ranges in UTF-16 units: the emoji is a surrogate pair, the family eight units with its
    // joiners, the flag two pairs; each moves and goes as one character.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string flag = "\U0001F1EB\U0001F1F7";
    struct Case {
        bool multiline;
        std::vector<std::string> keys;
        std::string text;
        NSRange selection;
    };
    const Case cases[] = {
        {false, {"+abc", "<", "<", "+X"}, "aXbc", {2, 0}},
        {false, {"+abc", "^", "+X"}, "Xabc", {1, 0}},
        {false, {"+abc", "^", "del"}, "bc", {0, 0}},
        {false, {"+abc", "del", "<", "bs"}, "ac", {1, 0}},
        {false, {"+abc", ">", "^", "<", "bs"}, "abc", {0, 0}},
        {false, {"+abcd", "<", "S<", "S<"}, "abcd", {1, 2}},
        {false, {"+abcd", "<", "S<", "S<", "+Z"}, "aZd", {2, 0}},
        {false, {"+abcd", "^", "S>", "S>", "S<"}, "abcd", {0, 1}},
        {false, {"+abc", "S^"}, "abc", {0, 3}},
        {false, {"+abc", "S^", "<"}, "abc", {0, 0}},
        {false, {"+abc", "S^", ">"}, "abc", {3, 0}},
        {false, {"+abc", "S^", "bs"}, "", {0, 0}},
        {false, {"+abc", "<", "S$", "del"}, "ab", {2, 0}},
        {false, {"+a\U0001F600b", "<", "<"}, "a\U0001F600b", {1, 0}},
        {false, {"+a\U0001F600b", "<", "bs"}, "ab", {1, 0}},
        {false, {"+a\U0001F600", "<", "del"}, "a", {1, 0}},
        {false, {"+x" + family + "y", "<", "<", "S<"}, "x" + family + "y", {0, 1}},
        {false, {"+x" + family + "y", "<", "bs"}, "xy", {1, 0}},
        {false, {"+x" + flag, "^", ">", "S>"}, "x" + flag, {1, 4}},
        {false, {"+x" + flag, "bs"}, "x", {1, 0}},
        // A text view's Home and End stop at its line breaks.
        {true, {"+ab\ncd", "^"}, "ab\ncd", {3, 0}},
        {true, {"+ab\ncd", "^", "<", "^", "+X"}, "Xab\ncd", {1, 0}},
        {true, {"+ab\ncd", "^", "<", "<", "$"}, "ab\ncd", {2, 0}},
        {true, {"+ab\ncd", "^", "S<", "S^"}, "ab\ncd", {0, 3}},
        {true, {"+ab\ncd", "^", "bs", "+\n"}, "ab\ncd", {3, 0}},
    };
    for (const Case& c : cases) {
        std::shared_ptr<UITextInputView> view =
            editingBox(c.multiline, c.multiline ? CGRectMake(0, 0, 200, 80) : CGRectMake(0, 0, 200, 40));
        press(c.keys);
        EXPECT_EQ(view->text(), c.text) << spelled(c.keys);
        EXPECT_EQ(view->selectedRange(), c.selection) << spelled(c.keys);
    }
    UIApplication::shared().reset();
}

// Up and down go to the line above and below at the caret's x, which successive moves keep;
// beyond the first or last line they go to the text's start or end. A field has one line.
TEST(UITextEditingTest, UpAndDownMoveBetweenLinesKeepingTheCaretsColumn) {
    struct Case {
        bool multiline;
        std::vector<std::string> keys;
        NSRange selection;
    };
    // Lines "abc", "de", "fghij": units a0 b1 c2 \n3 d4 e5 \n6 f7 .. j11, the end 12.
    const std::string lines = "+abc\nde\nfghij";
    const Case cases[] = {
        {true, {"+abc\nabc", "<", "A"}, {2, 0}},
        {true, {"+abc\nabc", "^", ">", "A", "V"}, {5, 0}},
        {true, {lines, "A"}, {6, 0}},              // the shorter line's end
        {true, {lines, "A", "A"}, {3, 0}},         // the column kept past the short line
        {true, {lines, "A", "A", "A"}, {0, 0}},    // up from the first line: the start
        {true, {lines, "A", "A", "A", "V"}, {6, 0}},
        {true, {lines, "^", "A", "A"}, {0, 0}},
        {true, {lines, "^", "V"}, {12, 0}},        // down from the last line: the end
        {true, {lines, "^", "SA"}, {4, 3}},
        {true, {lines, "^", "SA", "SV"}, {7, 0}},
        {true, {lines, "A", "<", "A"}, {1, 0}},  // a sideways move forgets the column
        {true, {"+\U0001F600\U0001F600\nab", "A"}, {2, 0}},
        {false, {"+abc", "<", "A"}, {0, 0}},
        {false, {"+abc", "^", "V"}, {3, 0}},
        {false, {"+abc", "<", "SA"}, {0, 2}},
    };
    for (const Case& c : cases) {
        std::shared_ptr<UITextInputView> view =
            editingBox(c.multiline, c.multiline ? CGRectMake(0, 0, 300, 200) : CGRectMake(0, 0, 300, 40), 14);
        press(c.keys);
        EXPECT_EQ(view->selectedRange(), c.selection) << spelled(c.keys);
    }
    // A wrapped paragraph's lines are lines too: down from its start stays inside it.
    auto narrow = std::make_shared<UITextView>(CGRectMake(0, 0, 60, 200));
    narrow->setFont(UIFont::systemFontOfSize(14));
    ASSERT_TRUE(narrow->becomeFirstResponder());
    press({"+aaa aaa aaa aaa aaa", "^", "V"});
    EXPECT_GT(narrow->selectedRange().location, 0u);
    EXPECT_LT(narrow->selectedRange().location, 19u);
    UIApplication::shared().reset();
}

// A touch that ends in a box makes it edit and puts the caret at the nearest boundary between
// whole characters, wherever the text stands (aligned, wrapped, hidden behind dots).
TEST(UITextEditingTest, ATouchPutsTheCaretAtTheNearestCharacterBoundary) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    enum Where { Before, After, Beyond, InLeftQuarter, InRightQuarter, BelowAll };
    struct Case {
        bool multiline;
        std::string text;
        size_t at;  // the boundary (UTF-16 units) the touch is placed by
        Where where;
        size_t to;  // the boundary that takes the caret; for the quarters, the one after `at`
        NSTextAlignment alignment = NSTextAlignment::Left;
        bool secure = false;
    };
    const Case cases[] = {
        {false, "abcd", 2, Before, 2},
        {false, "abcd", 2, After, 2},
        {false, "abcd", 4, Beyond, 4},
        {false, "abcd", 0, Before, 0},
        {false, "abcd", 1, InLeftQuarter, 1},
        {false, "abcd", 1, InRightQuarter, 2},
        {false, "x" + family + "y", 1, InLeftQuarter, 1},
        {false, "x" + family + "y", 1, InRightQuarter, 9},
        {false, "abcd", 0, Before, 0, NSTextAlignment::Center},
        {false, "abcd", 3, After, 3, NSTextAlignment::Right},
        {false, "abcd", 2, After, 2, NSTextAlignment::Left, true},
        {true, "ab\ncd\nef", 4, After, 4},
        {true, "ab\ncd\nef", 4, Beyond, 5},  // past a line's end: before its line break
        {true, "ab\ncd\nef", 6, BelowAll, 6},
        {true, "ab\ncd\nef", 0, Before, 0, NSTextAlignment::Center},
    };
    for (const Case& c : cases) {
        UIApplication::shared().reset();
        UIScreen::setMain(300, 200, 1);
        auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 300, 200));
        std::shared_ptr<UITextInputView> view;
        if (c.multiline)
            view = std::make_shared<UITextView>(CGRectMake(0, 0, 300, 200));
        else
            view = std::make_shared<UITextField>(CGRectMake(0, 0, 300, 40));
        view->setFont(UIFont::systemFontOfSize(16));
        view->setTextAlignment(c.alignment);
        view->setSecureTextEntry(c.secure);
        view->setText(c.text);
        window->addSubview(view);
        window->makeKeyAndVisible();
        CGRect r = view->caretRect(c.at);
        float middle = r.origin.y + r.size.height / 2;
        float next = c.where == InLeftQuarter || c.where == InRightQuarter ? view->caretRect(c.to).origin.x : 0;
        CGPoint point;
        switch (c.where) {
        case Before: point = {std::max(r.origin.x - 1, 0.5f), middle}; break;
        case After: point = {r.origin.x + 1, middle}; break;
        case Beyond: point = {r.origin.x + 40, middle}; break;
        case InLeftQuarter: point = {r.origin.x + (next - r.origin.x) / 4, middle}; break;
        case InRightQuarter: point = {r.origin.x + (next - r.origin.x) * 3 / 4, middle}; break;
        case BelowAll: point = {r.origin.x + 1, r.origin.y + 3 * r.size.height}; break;
        }
        ASSERT_FALSE(view->isFirstResponder());
        window->sendTouches(UITouchPhase::Began, {UITouch(1, point, 0)});
        window->sendTouches(UITouchPhase::Ended, {UITouch(1, point, 0)});
        EXPECT_TRUE(view->isFirstResponder());
        EXPECT_EQ(view->selectedRange(), (NSRange{c.to, 0}))
            << c.text << " at " << c.at << " where " << int(c.where) << " (" << point.x << ", " << point.y << ")";
    }
    // A touch commits a composition as it stands, then places the caret.
    UIApplication::shared().reset();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 300, 200));
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 300, 40));
    window->addSubview(field);
    window->makeKeyAndVisible();
    ASSERT_TRUE(field->becomeFirstResponder());
    press({"+ab"});
    UIApplication::shared().setMarkedText("ni");
    CGPoint start{0.5f, 20};
    window->sendTouches(UITouchPhase::Began, {UITouch(2, start, 0)});
    window->sendTouches(UITouchPhase::Ended, {UITouch(2, start, 0)});
    EXPECT_FALSE(field->hasMarkedText());
    EXPECT_EQ(field->text(), "abni");
    EXPECT_EQ(field->selectedRange(), (NSRange{0, 0}));
    UIApplication::shared().reset();
}

// A text view scrolls, as little as it takes and within its content, to keep the caret in view
// when typing or a key moves it; text that fits never scrolls.
TEST(UITextEditingTest, ATextViewScrollsTheCaretIntoView) {
    UIApplication::shared().reset();
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 120, 40));
    view->setFont(UIFont::systemFontOfSize(12));
    ASSERT_TRUE(view->becomeFirstResponder());
    auto caretShows = [&] {
        CGRect r = view->caretRect();
        return r.origin.y >= -0.01f && r.origin.y + r.size.height <= 40.01f;
    };
    auto offsetInContent = [&] {
        float y = view->contentOffset().y;
        return y >= 0 && y <= view->contentSize().height - 40 + 0.01f;
    };
    press({"+1\n2\n3\n4\n5\n6"});
    EXPECT_GT(view->contentOffset().y, 0);
    EXPECT_TRUE(caretShows());
    float bottom = view->contentOffset().y;
    const std::vector<std::vector<std::string>> steps = {{"A"}, {"A"}, {"A"}, {"A"}, {"A"}, {"V"}, {"V"}, {"V"},
                                                         {"V"}, {"V"}, {"^", "SA", "SA"}, {"$"}, {"V"}, {"V"}};
    for (const std::vector<std::string>& keys : steps) {
        press(keys);
        EXPECT_TRUE(caretShows()) << keys.back() << " at " << view->selectedRange().location;
        EXPECT_TRUE(offsetInContent()) << view->contentOffset().y;
        if (view->selectedRange().location == 0) {
            EXPECT_EQ(view->contentOffset().y, 0);
        }
    }
    EXPECT_FLOAT_EQ(view->contentOffset().y, bottom);
    // The bar's way: its selection scrolled into view on request.
    view->setContentOffset(CGPoint{0, 0});
    view->scrollRangeToVisible(view->selectedRange());
    EXPECT_FLOAT_EQ(view->contentOffset().y, bottom);
    // Text that fits, even drawn from above the top by a negative inset, stays where it is.
    auto fits = std::make_shared<UITextView>(CGRectMake(0, 0, 120, 80));
    fits->setContentInset(UIEdgeInsetsMake(-10, -5, -100, 0));
    ASSERT_TRUE(fits->becomeFirstResponder());
    press({"+a\nb", "A"});
    EXPECT_EQ(fits->contentOffset().y, 0);
    UIApplication::shared().reset();
}

// The delegate is asked with the range an edit replaces, as UIKit asks it, and a refusal leaves
// text and caret alone.
TEST(UITextEditingTest, TheDelegateIsAskedWithTheRangeAtTheCaret) {
    struct Recorder : UITextFieldDelegate {
        std::vector<std::string> asked;
        bool allow = true;
        bool shouldChangeCharactersInRange(UITextField&, NSRange range, const std::string& text) override {
            asked.push_back(std::to_string(range.location) + "," + std::to_string(range.length) + " " + text);
            return allow;
        }
    } recorder;
    UIApplication::shared().reset();
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 200, 40));
    field->setDelegate(&recorder);
    ASSERT_TRUE(field->becomeFirstResponder());
    press({"+a\U0001F600c", "<", "+b", "S<", "S<", "+Z", "bs", "^", "del"});
    EXPECT_EQ(field->text(), "c");
    EXPECT_EQ(recorder.asked, (std::vector<std::string>{"0,0 a\U0001F600c", "3,0 b", "1,3 Z", "1,1 ", "0,1 "}));
    recorder.allow = false;
    press({"$", "<", "bs", "+q"});
    EXPECT_EQ(field->text(), "c");
    EXPECT_EQ(field->selectedRange(), (NSRange{0, 0}));
    UIApplication::shared().reset();
}

TEST(UITextEditingTest, ACompositionStartsAtTheCaretAndASetSelectionKeepsCharactersWhole) {
    UIApplication::shared().reset();
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 200, 40));
    ASSERT_TRUE(field->becomeFirstResponder());
    press({"+abc", "<", "S<"});
    UIApplication::shared().setMarkedText("n");
    UIApplication::shared().setMarkedText("ni");
    EXPECT_EQ(field->text(), "anic");
    EXPECT_EQ(field->selectedRange(), (NSRange{3, 0}));
    UIApplication::shared().insertText("\u4F60");
    EXPECT_EQ(field->text(), "a\u4F60c");
    EXPECT_EQ(field->selectedRange(), (NSRange{2, 0}));
    // A move commits the composition as it stands.
    UIApplication::shared().setMarkedText("x");
    press({"^"});
    EXPECT_FALSE(field->hasMarkedText());
    EXPECT_EQ(field->text(), "a\u4F60xc");

    field->setText("\U0001F600z");
    EXPECT_EQ(field->selectedRange(), (NSRange{3, 0}));
    field->setSelectedRange(NSRange{1, 0});
    EXPECT_EQ(field->selectedRange(), (NSRange{2, 0}));
    field->setSelectedRange(NSRange{0, 1});
    EXPECT_EQ(field->selectedRange(), (NSRange{0, 2}));
    field->setSelectedRange(NSRange{2, 100});
    EXPECT_EQ(field->selectedRange(), (NSRange{2, 1}));
    UIApplication::shared().reset();
}

// The caret's columns and rows in the tint colour, in a picture of the window.
struct CaretPixels {
    int left = -1, right = -1, top = -1, bottom = -1;
};

CaretPixels caretIn(int width, int height) {
    std::vector<uint8_t> rgba(size_t(width * height * 4), 255);
    UIScreenPicture picture{rgba.data(), width, height};
    UIApplication::shared().composeWindows(picture);
    CaretPixels found;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[size_t((y * width + x) * 4)];
            if (!(p[2] > 200 && p[0] < 80 && p[1] < 160))  // UIKit's blue tint, not its light selection
                continue;
            found.left = found.left < 0 ? x : std::min(found.left, x);
            found.right = std::max(found.right, x);
            found.top = found.top < 0 ? y : std::min(found.top, y);
            found.bottom = std::max(found.bottom, y);
        }
    }
    return found;
}

TEST(UITextEditingTest, TheCaretIsDrawnWhereItStandsInBothViews) {
    UIApplication::shared().reset();
    UIScreen::setMain(120, 80, 1);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 120, 80));
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 120, 80));
    view->setFont(UIFont::systemFontOfSize(14));
    view->setTextColor(UIColor{0, 0, 0, 1});
    window->addSubview(view);
    window->makeKeyAndVisible();
    ASSERT_TRUE(view->becomeFirstResponder());
    press({"+wide\nwide"});
    CaretPixels atEnd = caretIn(120, 80);
    ASSERT_GE(atEnd.left, 0);
    press({"^"});
    CaretPixels atLineStart = caretIn(120, 80);
    EXPECT_LT(atLineStart.left, atEnd.left);
    EXPECT_EQ(atLineStart.top, atEnd.top);
    press({"<"});
    CaretPixels firstLine = caretIn(120, 80);
    EXPECT_EQ(firstLine.left, atEnd.left);
    EXPECT_LT(firstLine.bottom, atEnd.top);
    // A selection shows its highlight instead of a caret.
    press({"S^"});
    EXPECT_LT(caretIn(120, 80).left, 0);

    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 120, 40));
    field->setTextColor(UIColor{0, 0, 0, 1});
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    press({"+wide"});
    int end = caretIn(120, 80).left;
    press({"<", "<"});
    int middle = caretIn(120, 80).left;
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, end);
    UIApplication::shared().reset();
}

}  // namespace
}  // namespace velmo::test
