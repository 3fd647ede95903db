/*
 * Runs the mini-game keyboard bar, a strip laid on top of the system keyboard that holds either a
 * single-line field or a multi-line text view with a confirm button. prepare sets the font and
 * margin and builds the subviews. show sets up the bar for one TextInputConfig, keeps only the
 * entry that is needed, and focuses it. The keyboard frame notifications then move the bar so its
 * bottom sits at lineY, the keyboard's top. Scripts hear through TextInput::wxnotify: 1 gives the
 * keyboard top once per show, 2 a text change, 3 a confirm, and 4 the end of editing, which is
 * followed by TextInput::exit.
 */
#include "runtime/overlays/VelmoWXKeyboard.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "runtime/engine/SystemAlerts.h"
#include "runtime/overlays/InputBoxes.h"
#include "runtime/overlays/TextInput.h"

namespace velmo {

using platform::CGRect;
using platform::CGRectMake;
using platform::UIColor;

namespace {

constexpr float kButtonWidth = 60;

UIColor grey(int level) {
    return UIColor{float(level) / 255.0f, float(level) / 255.0f, float(level) / 255.0f, 1};
}

platform::UIReturnKeyType returnKeyFor(int32_t confirmType) {
    switch (confirmType) {
    case TextInputConfig::kNext: return platform::UIReturnKeyType::Next;
    case TextInputConfig::kSearch: return platform::UIReturnKeyType::Search;
    case TextInputConfig::kGo: return platform::UIReturnKeyType::Go;
    case TextInputConfig::kSend: return platform::UIReturnKeyType::Send;
    default: return platform::UIReturnKeyType::Done;
    }
}

}  // namespace

VelmoWXKeyboard::VelmoWXKeyboard(CGRect frame) : UIView(frame) {
    layer().setBorderWidth(1);
    layer().setBorderColor(grey(165));
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both the will-change and did-change notifications go to the same handler, so the bar is
    // placed before and after the keyboard moves.
    auto handle = [this](const platform::Notification& n) { keyboardHandleNotify(platform::keyboardFrameOf(n)); };
    willChange = center.addObserver(platform::UIKeyboardWillChangeFrameNotification, handle);
    didChange = center.addObserver(platform::UIKeyboardDidChangeFrameNotification, handle);
}

VelmoWXKeyboard::~VelmoWXKeyboard() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(willChange);
    center.removeObserver(didChange);
}

// Measuring the empty text gives the height of one line in the bar's font.
float VelmoWXKeyboard::lineHeight() const {
    platform::UITextAttributes look;
    look.font = font;
    return platform::boundingSizeOfText("", 0, look).height;
}

void VelmoWXKeyboard::prepare(TextInput* input) {
    layer().setBackgroundColor(UIColor{1, 1, 1, 1});
    // The multi-line view grows up to this many lines and then scrolls (see resizeTextView).
    maxLine = 5;
    font = platform::UIFont::systemFontOfSize(kFontSize);
    margin = 10;
    beginUpdateUI(input);
}

void VelmoWXKeyboard::beginUpdateUI(TextInput* input) {
    textInput = input;
    // e.g. a line height of 20.3 becomes 21, plus a margin of 10 above and below, for a bar 41
    // points high at the bottom of the screen; the button takes the same height.
    double height = std::ceil(lineHeight()) + 2 * margin;
    CGRect screen = platform::UIScreen::mainBounds();
    setFrame(CGRectMake(0, float(screen.size.height - height), screen.size.width, float(height)));
    btnH = height;
    setup();
}

