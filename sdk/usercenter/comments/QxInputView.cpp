/*
 * A comment bar: a grey box holding a text view, an emoji button that swaps the system keyboard
 * for a lazily made emoji keyboard, and a send button. Keyboard show and hide notifications move
 * it onto the keyboard's top and back down to the parent's foot above the safe area. While it is
 * raised, a white strip fills the space below it down to the screen's foot. Its height follows the
 * text from one to four lines and falls to kOneLineHeight once editing ends. The send button, the
 * return key and the emoji keyboard's send each go to inputDelegate, which also hears when editing
 * begins, changes and ends.
 */
#include "sdk/usercenter/comments/QxInputView.h"

#include <algorithm>

#include "platform/foundation/Utf8.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIWindow.h"
#include "sdk/core/EmojiDeletion.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::sdk {

using namespace platform;

namespace {

constexpr float kTextFontSize = 16;
constexpr float kLineSpacing = 5;
// The gap above and below the text view inside the bar; it is counted twice in every bar height.
constexpr float kTextMargin = 12.5f;
constexpr float kLinePadding = 5;
constexpr double kResizeSeconds = 0.25;
constexpr const char* kEmojiImage = "qx_tab_emoji0.png";
constexpr const char* kKeyboardImage = "qx_tab_emoji1.png";

// The byte offset of UTF-16 unit `units` of UTF-8 text (the text's end past it).
size_t byteOfUnit(std::string_view text, size_t units) {
    // Walks code points and counts two units for each one above U+FFFF. For "a😀b" with units 3 it
    // stops after the emoji at byte 5, and a count that lands inside the emoji (units 2) also
    // returns 5. A count past the end returns the text's size.
    size_t i = 0, counted = 0;
    while (i < text.size() && counted < units) {
        uint32_t c = nextCodePoint(text, i);
        counted += c >= 0x10000 ? 2 : 1;
    }
    return i;
}

// Length in UTF-16 units, the measure the selection ranges here use.
size_t unitsOf(std::string_view text) { return utf16FromUtf8(text).size(); }

// Whether a keyboard note carries the keyboard's end frame.
bool carriesFrame(const Notification& note) {
    // All four keys must be present and numeric; keyboardWillShow ignores a note that lacks any of
    // them.
    for (const char* key : {"x", "y", "width", "height"}) {
        auto it = note.userInfo.find(key);
        if (it == note.userInfo.end() || !it->second.isNumber())
            return false;
    }
    return true;
}

// A height on the screen in the page's coordinates (the windows fill the screen).
float screenYInParent(const UIView& parent, float screenY) {
    // The screen y is treated as a window point and converted into the parent's coordinates.
    return parent.convertFromWindow(CGPoint{0, screenY}).y;
}

}  // namespace

QxInputView::QxInputView() : QxInputView(CGRect{}) {}

QxInputView::QxInputView(CGRect frame) : UIView(frame) { setUp(); }

