// Labels, buttons and the text input views: measuring against drawing, per-state looks, and the
// delegate calls of typing in UIKit's order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

TEST(UILabelTest, SizeThatFitsWrapsOnlyWhenTheLabelMayTakeLines) {
    UILabel label;
    label.setFont(UIFont::systemFontOfSize(16));
    // With no text there is no size at all, not even the height of one line.
    EXPECT_EQ(label.sizeThatFits(CGSize{100, 0}), (CGSize{0, 0})) << "no text, no size";
    label.setText("一二三四五六七八九十 and some words");
    // The intrinsic size is one unwrapped line; the assertion below checks it is wider than 100,
    // so a 100-point limit would have to wrap it.
    CGSize line = label.intrinsicContentSize();
    EXPECT_GT(line.width, 100);
    EXPECT_EQ(line.width, std::ceil(line.width)) << "whole points";

    // One line by default: the width limit does not wrap it.
    EXPECT_EQ(label.sizeThatFits(CGSize{100, 0}), line);
    // A count of 0 means no limit on lines, so the width limit now wraps the text.
    label.setNumberOfLines(0);
    CGSize wrapped = label.sizeThatFits(CGSize{100, 0});
    EXPECT_LE(wrapped.width, 100);
    // The minus one leaves room for rounding to whole points.
    EXPECT_GE(wrapped.height, 2 * line.height - 1);
    label.setNumberOfLines(2);
    // At 60 points the text needs more than two lines, but the height stops at two lines, within a
    // point.
    EXPECT_NEAR(label.sizeThatFits(CGSize{60, 0}).height, 2 * line.height, 1) << "at most two lines";

    // sizeToFit wraps at the current width and keeps the origin (the toast's and the SDK's
    // label-height measure).
    label.setNumberOfLines(0);
    // A height of 0 makes the current width of 100 the only limit, so sizeToFit should give the
    // same size as wrapped.
    label.setFrame(CGRectMake(10, 20, 100, 0));
    label.sizeToFit();
    EXPECT_EQ(label.frame().origin, (CGPoint{10, 20}));
    EXPECT_EQ(label.frame().size, wrapped);
    label.setNumberOfLines(-3);
    EXPECT_EQ(label.numberOfLines(), 0) << "negative counts mean no limit";
}

// Each helper sets one attribute and leaves the others at their defaults.
NSTextRunAttributes struckThrough() {
    NSTextRunAttributes a;
    a.strikethrough = true;
    return a;
}
NSTextRunAttributes inFont(UIFont font) {
    NSTextRunAttributes a;
    a.font = font;
    return a;
}
NSTextRunAttributes inColour(UIColor colour) {
    NSTextRunAttributes a;
    a.foregroundColor = colour;
    return a;
}

TEST(UILabelTest, AttributedRunsCoverWholeCharactersWithinTheText) {
    // "￥30": a three-byte sign, then two digits.
    const std::string text = "￥30";
    // location and length are byte offsets into the UTF-8 text: the sign takes bytes 0–2 and the
    // digits bytes 3 and 4. For 3+9, the end of 12 is cut to the text's length of 5, leaving a run
    // of 2.
    struct Case {
        size_t location, length;
        size_t runLocation, runLength;  // length 0: no run
    } cases[] = {
        {0, 1, 0, 3},  // inside the sign: widened to it
        {1, 1, 0, 3},  // from its middle: back to its start
        {3, 9, 3, 2},  // past the end: cut
        {9, 1, 0, 0},  // beyond the text
        {2, 0, 0, 0},  // empty
    };
    for (const Case& c : cases) {
        // A new string for each case keeps runs from one case out of the next.
        NSAttributedString attributed(text);
        attributed.addAttributes(struckThrough(), c.location, c.length);
        if (c.runLength == 0) {
            EXPECT_TRUE(attributed.runs().empty()) << c.location << "+" << c.length;
            continue;
        }
        ASSERT_EQ(attributed.runs().size(), 1u) << c.location << "+" << c.length;
        EXPECT_EQ(attributed.runs()[0].location, c.runLocation) << c.location << "+" << c.length;
        EXPECT_EQ(attributed.runs()[0].length, c.runLength) << c.location << "+" << c.length;
    }
}

// The label drawn alone at scale 2 over clear pixels.
std::shared_ptr<UIImage> drawnLabel(UILabel& label) {
    // At scale 2 the image has two pixels for each point of the bounds.
    auto renderer = UIGraphicsImageRenderer::make(label.bounds().size, 2);
    drawViewHierarchy(label, *renderer->makeContext());
    return renderer->image();
}

