#include "platform/uikit/UITextField.h"

#include <algorithm>

#include "platform/foundation/Utf8.h"
#include "platform/text/ComposedCharacters.h"

namespace velmo::platform {

namespace {

// A dot for each character, as secure entry shows the text.
std::string dots(std::string_view text) {
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        nextCodePoint(text, i);
        shown += "\u2022";
    }
    return shown;
}

size_t unitsOf(uint32_t codePoint) { return codePoint >= 0x10000 ? 2 : 1; }

// UIKit's selection tint behind selected text, and its caret.
constexpr UIColor kSelectionColor{0, 0.48f, 1, 0.25f};
constexpr UIColor kCaretColor{0, 0.48f, 1, 1};

}  // namespace

// ---- The shared part -------------------------------------------------------------------------

void UITextInputView::setText(std::string value) {
    markedBytes = 0;
    if (value == content)
        return;
    content = std::move(value);
    collapseTo(content.size());
}

// Offsets: the text is kept as UTF-8, the ranges the delegates and scripts see count UTF-16
// units. A unit inside a surrogate pair maps to the pair's start.
size_t UITextInputView::byteAt(size_t units) const {
    size_t i = 0;
    size_t counted = 0;
    while (i < content.size()) {
        size_t at = i;
        counted += unitsOf(nextCodePoint(content, i));
        if (counted > units)
            return at;
    }
    return content.size();
}

size_t UITextInputView::unitsTo(size_t bytes) const {
    size_t counted = 0;
    for (size_t i = 0; i < bytes && i < content.size();)
        counted += unitsOf(nextCodePoint(content, i));
    return counted;
}

size_t UITextInputView::shownIndex(size_t bytes) const {
    if (!secure)
        return bytes;
    size_t characters = 0;
    for (size_t i = 0; i < bytes && i < content.size(); ++characters)
        nextCodePoint(content, i);
    return characters * 3;  // each dot is three bytes
}

void UITextInputView::collapseTo(size_t bytes) {
    anchor = caret = std::min(bytes, content.size());
    setNeedsDisplay();
}

size_t UITextInputView::length() const { return utf16FromUtf8(content).size(); }

NSRange UITextInputView::selectedRange() const {
    size_t start = unitsTo(std::min(anchor, caret));
    return NSRange{start, unitsTo(std::max(anchor, caret)) - start};
}

void UITextInputView::setSelectedRange(NSRange range) {
    std::u16string units = utf16FromUtf8(content);
    size_t start = std::min(range.location, units.size());
    size_t end = std::min(units.size(), start + std::min(range.length, units.size() - start));
    ComposedCharacters characters(units);
    auto boundary = [&](size_t at) {
        ComposedCharacters::Range holding = characters.rangeAt(at);
        return at == holding.start ? at : holding.end;
    };
    anchor = byteAt(boundary(start));
    caret = byteAt(boundary(end));
    setNeedsDisplay();
}

void UITextInputView::moveCaret(UITextMove move, bool extend) {
    unmarkText();
    size_t start = std::min(anchor, caret);
    size_t end = std::max(anchor, caret);
    std::u16string units = utf16FromUtf8(content);
    ComposedCharacters characters(units);
    size_t at = unitsTo(caret);
    switch (move) {
    case UITextMove::Left:
        if (!extend && start != end)
            caret = start;
        else if (at > 0)
            caret = byteAt(characters.rangeAt(at - 1).start);
        break;
    case UITextMove::Right:
        if (!extend && start != end)
            caret = end;
        else
            caret = byteAt(characters.rangeAt(at).end);
        break;
    // A text view's lines are its paragraphs; a field has one.
    case UITextMove::LineStart: {
        size_t newline = multiline() && caret > 0 ? content.rfind('\n', caret - 1) : std::string::npos;
        caret = newline == std::string::npos ? 0 : newline + 1;
        break;
    }
    case UITextMove::LineEnd: {
        size_t newline = multiline() ? content.find('\n', caret) : std::string::npos;
        caret = newline == std::string::npos ? content.size() : newline;
        break;
    }
    }
    if (!extend)
        anchor = caret;
    setNeedsDisplay();
}

void UITextInputView::setMarkedText(std::string_view text) {
    if (markedBytes == 0 && text.empty())
        return;
    if (markedBytes == 0) {
        // A composition starts in place of the selection.
        markedStart = std::min(anchor, caret);
        content.erase(markedStart, std::max(anchor, caret) - markedStart);
    }
    content.replace(markedStart, markedBytes, text);
    markedBytes = text.size();
    collapseTo(markedStart + markedBytes);
    textDidChange();
}

void UITextInputView::dropMarkedText() {
    if (markedBytes == 0)
        return;
    content.erase(markedStart, markedBytes);
    markedBytes = 0;
    collapseTo(markedStart);
}

void UITextInputView::setPlaceholder(std::string value) {
    hint = std::move(value);
    setNeedsDisplay();
}

void UITextInputView::setSecureTextEntry(bool value) {
    secure = value;
    setNeedsDisplay();
}

