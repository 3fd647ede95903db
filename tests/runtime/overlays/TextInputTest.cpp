// The scripts' text input boxes: opening and closing order, the length limits with composed
// characters and input methods, the options, the return key and the keyboard offsets.

#include "TextInputTestSupport.h"

namespace velmo::test {
namespace {

using platform::NSTextAlignment;
using platform::UIKeyboardType;

// Opening box kind 2 first closes box 7, logging "n2:7". The multi-line box then becomes root's
// sixth child and takes focus.
TEST_F(TextInputTest, ShowingASecondBoxClosesTheFirstBeforeTheNextOpens) {
    show(1, 7, R"({"x":10,"y":20,"w":100,"h":30})");
    EXPECT_TRUE(boxes().singleLineEdit().isFirstResponder());
    show(2, 8, R"({"x":10,"y":20,"w":100,"h":60})");
    EXPECT_EQ(takeLog(), "n2:7");
    EXPECT_EQ(boxes().singleLineEdit().superview(), nullptr);
    EXPECT_EQ(boxes().multiLineEdit().superview(), root.get());
    EXPECT_EQ(root->subviews()[5].get(), &boxes().multiLineEdit());
    EXPECT_TRUE(boxes().multiLineEdit().isFirstResponder());
    EXPECT_EQ(imp().kind(), 2);
}

TEST_F(TextInputTest, TheSingleLineBoxCutsToItsLengthWithoutSplittingACharacter) {
    struct Case {
        int maxLength;
        std::vector<std::string> typed;
        std::string told;  // the last text the scripts heard
        std::string kept;  // what the field holds
    };
    // Lengths count UTF-16 units, -1 means no limit, and 0 still notifies, with empty text.
    const Case cases[] = {
        {3, {"a", "b", "c", "d"}, "n1:abc", "abc"},
        {-1, {"abcd", "efgh"}, "n1:abcdefgh", "abcdefgh"},
        {0, {"a"}, "n1:", ""},
        // An emoji is two UTF-16 units: the cut falls inside it and goes before it.
        {3, {"ab", "\U0001F600"}, "n1:ab", "ab"},
        // A family joined by zero-width joiners and a flag's two regional indicators are one
        // character each.
        {4, {"a", "\U0001F468\u200D\U0001F469\u200D\U0001F467"}, "n1:a", "a"},
        {6, {"\U0001F1EB\U0001F1F7", "\U0001F1E9\U0001F1EA"}, "n1:\U0001F1EB\U0001F1F7", "\U0001F1EB\U0001F1F7"},
    };
    for (const Case& c : cases) {
        show(1, 1, R"({"w":100,"h":30,"maxLength":)" + std::to_string(c.maxLength) + "}");
        for (const std::string& text : c.typed)
            type(text);
        std::string log = takeLog();
        // Only the last notification is compared. With no '|', rfind gives npos, and npos + 1
        // wraps to 0, so the whole log is used.
        EXPECT_EQ(log.substr(log.rfind('|') + 1), c.told) << c.maxLength << " " << log;
        EXPECT_EQ(boxes().singleLineEdit().text(), c.kept) << c.maxLength;
        // Closing and draining the log gives each case a fresh box.
        eval("ti.hide()");
        takeLog();
    }
}

// The marked text "cde" shows in full in the field, while the scripts hear only up to the limit of
// 3.
TEST_F(TextInputTest, WhileComposingTheFieldKeepsItsTextButTheScriptsGetTheCut) {
    show(1, 1, R"({"w":100,"h":30,"maxLength":3})");
    type("ab");
    platform::UIApplication::shared().setMarkedText("cde");
    EXPECT_EQ(takeLog(), "n1:ab|n1:abc");
    EXPECT_EQ(boxes().singleLineEdit().text(), "abcde");
    // The commit replaces the composition and the cut is written back.
    type("c");
    EXPECT_EQ(takeLog(), "n1:abc");
    EXPECT_EQ(boxes().singleLineEdit().text(), "abc");
}

// The multi-line box passes and keeps "abc" beyond maxLength 2. Return adds a newline and focus
// stays.
TEST_F(TextInputTest, TheMultiLineBoxTellsTheWholeTextAndReturnBreaksTheLine) {
    show(2, 4, R"({"w":100,"h":60,"maxLength":2})");
    type("abc");
    type("\n");
    EXPECT_EQ(takeLog(), "n1:abc|n1:abc\n");
    EXPECT_TRUE(boxes().multiLineEdit().isFirstResponder());
    EXPECT_EQ(boxes().multiLineEdit().text(), "abc\n");
}

// Return ends the single-line box with code 2 and its id 9, and the newline never reaches the
// text.
TEST_F(TextInputTest, ReturnInTheSingleLineBoxClosesItAndInsertsNothing) {
    show(1, 9, R"({"w":100,"h":30})");
    type("ab\n");
    EXPECT_EQ(takeLog(), "n1:ab|n2:9");
    EXPECT_EQ(boxes().singleLineEdit().text(), "ab");
    EXPECT_EQ(boxes().singleLineEdit().superview(), nullptr);
    EXPECT_EQ(platform::UIView::firstResponder(), nullptr);
}

// With no box open, hide logs nothing, so the second of two hides adds no notice.
TEST_F(TextInputTest, HideClosesOnlyAnOpenBox) {
    eval("ti.hide()");
    EXPECT_EQ(takeLog(), "");
    show(1, 3, "{}");
    eval("ti.hide(); ti.hide()");
    EXPECT_EQ(takeLog(), "n2:3");
}

// textAlign matches only lowercase names, and anything else is left. A password hides text only in
// the single-line box. font_color 16744448 is 0xFF8000, giving green 128/255. The top inset is
// -(20 / 5 + 8) = -12.
TEST_F(TextInputTest, TheOptionsSetAlignmentKeyboardSecureEntryAndFrame) {
    const std::pair<const char*, NSTextAlignment> aligns[] = {
        {"center", NSTextAlignment::Center}, {"right", NSTextAlignment::Right},  {"left", NSTextAlignment::Left},
        {"CENTER", NSTextAlignment::Left},   {"middle", NSTextAlignment::Left},
    };
    for (auto [align, expected] : aligns) {
        show(1, 1, std::string(R"({"textAlign":")") + align + "\"}");
        EXPECT_EQ(boxes().singleLineEdit().textAlignment(), expected) << align;
    }
    show(1, 1, R"({"inputType":"password"})");
    EXPECT_TRUE(boxes().singleLineEdit().isSecureTextEntry());
    show(2, 1, R"({"inputType":"password"})");
    EXPECT_FALSE(boxes().multiLineEdit().isSecureTextEntry());
    EXPECT_EQ(boxes().multiLineEdit().keyboardType(), UIKeyboardType::Default);
    show(2, 1, R"({"inputType":"tel"})");
    EXPECT_EQ(boxes().multiLineEdit().keyboardType(), UIKeyboardType::DecimalPad);
    show(1, 1, R"({"inputType":"tel"})");
    EXPECT_EQ(boxes().singleLineEdit().keyboardType(), UIKeyboardType::DecimalPad);
    EXPECT_FALSE(boxes().singleLineEdit().isSecureTextEntry());

    show(2, 1, R"({"x":10,"y":20,"w":100,"h":60,"text":"hi","font_color":16744448,"font_size":20})");
    auto& multi = boxes().multiLineEdit();
    EXPECT_EQ(multi.frame(), platform::CGRectMake(10, 20, 100, 60));
    EXPECT_EQ(multi.text(), "hi");
    EXPECT_FLOAT_EQ(multi.font().pointSize, 20);
    EXPECT_FLOAT_EQ(multi.textColor().green, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(multi.contentInset().top, -(20.0f / 5 + 8));
    takeLog();
}

// Unreadable options still open and focus a box with a zero frame. Huge numbers are clamped, x and
// h to 100000 and the font to 1000.
TEST_F(TextInputTest, OptionsThatAreNoJsonOpenAnEmptyBoxAndHugeOnesAreHeld) {
    show(2, 1, "not json");
    EXPECT_EQ(boxes().multiLineEdit().frame(), platform::CGRectMake(0, 0, 0, 0));
    EXPECT_TRUE(boxes().multiLineEdit().isFirstResponder());
    show(2, 1, R"({"x":1e300,"w":-1e300,"h":1e39,"font_size":1e30})");
    platform::CGRect frame = boxes().multiLineEdit().frame();
    EXPECT_FLOAT_EQ(frame.origin.x, 100000);
    EXPECT_FLOAT_EQ(frame.size.height, 100000);
    EXPECT_FLOAT_EQ(boxes().multiLineEdit().font().pointSize, 1000);
    show(1, 1, R"({"h":0,"font_size":10})");
    // The field is at least as tall as its text.
    EXPECT_GT(boxes().singleLineEdit().frame().size.height, 10);
}

// The deep nesting drops every option, so x stays 0 while the box still opens. A bound with such
// nesting leaves the same frame as an empty bound.
TEST_F(TextInputTest, OptionsNestedPastAnyRealUseReadAsNoOptions) {
    const std::string nest = std::string(300000, '[') + std::string(300000, ']');
    show(1, 1, R"({"x":5,"y":6,"w":100,"h":60,"a":)" + nest + "}");
    EXPECT_EQ(boxes().singleLineEdit().frame().origin.x, 0);
    EXPECT_TRUE(boxes().singleLineEdit().isFirstResponder());
    show(2, 2, R"({"x":1,"y":2,"w":100,"h":60})");
    imp().updateBound("{}");
    platform::CGRect noBound = boxes().multiLineEdit().frame();
    show(2, 2, R"({"x":1,"y":2,"w":100,"h":60})");
    imp().updateBound(R"({"y":50,"height":70,"a":)" + nest + "}");
    EXPECT_EQ(boxes().multiLineEdit().frame(), noBound);
}

// Before any show, neither call reaches a box. Afterwards setBound changes only y and height, and
// the single-line box ignores it.
TEST_F(TextInputTest, SetTextAndSetBoundNeedAnOpenBox) {
    eval(R"(ti.setText('x', 0xff0000); ti.setBound('{"y":5,"height":7}'))");
    EXPECT_EQ(boxes().multiLineEdit().text(), "");
    show(2, 1, R"({"x":1,"y":2,"w":100,"h":60})");
    eval(R"(ti.setText('line', 0xff0000); ti.setBound('{"y":50,"height":70}'))");
    auto& multi = boxes().multiLineEdit();
    EXPECT_EQ(multi.text(), "line");
    EXPECT_FLOAT_EQ(multi.textColor().red, 1);
    EXPECT_EQ(multi.frame(), platform::CGRectMake(1, 50, 100, 70));
    // The single-line box keeps its frame.
    show(1, 2, R"({"x":1,"y":2,"w":100,"h":60})");
    eval(R"(ti.setBound('{"y":50,"height":70}'))");
    EXPECT_FLOAT_EQ(boxes().singleLineEdit().frame().origin.y, 2);
}

// The fixture records each keyboard change. A docked keyboard gives a negative visible offset. A
// floating one, narrower and at x 10, is measured from the screen bottom 480 and not visible, and
// one moved below the screen is not visible either.
TEST_F(TextInputTest, TheKeyboardOffsetKeepsTheBoxAboveADockedKeyboard) {
    platform::postKeyboardFrameChange({platform::CGRectMake(0, 260, 320, 220), 0.25});
    show(1, 1, R"({"y":300,"w":100,"h":30})");
    platform::postKeyboardFrameChange({platform::CGRectMake(0, 260, 320, 220), 0.25});
    platform::postKeyboardFrameChange({platform::CGRectMake(10, 260, 200, 220), 0.25});  // floating
    platform::postKeyboardFrameChange({platform::CGRectMake(0, 480, 320, 220), 0.25});   // gone below
    ASSERT_EQ(offsets.size(), 4u);
    // No box: nothing to keep above the keyboard.
    EXPECT_FLOAT_EQ(offsets[0].offset, 260);
    EXPECT_FALSE(offsets[0].visible);
    EXPECT_FLOAT_EQ(offsets[1].offset, 260 - 335);
    EXPECT_TRUE(offsets[1].visible);
    EXPECT_FLOAT_EQ(offsets[2].offset, 480 - 335);
    EXPECT_FALSE(offsets[2].visible);
    EXPECT_FALSE(offsets[3].visible);
    takeLog();
}

// The class cannot be used with new, and a repeated create keeps the same manager.
TEST_F(TextInputTest, TheClassIsNoConstructorAndASecondCreateChangesNothing) {
    JSValueRef error = evalThrowing("new TextInput()");
    EXPECT_EQ(jsValueToUtf8(ctx, error), "TypeError: function is not a constructor");
    VelmoInputBoxIOS* manager = imp().manager();
    imp().create();
    EXPECT_EQ(imp().manager(), manager);
}

TEST_F(TextInputTest, TheFactorysBoxesUseTheViewsOfTheContextTheyWereMadeFor) {
    // No player exists in this process: the root view and the keyboard offsets come from the
    // context the factory was given.
    ViewsTestContext context;
    context.root = root;
    NativeContextFactories factories;
    useTextInput(factories);
    std::unique_ptr<ContextTextInput> made = factories.textInput(context);
    made->create();
    InputBoxImp& box = static_cast<TextInputSystem&>(*made).inputBox();
    ASSERT_NE(box.manager(), nullptr);
    box.show(1, 1, R"({"y":300,"w":100,"h":30})");
    EXPECT_EQ(box.manager()->singleLineEdit().superview(), root.get());
    platform::postKeyboardFrameChange({platform::CGRectMake(0, 260, 320, 220), 0.25});
    ASSERT_EQ(context.offsets.size(), 1u);
    EXPECT_FLOAT_EQ(context.offsets[0].offset, 260 - 335);
    EXPECT_TRUE(context.offsets[0].visible);
    // The fixture's own boxes hear the keyboard too, and with none of theirs open they only say so.
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_FALSE(offsets[0].visible);

    // A script may keep the native after its system went with the context: a later create makes
    // nothing, as it can no longer reach that context's views.
    ObjectRef<InputBoxImp> kept(&box);
    made.reset();
    kept->create();
    EXPECT_EQ(kept->manager(), nullptr);
    EXPECT_EQ(root->subviews().size(), 5u);
}

// A player with no root view makes no manager, so show and exit have nothing to act on and leave
// no focus.
TEST_F(TextInputTest, WithoutAPlayerNothingIsMadeAndNothingHappens) {
    TextInputSystem lone(std::make_unique<FakeTextInputPlayer>(nullptr, &offsets));
    lone.create();
    lone.inputBox().show(1, 1, "{}");
    lone.inputBox().exit();
    EXPECT_EQ(lone.inputBox().manager(), nullptr);
    EXPECT_EQ(platform::UIView::firstResponder(), nullptr);
}

}  // namespace
}  // namespace velmo::test