TEST(UILabelTest, AttributedRunsChangeFontColourAndStrikethrough) {
    UILabel label(CGRectMake(0, 0, 120, 40));
    label.setFont(UIFont::systemFontOfSize(12));
    label.setText("¥128");
    CGSize plain = label.intrinsicContentSize();
    label.setAttributedText(NSAttributedString("¥128", inFont(UIFont::systemFontOfSize(24))));
    EXPECT_EQ(label.text(), "¥128");
    CGSize large = label.intrinsicContentSize();
    // Doubling the font from 12 to 24 must raise the line by more than 6 points, which shows the
    // run's font, not the label's, sets the height.
    EXPECT_GT(large.height, plain.height + 6) << "the run's font sets the line";
    EXPECT_GT(large.width, plain.width);
    label.setText("¥128");
    EXPECT_TRUE(label.attributedText().runs().empty()) << "plain text drops the runs";
    EXPECT_EQ(label.intrinsicContentSize(), plain);

    // A red run over black text: red ink and no black; under a clear label colour it still shows.
    label.setFont(UIFont::systemFontOfSize(24));
    // The same check runs with a black and with a clear label colour, so the run's colour has to
    // win in both.
    for (UIColor own : {UIColor::blackColor(), UIColor::clearColor()}) {
        label.setTextColor(own);
        label.setAttributedText(NSAttributedString("¥128", inColour(UIColor::redColor())));
        std::shared_ptr<UIImage> image = drawnLabel(label);
        const std::vector<uint8_t>& p = image->rgba();
        int red = 0, dark = 0;
        for (size_t i = 0; i < p.size(); i += 4) {
            // red counts opaque pixels with high red and low green. dark counts opaque pixels with
            // low red, which black ink would produce; under a red run there must be none.
            red += p[i + 3] > 200 && p[i] > 200 && p[i + 1] < 60;
            dark += p[i + 3] > 200 && p[i] < 60;
        }
        EXPECT_GT(red, 50);
        EXPECT_EQ(dark, 0);
    }

    // A strikethrough crosses the middle: the row with the most ink has more of it than without.
    label.setTextColor(UIColor::blackColor());
    // Returns the largest number of mostly opaque pixels in any one row. A strikethrough line adds
    // a full-width stroke to one row.
    auto widestRow = [&] {
        std::shared_ptr<UIImage> image = drawnLabel(label);
        int best = 0;
        for (int y = 0; y < image->height(); ++y) {
            int ink = 0;
            for (int x = 0; x < image->width(); ++x)
                ink += image->rgba()[(size_t(y) * size_t(image->width()) + size_t(x)) * 4 + 3] > 128;
            best = std::max(best, ink);
        }
        return best;
    };
    label.setText("¥128");
    int without = widestRow();
    label.setAttributedText(NSAttributedString("¥128", struckThrough()));
    EXPECT_GT(widestRow(), without + 10);
}

TEST(UIButtonTest, StatesFallBackToNormalAndTouchesHighlight) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 200, 100));
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 200, 100));
    window->addSubview(button);
    button->setTitle("Pay", UIControlStateNormal);
    button->setTitle("Paying", UIControlStateHighlighted);
    button->setTitleColor(UIColor::redColor(), UIControlStateDisabled);
    // Selected has no title of its own, so it falls back to the normal one.
    EXPECT_EQ(button->titleForState(UIControlStateSelected), "Pay");
    // A custom button's normal title colour is white, while a system button's is systemBlue.
    EXPECT_EQ(button->titleColorForState(UIControlStateNormal), UIColor::whiteColor());
    EXPECT_EQ(UIButton::buttonWithType(UIButtonType::System)->titleColorForState(UIControlStateNormal),
              UIColor::systemBlueColor());

    // A touch that begins inside highlights the button, and the highlighted title shows; ending it
    // returns to the normal look.
    window->sendTouches(UITouchPhase::Began, {UITouch(1, CGPoint{50, 50}, 0)});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->titleLabel().text(), "Paying");
    window->sendTouches(UITouchPhase::Ended, {UITouch(1, CGPoint{50, 50}, 0)});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->titleLabel().text(), "Pay");
    button->setEnabled(false);
    // The disabled colour applies, while the title falls back as above.
    EXPECT_EQ(button->titleLabel().textColor(), UIColor::redColor());
    EXPECT_EQ(button->titleLabel().text(), "Pay") << "no disabled title: the normal one";

    // The title is centred; its insets move it by half of what they take from each side.
    button->layoutIfNeeded();
    CGRect centred = button->titleLabel().frame();
    EXPECT_NEAR(centred.midX(), 100, 0.5);
    EXPECT_NEAR(centred.midY(), 50, 0.5);
    // The insets are top 0, left 20, bottom 10, right 0. The area shrinks by 20 on the left and 10
    // at the bottom, so the centre moves by half of that: x 100 → 110 and y 50 → 45.
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 20, 10, 0));
    button->layoutIfNeeded();
    EXPECT_NEAR(button->titleLabel().frame().midX(), 110, 0.5);
    EXPECT_NEAR(button->titleLabel().frame().midY(), 45, 0.5);
}