void QxInputView::setUp() {
    setExclusiveTouch(true);
    layer().setBackgroundColor(UIColor::whiteColor());

    background = std::make_shared<UIView>();
    background->layer().setBackgroundColor(colorWithHexString("#f0f0f0"));
    background->layer().setCornerRadius(3);
    background->setClipsToBounds(true);

    text = std::make_shared<UITextView>(bounds());
    text->setDelegate(this);
    text->setFont(UIFont::systemFontOfSize(kTextFontSize));
    text->setReturnKeyType(UIReturnKeyType::Send);
    text->setEnablesReturnKeyAutomatically(true);
    text->setPlaceholder("请输入评论内容");
    text->setPlaceholderColor(colorWithHexString("#B4B4B4"));
    // UIKit's text container keeps 5 points of line padding on each side; this text view keeps
    // none, and the text would start flush at the grey box's edge.
    text->setContentInset(UIEdgeInsets{0, kLinePadding, 0, kLinePadding});

    emoji = std::make_shared<UIButton>();
    emojiImageName = kEmojiImage;
    emoji->setImage(sdkImageNamed(kEmojiImage), UIControlStateNormal);
    emoji->setImageContentMode(UIViewContentMode::ScaleAspectFit);
    emoji->setTouchInsets(UIEdgeInsets{-12, -20, -12, -20});
    emoji->setAccessibilityIdentifier("emojiBtn");
    emoji->addTarget([this](UIControl&) { toggleKeyboard(); }, UIControlEventTouchUpInside);

    send = std::make_shared<UIButton>();
    send->setTitle("发送", UIControlStateNormal);
    send->setTitleColor(colorWithHexString("#6137E7"), UIControlStateNormal);
    send->titleLabel().setFont(UIFont::systemFontOfSize(17, UIFontWeight::Medium));
    send->setAccessibilityIdentifier("sendBtn");
    send->addTarget(
        [this](UIControl&) {
            if (inputDelegate)
                inputDelegate->inputViewDidClickSendButton(*this);
        },
        UIControlEventTouchUpInside);

    // Not added here: keyboardWillShow inserts it below the bar and keyboardWillHide removes it.
    bottomStrip = std::make_shared<UIView>();
    bottomStrip->layer().setBackgroundColor(UIColor::whiteColor());

    addSubview(background);
    addSubview(text);
    addSubview(emoji);
    addSubview(send);

    // The observers capture `this` directly, which is why the destructor removes both.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    showObserver = center.addObserver(UIKeyboardWillShowNotification,
                                      [this](const Notification& note) { keyboardWillShow(note); });
    hideObserver = center.addObserver(UIKeyboardWillHideNotification,
                                      [this](const Notification& note) { keyboardWillHide(note); });
}

QxInputView::~QxInputView() {
    NotificationCenter::defaultCenter().removeObserver(showObserver);
    NotificationCenter::defaultCenter().removeObserver(hideObserver);
    // Cleared so neither the text view nor the emoji keyboard calls back into a destroyed bar.
    text->setDelegate(nullptr);
    if (sticker)
        sticker->setDelegate(nullptr);
}

UIEmojiKeyboard& QxInputView::stickerKeyboard() {
    if (!sticker) {
        // Made on first use, at the bar's width at that moment and the keyboard's fitting height.
        sticker = std::make_shared<UIEmojiKeyboard>();
        sticker->setFrame(CGRect{0, 0, bounds().size.width, UIEmojiKeyboard::fittingHeight()});
        sticker->setDelegate(this);
    }
    return *sticker;
}

// ---- Geometry

CGRect QxInputView::frameSendBtn() const {
    CGRect f = frame();
    float right = f.origin.x + f.size.width;
    // For a bar 375 wide at x 0 and 60 high, send sits at x 320, y 23.5, 50 by 24.
    return CGRect{right - 5 - 50, f.size.height - kTextMargin - 24, 50, 24};
}

CGRect QxInputView::frameEmojiBtn() const {
    CGRect sendFrame = frameSendBtn();
    // Placed 5 points left of send at the same top; in that example, x 291.
    return CGRect{sendFrame.origin.x - 5 - 24, sendFrame.origin.y, 24, 24};
}

CGRect QxInputView::frameTextView() const {
    float height = frame().size.height;
    float textHeight = height - 2 * kTextMargin;
    // Runs from x 10 to 20 points short of the emoji button: 271 wide and 35 high in the example.
    // A bar under 25 high gives its own height instead of a negative one.
    return CGRect{10, kTextMargin, frameEmojiBtn().origin.x - 20, textHeight < 0 ? height : textHeight};
}

CGRect QxInputView::frameBgView() const {
    // Sits 5 points down, is 10 points shorter than the bar, and is as wide as the text view.
    return CGRect{10, 5, frameTextView().size.width, frame().size.height - 10};
}

void QxInputView::layoutSubviews() {
    send->setFrame(frameSendBtn());
    emoji->setFrame(frameEmojiBtn());
    text->setFrame(frameTextView());
    background->setFrame(frameBgView());
    refreshTextUI();
}