// Each subview is created only once, so setup can run again; all three are added, and show then
// removes the ones it does not use.
void VelmoWXKeyboard::setup() {
    float width = bounds().size.width;
    float lineH = std::ceil(lineHeight());
    if (!view) {
        // The text view and the field share this frame, to the left of the button's 60 points.
        view = std::make_shared<platform::UITextView>(CGRectMake(0, float(margin), width - kButtonWidth, lineH));
        view->setFont(font);
        view->setDelegate(this);
        view->setEnablesReturnKeyAutomatically(true);
    }
    if (!sendBtn) {
        sendBtn = std::make_shared<platform::UIButton>(
            CGRectMake(width - kButtonWidth, 0, kButtonWidth, float(btnH)), platform::UIButtonType::Custom);
        sendBtn->setTitle("", platform::UIControlStateNormal);
        sendBtn->setTitleColor(grey(60), platform::UIControlStateNormal);
        sendBtn->layer().setBackgroundColor(UIColor{1, 1, 1, 1});
        sendBtn->titleLabel().setFont(platform::UIFont::systemFontOfSize(14));
        // The separator is 1 point wide at the button's left edge, inset 5 points at the top and
        // bottom.
        line = std::make_shared<platform::UIView>(CGRectMake(0, 5, 1, float(btnH - 10)));
        line->layer().setBackgroundColor(grey(194));
        sendBtn->addSubview(line);
        sendBtn->addTarget([this](platform::UIControl&) { onButtonSend(); }, platform::UIControlEventTouchUpInside);
    }
    if (!field) {
        field = std::make_shared<platform::UITextField>(CGRectMake(0, float(margin), width - kButtonWidth, lineH));
        field->addTarget([this](platform::UIControl&) { textFieldTextDidChange(); },
                         platform::UIControlEventEditingChanged);
        field->setFont(font);
        field->setDelegate(this);
        field->setEnablesReturnKeyAutomatically(true);
    }
    addSubview(view);
    addSubview(sendBtn);
    addSubview(field);
}


void VelmoWXKeyboard::show(const TextInputConfig& config) {
    CGRect screen = platform::UIScreen::mainBounds();
    CGRect frame = this->frame();
    frame.origin.y = screen.size.height - frame.size.height;
    setFrame(frame);
    // Until a keyboard notification gives the keyboard's top, the bar's bottom is taken to be the
    // screen's bottom.
    lineY = screen.size.height;
    // Clearing this flag lets code 1 go out once per show, from here or from the first keyboard
    // notification.
    showEventSend = false;
    multiline = config.multiple;
    confirmHold = config.confirmHold;
    maxLength = config.maxLength;
    // A maxLength below 1 means no cut; e.g. with maxLength 3 the default "abcdef" becomes "abc".
    current = maxLength >= 1 ? cutToLength(config.defaultValue, maxLength) : config.defaultValue;
    if (multiline) {
        field->removeFromSuperview();
        sendBtn->setTitle(localizedSystemString(confirmWord(config.confirmType)), platform::UIControlStateNormal);
        view->setText(current);
        addSubview(view);
        addSubview(sendBtn);
        resizeTextView();
        view->becomeFirstResponder();
    } else {
        sendBtn->removeFromSuperview();
        view->removeFromSuperview();
        field->setText(current);
        field->setReturnKeyType(returnKeyFor(config.confirmType));
        addSubview(field);
        resizeTextField();
        field->becomeFirstResponder();
    }
    // Unless a keyboard notification during becomeFirstResponder has already reported, code 1 is
    // sent here with the screen height.
    if (!showEventSend && textInput) {
        textInput->wxnotify(1, int(lineY));
        showEventSend = true;
    }
}

void VelmoWXKeyboard::setText(const std::string& text) {
    // The same cut as in show; the multi-line view is resized because the number of lines may
    // change.
    current = maxLength >= 1 ? cutToLength(text, maxLength) : text;
    if (multiline) {
        view->setText(current);
        resizeTextView();
    } else {
        field->setText(current);
    }
}

// limitBoxText cuts the field's text in place, and the scripts receive the cut text as code 2.
void VelmoWXKeyboard::textFieldTextDidChange() {
    std::string cut = limitBoxText(*field, limit());
    if (textInput)
        textInput->wxnotify(2, cut);
}

void VelmoWXKeyboard::textViewDidChange(platform::UITextView&) {
    std::string cut = limitBoxText(*view, limit());
    // Code 2 goes out only when the text differs from the last one seen; current is updated
    // afterwards so the next edit is compared against it.
    if (cut != current && textInput)
        textInput->wxnotify(2, view->text());
    current = cut;
    resizeTextView();
}

