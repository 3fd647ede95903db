// The comment bar: the emoji keyboard's delete key over a table of texts, its heights in and out
// of editing, the emoji button's keyboards and images, the three ways of sending, riding on the
// keyboard's top in a full-screen page, in one above a tab bar and in one under a navigation bar,
// and the 37 built-in emoji.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommentScreenFixture.h"
#include "GoldenImage.h"
#include "platform/foundation/Utf8.h"
#include "platform/uikit/UIApplication.h"
#include "sdk/core/EmojiText.h"
#include "sdk/usercenter/comments/QxInputView.h"

namespace velmo::test {
namespace {

using namespace platform;
using sdk::QxInputView;

// A page that sends as the comment pages do: takes the text, clears the bar.
struct SendingPage : sdk::QxInputViewDelegate {
    // The text is read before the bar is cleared; the other order would record an empty string.
    // Every sending test expects the bar empty afterwards, and this delegate is what clears it.
    void inputViewDidClickSendButton(QxInputView& bar) override {
        sent.push_back(bar.plainText());
        bar.clearText();
    }
    // Counts every change callback. The tests only check that typing and pasting raised at least
    // one, not how many.
    void inputViewDidChange(QxInputView&) override { ++changes; }
    std::vector<std::string> sent;
    int changes = 0;
};

// Takes the 375 × 667 screen from CommentScreenFixture unless a subclass overrides screenSize, as
// TallInputBarTest does.
class InputBarTest : public CommentScreenFixture {
protected:
    // A page of that height `top` points from the window's top, the bar at its bottom.
    void showBar(float pageHeight, float top = 0) {
        // The page hangs in the fixture's game view at `top`. The bar is placed in page
        // coordinates, so window positions are `top` plus the page-relative values the tests
        // check.
        page = std::make_shared<UIView>(CGRect{0, top, screenSize().width, pageHeight});
        game->addSubview(page);
        bar = std::make_shared<QxInputView>();
        bar->setDelegate(&sender);
        page->addSubview(bar);
        // The frame is set after the bar joins the page, sized by heightThatFits and with its
        // bottom on the page's bottom. For example, a 667-point page and a 44-point bar give y =
        // 623.
        bar->setFrame(CGRect{0, pageHeight - bar->heightThatFits(), screenSize().width, bar->heightThatFits()});
        // The step runs the fixture's settle, which answers pending replies and lays out every
        // window before the tests read frames.
        driver.advance(0.1);
    }
    void startEditing() {
        // A tap on the text view is what starts editing; the tests never start it by calling the
        // bar directly.
        ASSERT_TRUE(driver.tap(bar->textView())) << driver.lastFailure();
        ASSERT_TRUE(bar->isEditing());
    }
    void openEmojiKeyboard() {
        // The emoji button is tapped, then half a second passes for the switch to finish before
        // the keyboard type is checked. It also works when not yet editing, because the tap starts
        // the edit.
        ASSERT_TRUE(driver.tap(bar->emojiBtn())) << driver.lastFailure();
        driver.advance(0.5);
        ASSERT_EQ(bar->keyboardType(), QxInputView::kEmojiKeyboard);
    }
    // The same keyboard object the text view shows as its input view while the emoji keyboard is
    // up.
    UIEmojiKeyboard& keyboard() { return bar->stickerKeyboard(); }
    // One line of the bar's text in its font at the text view's width.
    float lineHeight() const {
        // Measures an empty string in the 16-point system font at the text view's width. The
        // result is the per-line unit the height checks are built from: 25 + one line while
        // editing, 25 + 15 + four lines at most.
        UITextAttributes look;
        look.font = UIFont::systemFontOfSize(16);
        return boundingSizeOfText("", bar->textView().bounds().size.width, look).height;
    }

