// The mini-game keyboard bar: its options, the confirm and end sequences, the once-per-show
// keyboard event, its growth and the exit that must not run twice.

#include "TextInputTestSupport.h"

namespace velmo::test {
namespace {

using platform::UIReturnKeyType;

// parse fails only on empty text. Text that is not a JSON object still counts as parsed and leaves
// every default. confirmType ignores case, and maxLength is cut toward zero (-5.7 gives -5),
// capped at INT32_MAX, read from leading digits ("12abc" gives 12) or 0 when it has none.
TEST(TextInputConfig, OptionsParseAsTheScriptsSendThem) {
    // The nesting sits beside a readable defaultValue, yet the expected config is empty, so the
    // whole object is dropped and not just that member.
    const std::string deep = R"({"defaultValue":"x","a":)" + std::string(300000, '[') + std::string(300000, ']') + "}";
    struct Case {
        const char* text;
        bool parsed;
        TextInputConfig expected;
    };
    const Case cases[] = {
        {"", false, {}},
        {"not json", true, {}},
        {"[1]", true, {}},
        {R"({"defaultValue":"hi","confirmType":"SEND","maxLength":3,"confirmHold":true,"multiple":"yes"})", true,
         {"hi", TextInputConfig::kSend, 3, true, true}},
        {R"({"confirmType":"done","maxLength":"12abc","confirmHold":"TRUE","multiple":0})", true,
         {"", TextInputConfig::kDone, 12, true, false}},
        {R"({"confirmType":"Next","maxLength":1e20,"confirmHold":{},"multiple":[]})", true,
         {"", TextInputConfig::kNext, INT32_MAX, true, true}},
        {R"({"confirmType":"go","maxLength":-5.7,"confirmHold":"no","multiple":null})", true,
         {"", TextInputConfig::kGo, -5, false, false}},
        {R"({"confirmType":"search","maxLength":"x","confirmHold":2,"multiple":false})", true,
         {"", TextInputConfig::kSearch, 0, true, false}},
        // Nested past any real use: read as no options rather than recursed into.
        {deep.c_str(), true, {}},
    };
    for (const Case& c : cases) {
        // A fresh config for each case shows what parse alone leaves in it, including on failure.
        TextInputConfig config;
        EXPECT_EQ(TextInputConfig::parse(c.text, config), c.parsed) << c.text;
        EXPECT_EQ(config.defaultValue, c.expected.defaultValue) << c.text;
        EXPECT_EQ(config.confirmType, c.expected.confirmType) << c.text;
        EXPECT_EQ(config.maxLength, c.expected.maxLength) << c.text;
        EXPECT_EQ(config.confirmHold, c.expected.confirmHold) << c.text;
        EXPECT_EQ(config.multiple, c.expected.multiple) << c.text;
    }
}

using KeyboardBarTest = TextInputTest;

// With multiple set, the text field is left out of the bar and the button carries the confirm name
// instead.
TEST_F(KeyboardBarTest, TheConfirmTypeNamesTheReturnKeyAndTheButton) {
    show(3, 0, R"({"confirmType":"SEND"})");
    EXPECT_EQ(bar().textField().returnKeyType(), UIReturnKeyType::Send);
    show(3, 0, R"({"confirmType":"done"})");
    EXPECT_EQ(bar().textField().returnKeyType(), UIReturnKeyType::Done);
    show(3, 0, R"({"confirmType":"go","multiple":true})");
    EXPECT_EQ(bar().confirmButton().titleLabel().text(), "Go");
    EXPECT_EQ(bar().textField().superview(), nullptr);
    EXPECT_EQ(bar().superview(), root.get());
}

// maxLength 0 lets all five typed bytes through. With a limit of 3, the emoji after "ab" is two
// UTF-16 units and would be split, so the default is cut to "ab". Typing "xy" then fills only the
// one unit left, giving "abx".
TEST_F(KeyboardBarTest, ZeroMeansNoLimitAndTheDefaultValueIsCut) {
    show(3, 0, R"({"maxLength":0})");
    takeLog();
    type("abcde");
    EXPECT_EQ(takeLog(), "wx2:abcde");
    show(3, 0, R"({"maxLength":3,"defaultValue":"ab\ud83d\ude00"})");
    EXPECT_EQ(bar().textField().text(), "ab");
    takeLog();
    type("xy");
    EXPECT_EQ(takeLog(), "wx2:abx");
    EXPECT_EQ(bar().textField().text(), "abx");
}

// A held confirm sends only code 3 and keeps focus. Otherwise code 3 is followed by code 4, the
// bar is removed and nothing holds focus.
TEST_F(KeyboardBarTest, ConfirmHoldKeepsTheKeyboardOtherwiseEditingEndsOnce) {
    show(3, 0, R"({"defaultValue":"abc","confirmHold":true})");
    takeLog();
    type("\n");
    EXPECT_EQ(takeLog(), "wx3:abc");
    EXPECT_TRUE(bar().textField().isFirstResponder());
    EXPECT_EQ(bar().superview(), root.get());

    show(3, 0, R"({"defaultValue":"abc","confirmHold":false})");
    takeLog();
    type("\n");
    EXPECT_EQ(takeLog(), "wx3:abc|wx4:abc");
    EXPECT_EQ(bar().superview(), nullptr);
    EXPECT_EQ(platform::UIView::firstResponder(), nullptr);
}

// Exactly one code-4 notice carries the field's text; a second end of editing would log again.
TEST_F(KeyboardBarTest, HideWhileTheFieldEditsEndsItOnceWithoutRecursion) {
    show(3, 0, R"({"defaultValue":"q"})");
    takeLog();
    eval("ti.hide()");
    EXPECT_EQ(takeLog(), "wx4:q");
    EXPECT_EQ(bar().superview(), nullptr);
}

// A script that answers the end of editing (code 4) by showing the bar again while the hide that
// ended it is still taking the bar away. Options it cannot read take the bar away themselves in
// the middle of that removal (which dereferenced the bar's gone superview); readable options
// place it again, and that later word wins. Either way a later show and hide work as usual.
TEST_F(KeyboardBarTest, ShowFromTheEndOfEditingWhileHideRunsLeavesTheLatestWord) {
    const struct {
        const char* options;
        bool shown;
    } cases[] = {
        {"", false},
        {R"({"defaultValue":"again"})", true},
        {R"({"defaultValue":"again","multiple":true})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        show(3, 0, R"({"defaultValue":"q"})");
        // The handler re-shows only while fewer than four entries are logged, so its re-entry
        // cannot go on without end.
        eval(std::string("ti.wxnotify = function (code, value) { log.push('wx' + code + ':' + value);"
                         "  if (code === 4 && log.length < 4) ti.show(3, 0, '") + c.options + "'); };");
        takeLog();
        eval("ti.hide()");
        EXPECT_EQ(takeLog().rfind("wx4:q", 0), 0u);
        // Counting the bar among root's children shows it was added at most once, even after
        // nested show and hide.
        size_t bars = 0;
        for (const auto& child : root->subviews())
            bars += child.get() == &bar();
        EXPECT_EQ(bars, c.shown ? 1u : 0u);
        EXPECT_EQ(bar().superview(), c.shown ? root.get() : nullptr);
        // The plain handler is restored before a normal show and hide confirm the bar still works.
        eval("ti.wxnotify = function (code, value) { log.push('wx' + code + ':' + value); }");
        show(3, 0, R"({"defaultValue":"z"})");
        EXPECT_EQ(bar().superview(), root.get());
        eval("ti.hide()");
        EXPECT_EQ(bar().superview(), nullptr);
    }
}

// With the hold, the button sends the typed text as code 2, then code 3, and the bar stays.
// Without it, the default text goes out as code 3, then code 4, and the bar goes.
TEST_F(KeyboardBarTest, TheConfirmButtonSendsThenEndsUnlessHeld) {
    show(3, 0, R"({"multiple":true,"confirmHold":true})");
    takeLog();
    type("hi");
    bar().onButtonSend();
    EXPECT_EQ(takeLog(), "wx2:hi|wx3:hi");
    EXPECT_EQ(bar().superview(), root.get());
    show(3, 0, R"({"multiple":true,"defaultValue":"yo"})");
    takeLog();
    bar().onButtonSend();
    EXPECT_EQ(takeLog(), "wx3:yo|wx4:yo");
    EXPECT_EQ(bar().superview(), nullptr);
}

// Empty options take the bar away with no notification at all.
TEST_F(KeyboardBarTest, EmptyOptionsRemoveTheBarSilently) {
    show(3, 0, R"({})");
    takeLog();
    show(3, 0, "");
    EXPECT_EQ(bar().superview(), nullptr);
    EXPECT_EQ(takeLog(), "");
}

// Each show reports the keyboard top once as code 1. A later keyboard frame only moves the bar, so
// its bottom sits on the keyboard top at 260.
TEST_F(KeyboardBarTest, TheKeyboardTopIsToldOncePerShow) {
    show(3, 0, R"({})");
    EXPECT_EQ(takeLog(), "wx1:480");
    platform::postKeyboardFrameChange({platform::CGRectMake(0, 260, 320, 220), 0});
    EXPECT_EQ(takeLog(), "");
    EXPECT_FLOAT_EQ(bar().frame().origin.y + bar().frame().size.height, 260);
    show(3, 0, R"({})");
    EXPECT_EQ(takeLog(), "wx1:480");
    // Undocked: the bar goes back to the screen's bottom.
    platform::postKeyboardFrameChange({platform::CGRectMake(20, 260, 200, 220), 0});
    EXPECT_FLOAT_EQ(bar().frame().origin.y + bar().frame().size.height, 480);
}

// heights[i] holds i+1 lines. It grows up to five lines, then heights[5] and heights[7] equal
// heights[4], and the text view scrolls instead.
TEST_F(KeyboardBarTest, TheTextViewGrowsToFiveLinesThenScrolls) {
    show(3, 0, R"({"multiple":true})");
    std::vector<float> heights{bar().frame().size.height};
    for (int i = 0; i < 7; ++i) {
        type("\nx");
        heights.push_back(bar().frame().size.height);
    }
    for (int i = 1; i < 5; ++i)
        EXPECT_GT(heights[size_t(i)], heights[size_t(i - 1)]) << i;
    EXPECT_FLOAT_EQ(heights[5], heights[4]);
    EXPECT_FLOAT_EQ(heights[7], heights[4]);
    EXPECT_GT(bar().textView().contentOffset().y, 0);
    EXPECT_FLOAT_EQ(bar().frame().origin.y + bar().frame().size.height, 480);
    EXPECT_FLOAT_EQ(bar().confirmButton().frame().size.height, heights[7]);
    takeLog();
}

}  // namespace
}  // namespace velmo::test