float QxInputView::heightWithLine(int lines) const {
    UITextAttributes look;
    look.font = UIFont::systemFontOfSize(kTextFontSize);
    // One line's height is measured from an empty string at the text view's width; if a line
    // measures 19, four lines give 76 + 15 = 91.
    float oneLine = boundingSizeOfText("", text->bounds().size.width, look).height;
    return float(lines) * oneLine + float(lines - 1) * kLineSpacing;
}

float QxInputView::heightThatFits() const {
    // Outside editing the bar keeps kOneLineHeight whatever the text.
    if (keepsOneLine)
        return kOneLineHeight;
    float used = text->usedTextHeight();
    // The used text height is clamped between one and four lines, then both margins are added;
    // with 19-point lines, three lines of text (67) give 92.
    return std::min(heightWithLine(4), std::max(heightWithLine(1), used)) + 2 * kTextMargin;
}

void QxInputView::drawRect(UIGraphicsContext& context, CGRect) {
    // One device pixel along the top edge.
    float pixel = 1 / UIScreen::mainScale();
    context.fillRect(CGRect{0, 0, bounds().size.width, pixel}, colorWithHexString("#D2D2D2"));
}

void QxInputView::setFrame(CGRect value) {
    UIView::setFrame(value);
    // Guarded because the strip exists only once setUp has made it.
    if (bottomStrip) {
        float bottom = value.origin.y + value.size.height;
        float screenFoot = UIScreen::mainBounds().size.height;
        if (UIView* parent = superview())
            screenFoot = screenYInParent(*parent, screenFoot);
        // The strip runs from the bar's bottom to the screen's foot and is never negative; a bar
        // ending at 500 on an 812-high screen gets a 312-high strip.
        bottomStrip->setFrame(CGRect{0, bottom, value.size.width, std::max(0.0f, screenFoot - bottom)});
    }
}

void QxInputView::setFrame(CGRect value, bool animated) {
    // An unchanged frame returns early, so text changes at a steady height start no animation.
    if (value == frame())
        return;
    text->scrollRangeToVisible(text->selectedRange());
    auto apply = [this, value] {
        setFrame(value);
        setNeedsLayout();
        layoutIfNeeded();
    };
    // Beginning from the current state lets a resize that arrives mid-animation start from where
    // the bar is.
    if (animated)
        UIView::animate(kResizeSeconds, 0, UIViewAnimationOptionBeginFromCurrentState, apply);
    else
        apply();
}

// ---- Text

void QxInputView::refreshTextUI() {
    // Skipped while the text is empty, so the placeholder shows, and while marked text is being
    // composed, so that composition is not replaced.
    if (text->text().empty() || text->hasMarkedText())
        return;
    NSRange selection = text->selectedRange();
    size_t oldLength = text->length();
    NSTextRunAttributes look;
    look.font = UIFont::systemFontOfSize(kTextFontSize);
    look.foregroundColor = colorWithHexString("#3B3B3B");
    NSAttributedString styled(plainText(), look);
    text->setLineSpacing(kLineSpacing);
    text->setAttributedText(std::move(styled));
    long moved = long(text->length()) - long(oldLength);
    // The caret shifts by the change in length and is clamped at zero; any selection collapses to
    // a caret.
    text->setSelectedRange(NSRange{size_t(std::max(0L, long(selection.location) + moved)), 0});
}

void QxInputView::textDidChange() {
    refreshTextUI();
    float h = heightThatFits();
    CGRect f = frame();
    // The bar grows upward and its bottom edge stays put: bottom 500 with the height going from 60
    // to 79 puts y at 421.
    setFrame(CGRect{f.origin.x, f.origin.y + f.size.height - h, f.size.width, h}, true);
    if (isEditing())
        text->setFrame(frameTextView());
    if (inputDelegate)
        inputDelegate->inputViewDidChange(*this);
}

