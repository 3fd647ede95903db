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
    markedBytes = 0;
    if (value == content)
        return;
    content = std::move(value);
    setNeedsDisplay();
}

void UITextInputView::setMarkedText(std::string_view text) {
    if (markedBytes == 0 && text.empty())
        return;
    content.erase(content.size() - markedBytes);
    content.append(text);
    markedBytes = text.size();
    setNeedsDisplay();
    textDidChange();
}

void UITextInputView::dropMarkedText() {
    content.erase(content.size() - markedBytes);
    markedBytes = 0;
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
    size_t start = lastCodePointStart(content);
    size_t removed = content.size() - start;
    markedBytes = markedBytes > removed ? markedBytes - removed : 0;
    content.erase(start);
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
    drawTextIn(context, bounds());
}

void UITextInputView::drawTextIn(UIGraphicsContext& context, CGRect b) {
    UITextAttributes look = attributes;
    std::string_view typed = std::string_view(content).substr(0, content.size() - markedBytes);
    std::string shown = secure ? dots(content) : content;
    std::string before = secure ? dots(typed) : std::string(typed);
    bool placeholder = shown.empty();
    if (placeholder) {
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
    CGSize size = boundingSizeOfText(shown, 0, look);
    float y = b.origin.y + (b.size.height - size.height) / 2;
    context.drawText(shown, CGRect{{b.origin.x, y}, {b.size.width, size.height}}, look);
    // Where the line starts as the alignment places it, for the underline and the caret.
    float textWidth = placeholder ? 0 : size.width;
    float x = b.origin.x;
    if (look.alignment == NSTextAlignment::Center)
        x += (b.size.width - textWidth) / 2;
    else if (look.alignment == NSTextAlignment::Right)
        x += b.size.width - textWidth;
    if (markedBytes > 0) {
        float start = x + boundingSizeOfText(before, 0, look).width;
        context.fillRect(CGRect{{start, y + size.height - 1}, {x + textWidth - start, 1}}, attributes.color);
    }
    if (isFirstResponder())
        context.fillRect(CGRect{{x + textWidth, y}, {2, size.height}}, UIColor{0, 0.48f, 1, 1});  // UIKit's tint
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
    dropMarkedText();
    // Each line break is the return key; the text between them is typed.
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view typed = text.substr(0, end);
        if (!typed.empty()) {
            std::string replacement(typed);
            if (!fieldDelegate || fieldDelegate->shouldChangeCharactersInRange(*this, NSRange{length(), 0}, replacement)) {
                append(replacement);
                textDidChange();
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
    textDidChange();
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
    dropMarkedText();
    if (text.empty())
        return;
    std::string replacement(text);
    if (viewDelegate && !viewDelegate->shouldChangeTextInRange(*this, NSRange{length(), 0}, replacement))
        return;
    append(replacement);
    textDidChange();
}

void UITextView::deleteBackward() {
    if (text().empty())
        return;
    if (viewDelegate && !viewDelegate->shouldChangeTextInRange(*this, lastCharacter(), std::string()))
        return;
    removeLastCharacter();
    textDidChange();
}

CGSize UITextView::contentSize() const {
    float width = bounds().size.width - inset.left - inset.right;
    CGSize laid = boundingSizeOfText(text(), width > 0 ? width : 0, textAttributes());
    return CGSize{bounds().size.width, laid.height + inset.top + inset.bottom};
}

void UITextView::setContentOffset(CGPoint value) {
    if (value.x == offset.x && value.y == offset.y)
        return;
    offset = value;
    setNeedsDisplay();
}

void UITextView::setContentInset(UIEdgeInsets value) {
    inset = value;
    setNeedsDisplay();
}

void UITextView::scrollToEnd() {
    float contentHeight = contentSize().height;
    float shown = bounds().size.height;
    if (contentHeight > shown)
        setContentOffset(CGPoint{0, contentHeight - shown});
}

void UITextView::drawRect(UIGraphicsContext& context, CGRect rect) {
    CGRect b = bounds();
    CGRect laid = UIEdgeInsetsInsetRect(CGRect{{b.origin.x - offset.x, b.origin.y - offset.y},
                                               {b.size.width, contentSize().height}},
                                        inset);
    drawTextIn(context, laid);
}

}  // namespace velmo::platform