// Records the delegate calls of a field; answers as told.
struct FieldRecorder : UITextFieldDelegate {
    std::vector<std::string> calls;
    // The answers that shouldChangeCharactersInRange and textFieldShouldEndEditing return; the
    // test flips them to check refusals.
    bool allowChange = true, allowEnd = true;
    bool textFieldShouldBeginEditing(UITextField&) override {
        calls.push_back("shouldBegin");
        return true;
    }
    void textFieldDidBeginEditing(UITextField&) override { calls.push_back("didBegin"); }
    bool textFieldShouldEndEditing(UITextField&) override {
        calls.push_back("shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(UITextField&) override { calls.push_back("didEnd"); }
    bool shouldChangeCharactersInRange(UITextField&, NSRange range, const std::string& text) override {
        calls.push_back("change " + std::to_string(range.location) + "," + std::to_string(range.length) + " '" +
                        text + "'");
        return allowChange;
    }
    bool textFieldShouldReturn(UITextField&) override {
        calls.push_back("shouldReturn");
        return true;
    }
};

TEST(UITextFieldTest, TypingReachesTheDelegateInUIKitsOrder) {
    // The shared application is reset so no first responder is left over from another test.
    UIApplication::shared().reset();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 200, 100));
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 200, 40));
    window->addSubview(field);
    FieldRecorder recorder;
    field->setDelegate(&recorder);
    std::vector<std::string> events;
    // This target is expected to fire once, when a return ends editing.
    field->addTarget([&](UIControl&) { events.push_back("exit"); }, UIControlEventEditingDidEndOnExit);

    // With no first responder, insertText returns false and changes nothing.
    EXPECT_FALSE(UIApplication::shared().insertText("x")) << "no first responder: nothing types";
    window->sendTouches(UITouchPhase::Began, {UITouch(1, CGPoint{10, 10}, 0)});
    window->sendTouches(UITouchPhase::Ended, {UITouch(1, CGPoint{10, 10}, 0)});
    ASSERT_TRUE(field->isFirstResponder()) << "a tap in the field starts editing";
    // "ab" arrives as one change at 0,0. The newline is not inserted; it becomes shouldReturn,
    // which fires the exit event. The field stays first responder, since the typing below still
    // reaches it.
    UIApplication::shared().insertText("ab\n");
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"shouldBegin", "didBegin", "change 0,0 'ab'", "shouldReturn"}));
    EXPECT_EQ(events, std::vector<std::string>{"exit"});

    // Ranges count UTF-16 units: a Han character is one, an emoji two.
    recorder.calls.clear();
    UIApplication::shared().insertText("中😀");
    UIApplication::shared().deleteBackward();
    UIApplication::shared().deleteBackward();
    // Worked example: after "ab" (2 units) the insertion starts at 2. "中😀" adds 1 + 2 = 3 units,
    // making 5. The first delete removes the emoji at 3 with length 2; the second removes 中 at 2
    // with length 1.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"change 2,0 '中😀'", "change 3,2 ''", "change 2,1 ''"}));
    EXPECT_EQ(field->text(), "ab");
    recorder.allowChange = false;
    UIApplication::shared().insertText("c");
    EXPECT_EQ(field->text(), "ab") << "the delegate refused the change";

    // Resigning asks; a refusal keeps the field editing unless forced.
    recorder.calls.clear();
    recorder.allowEnd = false;
    // Resigning asks shouldEnd; the refusal makes it return false, and the field keeps editing.
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    // Forcing ends editing without a second shouldEnd, so only the first one is recorded.
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"shouldEnd", "didEnd"})) << "forced: not asked again";

    // A disabled field never starts editing; a field that goes stops being the responder.
    field->setEnabled(false);
    EXPECT_FALSE(field->becomeFirstResponder());
    field->setEnabled(true);
    recorder.allowEnd = true;
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setDelegate(nullptr);
    // Removing the field from its window clears the first responder.
    field->removeFromSuperview();
    EXPECT_EQ(UIView::firstResponder(), nullptr);
    // Reset again so the next test starts with no responder or delegate.
    UIApplication::shared().reset();
}

TEST(UITextViewTest, ALineBreakIsTextAndChangesAreTold) {
    struct Recorder : UITextViewDelegate {
        int changes = 0;
        void textViewDidChange(UITextView&) override { ++changes; }
    } recorder;
    auto view = std::make_shared<UITextView>(CGRectMake(0, 0, 100, 100));
    view->setDelegate(&recorder);
    ASSERT_TRUE(view->becomeFirstResponder());
    // In a text view the newline is kept as text. The insertion counts as one change and the
    // delete as another, so there are 2.
    UIApplication::shared().insertText("a\nb");
    UIApplication::shared().deleteBackward();
    EXPECT_EQ(view->text(), "a\n");
    EXPECT_EQ(recorder.changes, 2);
    // Once the view is not editable, it cannot become first responder again after resigning.
    view->setEditable(false);
    view->resignFirstResponder();
    EXPECT_FALSE(view->becomeFirstResponder());
}

}  // namespace
}  // namespace velmo::test
