// What the text views add for the runtime's input boxes: an input method's marked text, a text
// view's scrolling, the caret and the underline they draw, and a first responder that moves
// among its siblings without ending its editing.

#include <gtest/gtest.h>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITextField.h"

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

}  // namespace
}  // namespace velmo::test