// The return key sends code 3. With confirmHold the field keeps focus. Otherwise resigning ends
// editing, and textFieldDidEndEditing sends code 4 and exits.
bool VelmoWXKeyboard::textFieldShouldReturn(platform::UITextField& edited) {
    if (textInput)
        textInput->wxnotify(3, edited.text());
    if (confirmHold)
        return false;
    edited.resignFirstResponder();
    return true;
}

// The confirm button of the multi-line view works the same way: code 3, then, unless confirmHold
// is set, code 4 and exit.
void VelmoWXKeyboard::onButtonSend() {
    if (textInput)
        textInput->wxnotify(3, view->text());
    if (confirmHold)
        return;
    view->resignFirstResponder();
    if (textInput) {
        textInput->wxnotify(4, view->text());
        textInput->exit();
    }
}

// This also runs when exit removes the bar and editing ends. InputBoxImp::exit ignores that nested
// call while its own exit is running.
void VelmoWXKeyboard::textFieldDidEndEditing(platform::UITextField& edited) {
    if (!textInput)
        return;
    textInput->wxnotify(4, edited.text());
    textInput->exit();
}

void VelmoWXKeyboard::keyboardHandleNotify(const platform::UIKeyboardFrame& keyboard) {
    CGRect screen = platform::UIScreen::mainBounds();
    CGRect end = keyboard.end;
    lineY = end.origin.y;
    if (!showEventSend && textInput) {
        textInput->wxnotify(1, int(lineY));
        showEventSend = true;
    }
    // The keyboard counts as visible when its end frame is at least 1 by 1 point and starts above
    // the screen's bottom. A hidden keyboard, or one that is not docked, puts the bar back at the
    // screen's bottom.
    bool visible = int(end.size.width) >= 1 && int(end.size.height) >= 1 && end.origin.y < screen.size.height;
    bool docked = keyboardDocked(end, screen);
    if (!(visible && docked))
        lineY = screen.size.height;
    updateViewPos(lineY, keyboard.duration, visible);
}

// The bar's top is min(keyboardY, screen height) minus its height. The move is animated only for a
// visible keyboard with a positive duration, so it follows the keyboard's own animation.
void VelmoWXKeyboard::updateViewPos(double keyboardY, double duration, bool keyboardVisible) {
    CGRect frame = this->frame();
    frame.origin.y = float(std::min(keyboardY, double(platform::UIScreen::mainBounds().size.height)) -
                           frame.size.height);
    if (keyboardVisible && duration > 0)
        platform::UIView::animate(duration, [this, frame] { setFrame(frame); });
    else
        setFrame(frame);
}

// For a single line, the field is one line high and the bar is that line plus two margins, with
// its bottom at lineY.
void VelmoWXKeyboard::resizeTextField() {
    float lineH = lineHeight();
    CGRect fieldFrame = field->frame();
    fieldFrame.size.height = lineH;
    field->setFrame(fieldFrame);
    float height = float(lineH + 2 * margin);
    setFrame(CGRectMake(0, float(lineY - height), frame().size.width, height));
}

void VelmoWXKeyboard::resizeTextView() {
    platform::UIEdgeInsets insets = view->contentInset();
    // The cap is maxLine lines plus the view's insets, e.g. a line of 20 with insets of 8 and 8
    // gives 116. The view's height is the smaller of its content and the cap, so longer text
    // scrolls and the caret is kept in view.
    double largest = std::ceil(lineHeight() * maxLine + insets.top + insets.bottom);
    double height = std::min(double(view->contentSize().height), largest);
    CGRect viewFrame = view->frame();
    viewFrame.size.height = float(height);
    view->setFrame(viewFrame);
    view->scrollRangeToVisible(view->selectedRange());
    // The bar is the view's height plus two margins. The button fills that height, and the
    // separator keeps its 5-point inset at the top and bottom.
    float barHeight = float(std::ceil(height) + 2 * margin);
    setFrame(CGRectMake(0, float(lineY - barHeight), frame().size.width, barHeight));
    CGRect button = sendBtn->frame();
    button.size.height = barHeight;
    sendBtn->setFrame(button);
    CGRect separator = line->frame();
    separator.size.height = barHeight - 10;
    line->setFrame(separator);
}

}  // namespace velmo