void UITextInputView::replaceSelection(std::string_view text) {
    size_t start = std::min(anchor, caret);
    content.replace(start, std::max(anchor, caret) - start, text);
    collapseTo(start + text.size());
}

NSRange UITextInputView::deletionRange(bool forward) const {
    if (anchor != caret)
        return selectedRange();
    std::u16string units = utf16FromUtf8(content);
    size_t at = unitsTo(caret);
    if (forward ? at >= units.size() : at == 0)
        return NSRange{at, 0};
    ComposedCharacters::Range character = ComposedCharacters(units).rangeAt(forward ? at : at - 1);
    return NSRange{character.start, character.end - character.start};
}

void UITextInputView::removeRange(NSRange range) {
    size_t start = byteAt(range.location);
    size_t end = byteAt(range.location + range.length);
    content.erase(start, end - start);
    // Marked text loses what went of it and moves with what went before it.
    if (markedBytes > 0) {
        size_t markedEnd = markedStart + markedBytes;
        auto moved = [&](size_t at) { return at <= start ? at : at >= end ? at - (end - start) : start; };
        markedStart = moved(markedStart);
        markedBytes = moved(markedEnd) - markedStart;
    }
    collapseTo(start);
}

void UITextInputView::deleteCharacter(bool forward) {
    NSRange range = deletionRange(forward);
    if (range.length == 0 || !shouldChange(range, std::string()))
        return;
    removeRange(range);
    textDidChange();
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
    std::string shown = secure ? dots(content) : content;
    bool placeholder = shown.empty();
    if (placeholder) {
        shown = hint;
        look.color = UIColor::colorWithWhite(0.7f);  // UIKit's placeholder grey
    }
    bool editing = isFirstResponder();
    size_t selectionStart = placeholder ? 0 : shownIndex(std::min(anchor, caret));
    size_t selectionEnd = placeholder ? 0 : shownIndex(std::max(anchor, caret));
    if (multiline()) {
        look.numberOfLines = 0;
        float width = b.size.width;
        auto at = [&](size_t index) {
            CGRect r = caretRectInText(shown, index, width, look);
            return CGRect{{b.origin.x + r.origin.x, b.origin.y + r.origin.y}, r.size};
        };
        if (editing && selectionStart != selectionEnd) {
            // The first line from the selection's start, whole lines between, the last to its end.
            CGRect first = at(selectionStart);
            CGRect last = at(selectionEnd);
            float right = b.origin.x + width;
            if (first.origin.y == last.origin.y) {
                context.fillRect(CGRect{first.origin, {last.origin.x - first.origin.x, first.size.height}}, kSelectionColor);
            } else {
                context.fillRect(CGRect{first.origin, {right - first.origin.x, first.size.height}}, kSelectionColor);
                float top = first.origin.y + first.size.height;
                context.fillRect(CGRect{{b.origin.x, top}, {width, last.origin.y - top}}, kSelectionColor);
                context.fillRect(CGRect{{b.origin.x, last.origin.y}, {last.origin.x - b.origin.x, last.size.height}},
                                 kSelectionColor);
            }
        }
        context.drawText(shown, b, look);
        if (editing && selectionStart == selectionEnd) {
            CGRect r = at(selectionStart);
            context.fillRect(CGRect{r.origin, {2, r.size.height}}, kCaretColor);
        }
        return;
    }
    look.numberOfLines = 1;
    look.lineBreakMode = NSLineBreakMode::ByClipping;
    CGSize size = boundingSizeOfText(shown, 0, look);
    float y = b.origin.y + (b.size.height - size.height) / 2;
    // Where the line starts as the alignment places it, for the selection, the underline and the caret.
    float textWidth = placeholder ? 0 : size.width;
    float x = b.origin.x;
    if (look.alignment == NSTextAlignment::Center)
        x += (b.size.width - textWidth) / 2;
    else if (look.alignment == NSTextAlignment::Right)
        x += b.size.width - textWidth;
    auto xAt = [&](size_t index) { return x + caretRectInText(shown, index, 0, look).origin.x; };
    if (editing && selectionStart != selectionEnd) {
        float left = xAt(selectionStart);
        context.fillRect(CGRect{{left, y}, {xAt(selectionEnd) - left, size.height}}, kSelectionColor);
    }
    context.drawText(shown, CGRect{{b.origin.x, y}, {b.size.width, size.height}}, look);
    if (markedBytes > 0) {
        float start = xAt(shownIndex(markedStart));
        float end = xAt(shownIndex(markedStart + markedBytes));
        context.fillRect(CGRect{{start, y + size.height - 1}, {end - start, 1}}, attributes.color);
    }
    if (editing && selectionStart == selectionEnd)
        context.fillRect(CGRect{{xAt(selectionStart), y}, {2, size.height}}, kCaretColor);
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
            if (shouldChange(selectedRange(), replacement)) {
                replaceSelection(replacement);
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
    if (!shouldChange(selectedRange(), replacement))
        return;
    replaceSelection(replacement);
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