    std::shared_ptr<UIView> page;
    std::shared_ptr<QxInputView> bar;
    SendingPage sender;
};

TEST_F(InputBarTest, TheDeleteKeyRemovesWholeEmojiAndNeverHalfACodePoint) {
    struct Case {
        const char* what;
        const char* text;
        NSRange selection;  // location npos: the caret at the end
        const char* after;
    };
    // Marks "caret at the end" in the table, because each text's length is only known once it is
    // in the text view.
    constexpr size_t kEnd = size_t(-1);
    const Case table[] = {
        {"a flag", "ab🇨🇳", {kEnd, 0}, "ab"},
        {"thumbs up with a skin tone", "x👍🏽", {kEnd, 0}, "x"},
        {"a heart as U+2764 U+FE0F", "I ❤️", {kEnd, 0}, "I "},
        {"a letter", "abc", {kEnd, 0}, "ab"},
        {"U+1FA90 goes whole", "a🪐", {kEnd, 0}, "a"},
        {"U+20000 goes whole", "a𠀀", {kEnd, 0}, "a"},
        {"at the start nothing goes", "😠a", {0, 0}, "😠a"},
        {"a selection goes, whatever it holds", "a😠b", {1, 2}, "ab"},
        {"the caret inside the text", "😠😩b", {2, 0}, "😩b"},
    };
    // The bar is set up once, editing with the emoji keyboard up, and every case reuses it.
    showBar(667);
    startEditing();
    openEmojiKeyboard();
    for (const Case& c : table) {
        // The text is set directly, so the only edit each case makes is the single delete-key tap.
        bar->textView().setText(c.text);
        size_t end = bar->textView().length();
        // Offsets are the text view's units, which the cases show to be UTF-16. In "😠😩b" the caret
        // at 2 sits after the first face (two units), and the delete removes that face whole,
        // leaving "😩b".
        bar->textView().setSelectedRange(c.selection.location == kEnd ? NSRange{end, 0} : c.selection);
        // Page 0's delete key; the table's texts hold no keyboard emoji, so the page does not
        // matter.
        UIButton* key = keyboard().deleteKey(0);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(driver.tap(*key)) << c.what << ": " << driver.lastFailure();
        EXPECT_EQ(bar->plainText(), c.after) << c.what;
        // A lone half of a surrogate pair would turn into invalid UTF-8 here. That is what the
        // case name means by half a code point.
        EXPECT_TRUE(isValidUtf8(bar->plainText())) << c.what;
    }
}

TEST_F(InputBarTest, OneLineOutOfEditingOneToFourLinesWhileEditing) {
    showBar(667);
    // Six lines set while not editing must not grow the bar.
    bar->textView().setText("1\n2\n3\n4\n5\n6");
    driver.advance(0.5);
    EXPECT_FLOAT_EQ(bar->heightThatFits(), 44) << "out of editing the bar keeps one line";
    EXPECT_FLOAT_EQ(bar->frame().size.height, 44);
    // Emptied before editing, so the next height reflects only the typed character.
    bar->textView().setText("");

    startEditing();
    // One character gives exactly one line.
    ASSERT_TRUE(driver.type(bar->textView(), "好")) << driver.lastFailure();
    driver.advance(0.5);
    float line = lineHeight();
    ASSERT_GT(line, 10);
    // One line plus 25 points while editing.
    EXPECT_FLOAT_EQ(bar->heightThatFits(), line + 25);
    EXPECT_FLOAT_EQ(bar->frame().size.height, line + 25);
    // The bar grows upward: its bottom stays on the page's 667-point foot.
    EXPECT_FLOAT_EQ(bar->frame().origin.y + bar->frame().size.height, 667) << "it grows upward, its bottom fixed";

    // Pasted line breaks are text; only the return key alone sends.
    ASSERT_TRUE(UIApplication::shared().insertText("\n2\n3\n4\n5\n6"));
    // The text now has six lines, yet the height stops at four lines' worth.
    driver.advance(0.5);
    EXPECT_FLOAT_EQ(bar->heightThatFits(), 4 * line + 15 + 25);
    EXPECT_FLOAT_EQ(bar->frame().size.height, 4 * line + 15 + 25);
    EXPECT_EQ(bar->plainText(), "好\n2\n3\n4\n5\n6");
    // The pasted line breaks neither sent the text nor cleared it.
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_GT(sender.changes, 0);

    // A tap outside the bar ends the edit: one line again at the page's bottom.
    ASSERT_TRUE(driver.tap(*page)) << driver.lastFailure();
    driver.advance(0.5);
    EXPECT_FALSE(bar->isEditing());
    // Back to one line at the page's foot: y = 667 − 44 = 623.
    EXPECT_EQ(bar->frame(), (CGRect{0, 667 - 44, 375, 44}));
}

TEST_F(InputBarTest, TheEmojiButtonSwitchesKeyboardsAndItsImage) {
    showBar(667);
    // Before any edit the type reads as the system keyboard. After a send it reads kNone instead,
    // which the sending test checks.
    EXPECT_EQ(bar->keyboardType(), QxInputView::kSystemKeyboard);
    EXPECT_TRUE(showsImage(bar->emojiBtn().imageForState(UIControlStateNormal), "qx_tab_emoji0.png"));
    // Not editing: the tap starts the edit with the emoji keyboard up.
    ASSERT_TRUE(driver.tap(bar->emojiBtn())) << driver.lastFailure();
    driver.advance(0.5);
    EXPECT_TRUE(bar->isEditing());
    EXPECT_EQ(bar->keyboardType(), QxInputView::kEmojiKeyboard);
    EXPECT_EQ(bar->emojiButtonImageName(), "qx_tab_emoji1.png");
    EXPECT_TRUE(showsImage(bar->emojiBtn().imageForState(UIControlStateNormal), "qx_tab_emoji1.png"));
    // While the emoji keyboard is up it is the text view's input view.
    EXPECT_EQ(bar->textView().shownInputView(), &keyboard());
    // The 37 come from the data manager that the fixture's SetUp registers.
    EXPECT_EQ(keyboard().emojis().size(), 37u);
    // Again: the system keyboard (which the desktop does not show) and the emoji picture.
    ASSERT_TRUE(driver.tap(bar->emojiBtn())) << driver.lastFailure();
    driver.advance(0.5);
    EXPECT_EQ(bar->keyboardType(), QxInputView::kSystemKeyboard);
    EXPECT_TRUE(showsImage(bar->emojiBtn().imageForState(UIControlStateNormal), "qx_tab_emoji0.png"));
    // No input view of the bar's own means the system keyboard is the one asked for.
    EXPECT_EQ(bar->textView().shownInputView(), nullptr);
    // The touch area reaches 12 points above and below, 20 left and right.
    EXPECT_EQ(bar->emojiBtn().touchInsets(), (UIEdgeInsets{-12, -20, -12, -20}));
}

TEST_F(InputBarTest, EachWayOfSendingTellsThePageOnceThenTheBarClearsAndResigns) {
    struct Way {
        const char* what;
        // Each way returns whether the driver could perform it, so an unreachable control fails
        // the case with the driver's reason.
        std::function<bool()> send;
    };
    const Way ways[] = {
        {"the send button", [this] { return driver.tap(bar->sendBtn()); }},
        {"the return key", [] { return UIApplication::shared().insertText("\n"); }},
        {"the emoji keyboard's send key",
         [this] {
             // Every loop pass starts editing on the system keyboard, so this way has to switch to
             // the emoji keyboard before it can tap the send key.
             openEmojiKeyboard();
             return driver.tap(keyboard().sendKey());
         }},
    };
    showBar(667);
    for (const Way& way : ways) {
        // Only this way's sends are compared.
        sender.sent.clear();
        startEditing();
        // Markup is typed so the check proves the text is sent as typed, tags included.
        ASSERT_TRUE(driver.type(bar->textView(), "<b>好</b>")) << driver.lastFailure();
        ASSERT_TRUE(way.send()) << way.what << ": " << driver.lastFailure();
        driver.advance(0.5);
        EXPECT_EQ(sender.sent, std::vector<std::string>{"<b>好</b>"}) << way.what;
        EXPECT_EQ(bar->plainText(), "") << way.what;
        EXPECT_FALSE(bar->isEditing()) << way.what;
        // After a send the type is kNone, not the kSystemKeyboard seen before the first edit.
        EXPECT_EQ(bar->keyboardType(), QxInputView::kNone) << way.what;
        EXPECT_TRUE(showsImage(bar->emojiBtn().imageForState(UIControlStateNormal), "qx_tab_emoji0.png")) << way.what;
        EXPECT_EQ(bar->textView().shownInputView(), nullptr) << way.what;
        // Out of editing again, so back to one 44-point line.
        EXPECT_FLOAT_EQ(bar->frame().size.height, 44) << way.what;
    }
}

TEST_F(InputBarTest, EmojiKeysInsertTheCharactersAndTheTextIsSentAsShown) {
    showBar(667);
    startEditing();
    ASSERT_TRUE(driver.type(bar->textView(), "好玩<b>")) << driver.lastFailure();
    openEmojiKeyboard();
    ASSERT_TRUE(driver.tap(*keyboard().emojiKey(0))) << driver.lastFailure();
    ASSERT_TRUE(driver.tap(*keyboard().emojiKey(1))) << driver.lastFailure();
    // The face characters land after the typed text, and the markup stays literal in both the
    // view's text and plainText.
    EXPECT_EQ(bar->textView().text(), "好玩<b>😠😩");
    EXPECT_EQ(bar->plainText(), "好玩<b>😠😩");
    // The caret ends after both faces. 好, 玩 and "<b>" take 5 units, and each face takes 2, giving
    // 9.
    EXPECT_EQ(bar->textView().selectedRange(), (NSRange{9, 0}));
    ASSERT_TRUE(driver.tap(keyboard().sendKey())) << driver.lastFailure();
    EXPECT_EQ(sender.sent, std::vector<std::string>{"好玩<b>😠😩"});
}

TEST_F(InputBarTest, TheBarRidesOnTheKeyboardInAFullScreenPageAndAboveATabBar) {
    struct Case {
        const char* what;
        float top, pageHeight;
        float added;  // the tab bar's height the keyboard covers
    };
    const Case table[] = {
        {"a full-screen page", 0, 667, 0},
        {"a page above the tab bar", 0, 667 - 49, 49},
        {"a page under a navigation bar, with no tab bar below", 64, 667 - 64, 0},
    };
    // Every case uses the same 260-point keyboard rising from the 667-point screen's bottom, so
    // its top is at 407 in the window.
    const float keyboardHeight = 260;
    for (const Case& c : table) {
        showBar(c.pageHeight, c.top);
        // Posted the way the host posts it, with a frame and a duration.
        postKeyboardFrameChange(UIKeyboardFrame{CGRect{0, 667 - keyboardHeight, 375, keyboardHeight}, 0.25});
        driver.advance(0.5);
        // All three cases put the bar's bottom at window y 407. Full screen: 667−260−44 = 363.
        // Above the tab bar: 618−260−44+49 = 363. Under the navigation bar: 603−260−44 = 299 in
        // the page, plus 64.
        EXPECT_FLOAT_EQ(bar->frame().origin.y, c.pageHeight - keyboardHeight - 44 + c.added) << c.what;
        // While the keyboard is up, the bar's bottom background view is added to the page.
        EXPECT_EQ(bar->bottomBGView().superview(), page.get()) << c.what;
        // A note without a frame moves nothing.
        CGRect before = bar->frame();
        // A will-show note with empty user info carries no frame.
        NotificationCenter::defaultCenter().post(UIKeyboardWillShowNotification, {});
        driver.advance(0.5);
        EXPECT_EQ(bar->frame(), before) << c.what;
        // A frame starting at the screen's bottom means the keyboard has gone. The bar returns to
        // pageHeight − 44, and the background view leaves the page.
        postKeyboardFrameChange(UIKeyboardFrame{CGRect{0, 667, 375, keyboardHeight}, 0.25});
        driver.advance(0.5);
        EXPECT_FLOAT_EQ(bar->frame().origin.y, c.pageHeight - 44) << c.what;
        EXPECT_EQ(bar->bottomBGView().superview(), nullptr) << c.what;
        // The page and the bar inside it are dropped so the next case builds its own.
        page->removeFromSuperview();
    }
}

TEST_F(InputBarTest, LooksAsDrawnWithTheEmojiKeyboardUp) {
    showBar(667);
    startEditing();
    ASSERT_TRUE(driver.type(bar->textView(), "好玩")) << driver.lastFailure();
    openEmojiKeyboard();
    ASSERT_TRUE(driver.tap(*keyboard().emojiKey(0))) << driver.lastFailure();
    driver.advance(1);
    // Above the emoji keyboard the bar's bottom sits at 667 minus the keyboard's fitting height.
    EXPECT_FLOAT_EQ(bar->frame().origin.y + bar->frame().size.height, 667 - UIEmojiKeyboard::fittingHeight());
    // The text starts 5 points in from the grey box's edge (UIKit's line padding), not on it.
    CGRect box = bar->bgView().convertRectToWindow(bar->bgView().bounds());
    UITextView& field = bar->textView();
    EXPECT_FLOAT_EQ(field.convertRectToWindow(field.caretRect(0)).minX(), box.minX() + 5);
    EXPECT_TRUE(matchesGolden(screen(), "sdk_comments_input_bar.png", 2));
}

class TallInputBarTest : public InputBarTest {
protected:
    // The fixture's screenHeight follows this override, so the whole fixture runs on 812 points.
    CGSize screenSize() const override { return CGSize{375, 812}; }
};

TEST_F(TallInputBarTest, AboveATabBarWithAHomeIndicatorTheKeyboardCovers83Points) {
    const float keyboardHeight = 300;
    // A page of 812 − 83 = 729 points above the 83-point tab bar.
    showBar(812 - 83);
    postKeyboardFrameChange(UIKeyboardFrame{CGRect{0, 812 - keyboardHeight, 375, keyboardHeight}, 0.25});
    driver.advance(0.5);
    // 812 − 83 − 300 − 44 + 83 = 468 in the page, so the bar's bottom is at 512, the top of the
    // 300-point keyboard.
    EXPECT_FLOAT_EQ(bar->frame().origin.y, 812 - 83 - keyboardHeight - 44 + 83);
}

TEST_F(InputBarTest, TheBuiltInEmojiAreTheThirtySevenFacesInOrder) {
    // The expected characters by code point, compared index by index with the manager's images.
    const char32_t order[] = {0x1F620, 0x1F629, 0x1F632, 0x1F61E, 0x1F635, 0x1F630, 0x1F60B, 0x1F61D, 0x1F61C, 0x1F624,
                              0x1F60D, 0x1F612, 0x1F618, 0x1F61A, 0x1F637, 0x1F633, 0x1F603, 0x1F605, 0x1F622, 0x1F604,
                              0x1F60A, 0x1F601, 0x1F606, 0x1F62D, 0x1F628, 0x1F623, 0x1F621, 0x1F60C, 0x1F616, 0x1F625,
                              0x1F613, 0x1F60F, 0x1F62A, 0x1F631, 0x1F614, 0x1F62B, 0x1F609};
    const sdk::QxStickerDataManager& manager = sdk::QxStickerDataManager::sharedInstance();
    ASSERT_EQ(manager.allEmojis().size(), 37u);
    ASSERT_EQ(manager.dataSource().size(), 37u);
    // The stored text of the first entry is this literal escape string, twelve characters long
    // like every entry's.
    EXPECT_EQ(manager.allEmojis()[0].text, "\\uD83D\\uDE20");
    for (size_t i = 0; i < 37; ++i) {
        std::string character;
        appendUtf8(character, order[i]);
        EXPECT_EQ(manager.allEmojis()[i].image, character) << i;
        EXPECT_EQ(manager.allEmojis()[i].text.size(), 12u) << i;
        // dataSource holds the same texts as allEmojis, in the same order.
        EXPECT_EQ(manager.dataSource()[i], manager.allEmojis()[i].text) << i;
        // The stored text is the character's own escape, upper case.
        std::string escape = sdk::EmojiText::emojiText(character);
        for (char& ch : escape)
            ch = char(toupper(ch));
        EXPECT_EQ(manager.allEmojis()[i].text, escape.replace(1, 1, "u").replace(7, 1, "u")) << i;
    }
    // The keyboard shows them, in that order, from the manager reached by name.
    showBar(667);
    // The bar's keyboard reaches the same manager through the registration by name and shows the
    // images in the manager's order.
    for (size_t i = 0; i < 37; ++i)
        EXPECT_EQ(bar->stickerKeyboard().emojiKey(i)->currentTitle(), manager.allEmojis()[i].image) << i;
}

}  // namespace
}  // namespace velmo::test