void QxInputView::replaceUnits(size_t location, size_t units, const NSAttributedString& with) {
    NSAttributedString copy = text->attributedText();
    // If the attributed text no longer matches the plain text, the plain text is used with no
    // attributes.
    if (copy.string() != text->text())
        copy = NSAttributedString(text->text());
    // Location and length arrive in UTF-16 units and become byte offsets into the UTF-8 string.
    size_t from = byteOfUnit(copy.string(), location);
    size_t to = byteOfUnit(copy.string(), location + units);
    // The inserted runs keep their attributes, moved to where they land.
    NSAttributedString joined(copy.string().substr(0, from) + with.string() + copy.string().substr(to));
    for (const NSAttributedRun& run : copy.runs()) {
        // Runs wholly before the replaced span keep their place, and runs wholly after it shift by
        // the net change. Replacing bytes 3–7 with 8 bytes moves a run at 10 to 14. Runs that
        // cross the span are dropped.
        if (run.location + run.length <= from)
            joined.addAttributes(run.attributes, run.location, run.length);
        else if (run.location >= to)
            joined.addAttributes(run.attributes, run.location - to + from + with.length(), run.length);
    }
    for (const NSAttributedRun& run : with.runs())
        joined.addAttributes(run.attributes, from + run.location, run.length);
    text->setAttributedText(std::move(joined));
}

void QxInputView::clearText() {
    text->setText("");
    text->setAttributedText(NSAttributedString());
    text->setFont(UIFont::systemFontOfSize(kTextFontSize));
    // An editing bar also gives up first responder, which collapses it to one line.
    if (isEditing())
        resignFirstResponder();
}

// ---- Keyboards

void QxInputView::changeKeyboardTo(unsigned type) {
    // The same type returns early, so repeated calls reload no input views.
    if (type == keyboard)
        return;
    if (type == kEmojiKeyboard) {
        emojiImageName = kKeyboardImage;
        emoji->setImage(sdkImageNamed(kKeyboardImage), UIControlStateNormal);
        stickerKeyboard();
        text->setInputView(sticker);
        // Reloading swaps the input view while the keyboard is already up.
        text->reloadInputViews();
    } else if (type == kSystemKeyboard) {
        emojiImageName = kEmojiImage;
        emoji->setImage(sdkImageNamed(kEmojiImage), UIControlStateNormal);
        text->setInputView(nullptr);
        text->reloadInputViews();
    } else if (type == kNone) {
        emojiImageName = kEmojiImage;
        emoji->setImage(sdkImageNamed(kEmojiImage), UIControlStateNormal);
        // No reload here: this path serves resignFirstResponder, which is ending the editing.
        text->setInputView(nullptr);
    }
    keyboard = type;
}

void QxInputView::toggleKeyboard() {
    if (!text->isFirstResponder())
        text->becomeFirstResponder();
    // System goes to emoji; emoji or none goes to system.
    changeKeyboardTo(keyboard == kSystemKeyboard ? kEmojiKeyboard : kSystemKeyboard);
}

void QxInputView::keyboardWillShow(const Notification& note) {
    UIView* parent = superview();
    // Without a parent or a complete end frame, the bar stays where it is.
    if (!parent || !carriesFrame(note))
        return;
    if (!bottomStrip->superview())
        parent->insertSubviewBelow(bottomStrip, this);
    UIKeyboardFrame keyboardFrame = keyboardFrameOf(note);
    float h = heightThatFits();
    // On the keyboard's top wherever the page stands: above a tab bar the keyboard covers, under a
    // navigation bar, or over the whole screen.
    float y = screenYInParent(*parent, keyboardFrame.end.origin.y) - h;
    CGRect f = frame();
    // Animated over the keyboard's own duration; setFrame also stretches the strip down to the
    // screen's foot.
    UIView::animate(keyboardFrame.duration, [this, f, y, h] { setFrame(CGRect{f.origin.x, y, f.size.width, h}); });
}

void QxInputView::keyboardWillHide(const Notification& note) {
    UIView* parent = superview();
    if (!parent)
        return;
    if (bottomStrip->superview())
        bottomStrip->removeFromSuperview();
    double duration = keyboardFrameOf(note).duration;
    float h = heightThatFits();
    // The bar returns to the parent's foot above the safe area; a parent 812 high with a 34 bottom
    // inset and h 60 gives y 718.
    float y = parent->bounds().size.height - h - parent->safeAreaInsets().bottom;
    CGRect f = frame();
    UIView::animate(duration, [this, f, y, h] { setFrame(CGRect{f.origin.x, y, f.size.width, h}); });
}

