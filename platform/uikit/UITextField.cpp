#include "platform/uikit/UITextField.h"

#include "platform/foundation/Utf8.h"

namespace velmo::platform {

namespace {

// Where the last code point of valid UTF-8 starts (bytes that are not UTF-8 count one each).
size_t lastCodePointStart(std::string_view text) {
    size_t i = text.size();
    while (i > 0) {
        --i;
        if ((uint8_t(text[i]) & 0xc0) != 0x80)
            return i;
    }
    return 0;
}

// A dot for each character, as secure entry shows the text.
std::string dots(std::string_view text) {
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        nextCodePoint(text, i);
        shown += "\u2022";
    }
    return shown;
}

}  // namespace

// ---- The shared part -------------------------------------------------------------------------

void UITextInputView::setText(std::string value) {
    if (value == content)
        return;
    content = std::move(value);
    setNeedsDisplay();
}

void UITextInputView::setPlaceholder(std::string value) {
    hint = std::move(value);
    setNeedsDisplay();
}

void UITextInputView::setSecureTextEntry(bool value) {
    secure = value;
    setNeedsDisplay();
}

size_t UITextInputView::length() const { return utf16FromUtf8(content).size(); }

void UITextInputView::append(std::string_view text) {
    content.append(text);
    setNeedsDisplay();
}

NSRange UITextInputView::lastCharacter() const {
    size_t start = lastCodePointStart(content);
    size_t units = utf16FromUtf8(std::string_view(content).substr(start)).size();
    return NSRange{length() - units, units};
}

void UITextInputView::removeLastCharacter() {
    content.erase(lastCodePointStart(content));
    setNeedsDisplay();
}

void UITextInputView::touchesEnded(const UITouchSet& touches) {
    UIControl::touchesEnded(touches);
    for (UITouch* touch : touches) {
        if (bounds().contains(touch->locationInView(this))) {
            becomeFirstResponder();
            return;
        }
    }
}

void UITextInputView::drawRect(UIGraphicsContext& context, CGRect rect) {
    CGRect b = bounds();
    UITextAttributes look = attributes;
    std::string shown = secure ? dots(content) : content;
    if (shown.empty()) {
        shown = hint;
        look.color = UIColor::colorWithWhite(0.7f);  // UIKit's placeholder grey
    }
    if (multiline()) {
        look.numberOfLines = 0;
        context.drawText(shown, b, look);
        return;
    }
    look.numberOfLines = 1;
    look.lineBreakMode = NSLineBreakMode::ByClipping;
    float height = boundingSizeOfText(shown, 0, look).height;
    context.drawText(shown, CGRect{{b.origin.x, b.origin.y + (b.size.height - height) / 2}, {b.size.width, height}},
                     look);
}

// ---- UITextField -------------------------------------------------------------------------------

UITextField::UITextField(CGRect frame) : UITextInputView(frame) {}

bool UITextField::becomeFirstResponder() {
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || (fieldDelegate && !fieldDelegate->textFieldShouldBeginEditing(*this)))
        return false;
    if (!UIView::becomeFirstResponder())
        return false;
    if (fieldDelegate)
        fieldDelegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    return true;
}

bool UITextField::resignFirstResponder() {
    if (!isFirstResponder())
        return true;
    if (fieldDelegate && !fieldDelegate->textFieldShouldEndEditing(*this))
        return false;
    return UIView::resignFirstResponder();
}

void UITextField::didResignFirstResponder() {
    if (fieldDelegate)
        fieldDelegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
}

void UITextField::insertText(std::string_view text) {
    // Each line break is the return key; the text between them is typed.
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view typed = text.substr(0, end);
        if (!typed.empty()) {
            std::string replacement(typed);
            if (!fieldDelegate || fieldDelegate->shouldChangeCharactersInRange(*this, NSRange{length(), 0}, replacement)) {
                append(replacement);
                sendActionsForControlEvents(UIControlEventEditingChanged);
            }
        }
        if (end == std::string_view::npos)
            return;
        if (!fieldDelegate || fieldDelegate->textFieldShouldReturn(*this))
            sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
        text.remove_prefix(end + 1);
    }
}

void UITextField::deleteBackward() {
    if (text().empty())
        return;
    if (fieldDelegate && !fieldDelegate->shouldChangeCharactersInRange(*this, lastCharacter(), std::string()))
        return;
    removeLastCharacter();
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

// ---- UITextView --------------------------------------------------------------------------------

UITextView::UITextView(CGRect frame) : UITextInputView(frame) {
    attributes.numberOfLines = 0;
}

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || (viewDelegate && !viewDelegate->textViewShouldBeginEditing(*this)))
        return false;
    if (!UIView::becomeFirstResponder())
        return false;
    if (viewDelegate)
        viewDelegate->textViewDidBeginEditing(*this);
    return true;
}

bool UITextView::resignFirstResponder() {
    if (!isFirstResponder())
        return true;
    if (viewDelegate && !viewDelegate->textViewShouldEndEditing(*this))
        return false;
    return UIView::resignFirstResponder();
}

void UITextView::didResignFirstResponder() {
    if (viewDelegate)
        viewDelegate->textViewDidEndEditing(*this);
}

void UITextView::insertText(std::string_view text) {
    if (text.empty())
        return;
    std::string replacement(text);
    if (viewDelegate && !viewDelegate->shouldChangeTextInRange(*this, NSRange{length(), 0}, replacement))
        return;
    append(replacement);
    if (viewDelegate)
        viewDelegate->textViewDidChange(*this);
}

void UITextView::deleteBackward() {
    if (text().empty())
        return;
    if (viewDelegate && !viewDelegate->shouldChangeTextInRange(*this, lastCharacter(), std::string()))
        return;
    removeLastCharacter();
    if (viewDelegate)
        viewDelegate->textViewDidChange(*this);
}

}  // namespace velmo::platform