bool QxInputView::resignFirstResponder() {
    UIView::resignFirstResponder();
    // Set before the text view resigns, so the height textViewDidEndEditing computes is one line.
    keepsOneLine = true;
    changeKeyboardTo(kNone);
    setNeedsLayout();
    return text->resignFirstResponder();
}

bool QxInputView::pointInside(CGPoint point) const {
    // While the text view is first responder every point counts as inside, so any touch reaches
    // touchesBegan, which ends editing for touches outside the bounds.
    return text->isFirstResponder() || UIView::pointInside(point);
}

void QxInputView::touchesBegan(const UITouchSet& touches) {
    if (touches.empty())
        return;
    CGPoint point = touches.front()->locationInView(this);
    if (UIView::pointInside(point))
        UIView::touchesBegan(touches);
    else if (isEditing())
        resignFirstResponder();
}

// ---- The text view's delegate

bool QxInputView::textViewShouldBeginEditing(UITextView&) {
    keepsOneLine = false;
    changeKeyboardTo(kSystemKeyboard);
    // The delegate may refuse to start editing; with no delegate, editing begins.
    return inputDelegate ? inputDelegate->inputViewShouldBeginEditing(*this) : true;
}

bool QxInputView::shouldChangeTextInRange(UITextView&, NSRange, const std::string& replacement) {
    // The return key becomes a send, and the newline never enters the text.
    if (replacement == "\n") {
        if (inputDelegate)
            inputDelegate->inputViewDidClickSendButton(*this);
        return false;
    }
    return true;
}

void QxInputView::textViewDidEndEditing(UITextView&) {
    keepsOneLine = true;
    float h = heightThatFits();
    if (UIView* parent = superview()) {
        CGRect f = frame();
        // Drops without animation to the parent's foot above the safe area, at the collapsed
        // height.
        setFrame(CGRect{f.origin.x, parent->bounds().size.height - h - parent->safeAreaInsets().bottom,
                        f.size.width, h});
    }
    if (inputDelegate)
        inputDelegate->inputViewDidEndEditing(*this);
}

// ---- The emoji keyboard's delegate

void QxInputView::emojiKeyboardDidSelectEmoji(UIEmojiKeyboard&, const UIEmojiItem& item) {
    NSRange selection = text->selectedRange();
    NSTextRunAttributes backed;
    // The inserted run carries the item's image as its backing text.
    backed.backingText = item.image;
    NSAttributedString inserted(item.image, backed);
    replaceUnits(selection.location, selection.length, inserted);
    // The caret lands just after the insertion, counted in UTF-16 units.
    text->setSelectedRange(NSRange{selection.location + unitsOf(item.image), 0});
    textDidChange();
}

void QxInputView::emojiKeyboardDidClickDelete(UIEmojiKeyboard&) {
    NSRange selection = text->selectedRange();
    // A caret at the very start has nothing to delete.
    if (selection.location == 0 && selection.length == 0)
        return;
    if (selection.length > 0) {
        replaceUnits(selection.location, selection.length, NSAttributedString());
        text->setSelectedRange(NSRange{selection.location, 0});
    } else {
        // A bare caret removes as many units before it as EmojiDeletion::unitsBefore returns, and
        // the caret moves back by the same count.
        size_t units = EmojiDeletion::unitsBefore(utf16FromUtf8(text->text()), selection.location);
        replaceUnits(selection.location - units, units, NSAttributedString());
        text->setSelectedRange(NSRange{selection.location - units, 0});
    }
    textDidChange();
}

void QxInputView::emojiKeyboardDidClickSend(UIEmojiKeyboard&) {
    // Handled like the send button and the return key.
    if (inputDelegate)
        inputDelegate->inputViewDidClickSendButton(*this);
}

}  // namespace velmo::sdk
