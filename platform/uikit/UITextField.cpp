/*
 * Keeps editable text as UTF-8 with an anchor and a caret as byte offsets, and converts them to
 * and from the UTF-16 unit ranges that delegates and callers use. The shared part moves the caret
 * by composed characters and by lines, keeps an input-method composition as a marked byte span,
 * and draws the selection, caret and composition underline from a freshly computed ShownText. It
 * can also show a custom input view at the bottom of the key window and post keyboard frame
 * changes. UITextField and UITextView add delegate calls around gaining and losing focus; the
 * field turns each typed line break into a return action, and the text view adds a scroll offset
 * and insets to where its text is laid out.
 */
#include "platform/uikit/UITextField.h"

#include <algorithm>

#include "platform/foundation/Utf8.h"
#include "platform/text/ComposedCharacters.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::platform {

namespace {

// A dot for each character, as secure entry shows the text.
std::string dots(std::string_view text) {
    // Each pass steps over one code point, so a decomposed "é" written as e plus a combining
    // accent shows as two dots.
    std::string shown;
    for (size_t i = 0; i < text.size();) {
        nextCodePoint(text, i);
        shown += "\u2022";
    }
    return shown;
}

// Code points from U+10000 up take a surrogate pair in UTF-16; U+1F600, for example, counts 2
// units.
size_t unitsOf(uint32_t codePoint) { return codePoint >= 0x10000 ? 2 : 1; }

// UIKit's selection tint behind selected text, and its caret.
constexpr UIColor kSelectionColor{0, 0.48f, 1, 0.25f};
constexpr UIColor kCaretColor{0, 0.48f, 1, 1};
// How long an input view takes to come up or go down (the keyboard's own animation).
constexpr double kInputViewSeconds = 0.25;

}  // namespace

// ---- The shared part -------------------------------------------------------------------------

void UITextInputView::setText(std::string value) {
    // The composition is forgotten before the equality check, so setting identical text still ends
    // it and leaves its characters as ordinary text.
    markedBytes = 0;
    if (value == content)
        return;
    // The whole content is replaced through replaceContent so textReplaced hears of it, and the
    // caret then collapses to the end.
    replaceContent(0, content.size(), value);
    collapseTo(content.size());
}

void UITextInputView::replaceContent(size_t location, size_t removed, std::string_view inserted) {
    // Every change to the content passes through here, so textReplaced always gets the byte
    // location, removed byte count and inserted text of the edit.
    content.replace(location, removed, inserted);
    textReplaced(location, removed, inserted);
}

void UITextInputView::didBecomeFirstResponder() { showInputView(); }

void UITextInputView::reloadInputViews() {
    if (!isFirstResponder())
        return;
    // A different input view, or none, replaces the one shown: the old one is taken down first,
    // and showInputView then does nothing if there is no custom view.
    if (shownInput != customInput)
        hideInputView();
    showInputView();
}

void UITextInputView::showInputView() {
    UIWindow* window = UIApplication::shared().keyWindow();
    // Without a custom view or a key window nothing is shown, and a view already shown is not
    // added a second time.
    if (!customInput || !window || shownInput == customInput)
        return;
    shownInput = customInput;
    CGRect area = window->bounds();
    float height = shownInput->frame().size.height;
    // Full window width, kept at its own height, against the bottom edge: in an 800-point window a
    // 260-point view gets y 540.
    shownInput->setFrame(CGRectMake(0, area.size.height - height, area.size.width, height));
    window->addSubview(shownInput);
    setKeyboardView(shownInput.get());
    postKeyboardFrameChange(UIKeyboardFrame{window->convertRectToWindow(shownInput->frame()), kInputViewSeconds});
}

void UITextInputView::hideInputView() {
    if (!shownInput)
        return;
    // The view leaves shownInput at once, so from here on nothing counts as shown, while `gone`
    // keeps it alive through its removal.
    std::shared_ptr<UIView> gone = std::move(shownInput);
    shownInput.reset();
    CGRect frame = gone->frame();
    // Converted while still attached, because after removeFromSuperview there is no parent to
    // convert through.
    if (UIView* parent = gone->superview())
        frame = parent->convertRectToWindow(frame);
    gone->removeFromSuperview();
    if (keyboardView() == gone.get())
        setKeyboardView(nullptr);
    // It leaves downwards, off the screen.
    frame.origin.y = UIScreen::mainBounds().size.height;
    postKeyboardFrameChange(UIKeyboardFrame{frame, kInputViewSeconds});
}

void UITextInputView::setPlaceholderColor(UIColor value) {
    hintColor = value;
    setNeedsDisplay();
}

// Offsets: the text is kept as UTF-8, the ranges the delegates and scripts see count UTF-16
// units. A unit inside a surrogate pair maps to the pair's start.
size_t UITextInputView::byteAt(size_t units) const {
    // Sums units code point by code point and returns the start of the one that passes `units`;
    // for "a😀b" (bytes 0, 1, 5) units 1 and 2 both give byte 1, unit 3 gives 5, and 4 or more give
    // 6.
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
    // A code point that starts before `bytes` counts whole; for "a😀b", bytes 5 gives 3 units.
    size_t counted = 0;
    for (size_t i = 0; i < bytes && i < content.size();)
        counted += unitsOf(nextCodePoint(content, i));
    return counted;
}

size_t UITextInputView::shownIndex(size_t bytes) const {
    // In secure entry the drawn text holds one three-byte U+2022 per code point, so content offset
    // 3 in "aé" (two code points) maps to drawn offset 6.
    if (!secure)
        return bytes;
    size_t characters = 0;
    for (size_t i = 0; i < bytes && i < content.size(); ++characters)
        nextCodePoint(content, i);
    return characters * 3;  // each dot is three bytes
}

size_t UITextInputView::contentIndex(size_t shownBytes) const {
    if (!secure)
        return std::min(shownBytes, content.size());
    // The reverse mapping: shownBytes / 3 dots are stepped over as that many code points of the
    // content; a partial dot rounds down.
    size_t i = 0;
    for (size_t characters = shownBytes / 3; characters > 0 && i < content.size(); --characters)
        nextCodePoint(content, i);
    return i;
}

void UITextInputView::collapseTo(size_t bytes) {
    // A verticalGoal of -1 means no column is remembered for Up and Down.
    anchor = caret = std::min(bytes, content.size());
    verticalGoal = -1;
    setNeedsDisplay();
}

size_t UITextInputView::length() const { return utf16FromUtf8(content).size(); }

NSRange UITextInputView::selectedRange() const {
    // Ordered from the lower end, whichever side the caret is on, and counted in UTF-16 units.
    size_t start = unitsTo(std::min(anchor, caret));
    return NSRange{start, unitsTo(std::max(anchor, caret)) - start};
}

void UITextInputView::setSelectedRange(NSRange range) {
    std::u16string units = utf16FromUtf8(content);
    size_t start = std::min(range.location, units.size());
    // Taking the length's minimum against what is left before adding keeps start + length from
    // overflowing, even for a length such as SIZE_MAX.
    size_t end = std::min(units.size(), start + std::min(range.length, units.size() - start));
    ComposedCharacters characters(units);
    // A unit inside a composed character rounds forward to the character's end, so a selection
    // never splits one; a flag taking units 0 to 4 turns a start of 2 into 4.
    auto boundary = [&](size_t at) {
        ComposedCharacters::Range holding = characters.rangeAt(at);
        return at == holding.start ? at : holding.end;
    };
    anchor = byteAt(boundary(start));
    caret = byteAt(boundary(end));
    verticalGoal = -1;
    setNeedsDisplay();
}

void UITextInputView::moveCaret(UITextMove move, bool extend) {
    unmarkText();
    if (move == UITextMove::Up || move == UITextMove::Down) {
        moveVertically(move == UITextMove::Down, extend);
        return;
    }
    size_t start = std::min(anchor, caret);
    size_t end = std::max(anchor, caret);
    std::u16string units = utf16FromUtf8(content);
    ComposedCharacters characters(units);
    size_t at = unitsTo(caret);
    size_t to = caret;
    switch (move) {
    case UITextMove::Left:
        // Without extend, Left on a selection collapses it to its left end rather than moving a
        // character.
        if (!extend && start != end)
            to = start;
        else if (at > 0)
            to = byteAt(characters.rangeAt(at - 1).start);
        break;
    case UITextMove::Right:
        if (!extend && start != end)
            to = end;
        else
            to = byteAt(characters.rangeAt(at).end);
        break;
    // A text view's lines are its paragraphs; a field has one.
    case UITextMove::LineStart: {
        // Searching from caret - 1 finds a newline just before the caret, so a caret already at a
        // line's start stays there; a field always goes to 0.
        size_t newline = multiline() && caret > 0 ? content.rfind('\n', caret - 1) : std::string::npos;
        to = newline == std::string::npos ? 0 : newline + 1;
        break;
    }
    case UITextMove::LineEnd: {
        // Searching from the caret itself keeps a caret already at a line's end in place; a field
        // goes to the end of the text.
        size_t newline = multiline() ? content.find('\n', caret) : std::string::npos;
        to = newline == std::string::npos ? content.size() : newline;
        break;
    }
    // Handled before the switch; listed so every case is covered.
    case UITextMove::Up:
    case UITextMove::Down:
        break;
    }
    moveCaretTo(to, extend);
}

void UITextInputView::moveVertically(bool down, bool extend) {
    if (!multiline()) {
        // A single line has no line above or below, so Up goes to the start and Down to the end.
        moveCaretTo(down ? content.size() : 0, extend);
        return;
    }
    ShownText shown = shownText();
    CGRect from = caretRectAt(shown, shown.placeholder ? 0 : shownIndex(caret));
    // Across repeated Up or Down moves the first column is kept, so passing a short line does not
    // pull the caret left on later lines.
    float x = verticalGoal >= 0 ? verticalGoal : from.origin.x;
    // Half a line above the caret's line, or below it, in the layout's own coordinates.
    float y = (down ? from.origin.y + 1.5f * from.size.height : from.origin.y - 0.5f * from.size.height) -
              shown.origin.y;
    size_t to;
    // Above the first line goes to the start; below the last line, or over a placeholder, to the
    // end.
    if (y < 0)
        to = 0;
    else if (y >= shown.size.height || shown.placeholder)
        to = content.size();
    else
        to = contentIndex(caretIndexAtPoint(shown.text, CGPoint{x - shown.origin.x, y}, shown.width, shown.look));
    moveCaretTo(to, extend);
    // Set after moveCaretTo, which clears it to -1.
    verticalGoal = x;
}

void UITextInputView::placeCaretAt(CGPoint point) {
    unmarkText();
    ShownText shown = shownText();
    // Over a placeholder the caret goes to 0; otherwise the point is moved into layout coordinates
    // and the drawn index is mapped back to the content.
    size_t index = shown.placeholder ? 0
                                     : caretIndexAtPoint(shown.text, CGPoint{point.x - shown.origin.x, point.y - shown.origin.y},
                                                         shown.width, shown.look);
    moveCaretTo(contentIndex(index), false);
}

void UITextInputView::moveCaretTo(size_t bytes, bool extend) {
    caret = std::min(bytes, content.size());
    // Without extend the selection collapses onto the caret.
    if (!extend)
        anchor = caret;
    verticalGoal = -1;
    setNeedsDisplay();
    caretMoved();
}

void UITextInputView::setMarkedText(std::string_view text) {
    if (markedBytes == 0 && text.empty())
        return;
    if (markedBytes == 0) {
        // A composition starts in place of the selection.
        markedStart = std::min(anchor, caret);
        replaceContent(markedStart, std::max(anchor, caret) - markedStart, {});
    }
    replaceContent(markedStart, markedBytes, text);
    // An empty text with a composition under way removes the marked text and ends the composition,
    // leaving the caret at markedStart.
    markedBytes = text.size();
    collapseTo(markedStart + markedBytes);
    caretMoved();
    textDidChange();
}

void UITextInputView::dropMarkedText() {
    // Removes the composition's characters instead of keeping them.
    if (markedBytes == 0)
        return;
    replaceContent(markedStart, markedBytes, {});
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
    replaceContent(start, std::max(anchor, caret) - start, text);
    collapseTo(start + text.size());
    caretMoved();
}

// A selection is deleted whole; otherwise one composed character before or after the caret, or an
// empty range at the text's start or end, which deleteCharacter then skips.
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
    replaceContent(start, end - start, {});
    // Marked text loses what went of it and moves with what went before it.
    if (markedBytes > 0) {
        size_t markedEnd = markedStart + markedBytes;
        // Positions before the removed span stay, those after it move back by its length, and
        // those inside it go to its start: marked bytes 10 to 16 with 12 to 14 removed become 10
        // to 14.
        auto moved = [&](size_t at) { return at <= start ? at : at >= end ? at - (end - start) : start; };
        markedStart = moved(markedStart);
        markedBytes = moved(markedEnd) - markedStart;
    }
    collapseTo(start);
    caretMoved();
}

void UITextInputView::deleteCharacter(bool forward) {
    NSRange range = deletionRange(forward);
    // The delegate check sees the range in UTF-16 units and an empty replacement; a refusal leaves
    // the text untouched.
    if (range.length == 0 || !shouldChange(range, std::string()))
        return;
    removeRange(range);
    textDidChange();
}

void UITextInputView::touchesEnded(const UITouchSet& touches) {
    // The control's own handling runs first; then only the first touch ending inside the bounds
    // counts, and the caret is placed only if focus was taken.
    UIControl::touchesEnded(touches);
    for (UITouch* touch : touches) {
        CGPoint point = touch->locationInView(this);
        if (bounds().contains(point)) {
            if (becomeFirstResponder())
                placeCaretAt(point);
            return;
        }
    }
}

UITextInputView::ShownText UITextInputView::shownText() const {
    ShownText shown;
    shown.look = attributes;
    // Secure entry draws dots; when there is nothing to draw, the placeholder is drawn in its own
    // color.
    shown.text = secure ? dots(content) : content;
    shown.placeholder = shown.text.empty();
    if (shown.placeholder) {
        shown.text = hint;
        shown.look.color = hintColor;
    }
    CGRect area = textArea();
    // A text view wraps at the text area's width with no limit on lines.
    if (multiline()) {
        shown.look.numberOfLines = 0;
        shown.width = area.size.width;
        shown.origin = area.origin;
        shown.size = boundingSizeOfText(shown.text, shown.width, shown.look);
        return shown;
    }
    shown.look.numberOfLines = 1;
    shown.look.lineBreakMode = NSLineBreakMode::ByClipping;
    shown.size = boundingSizeOfText(shown.text, 0, shown.look);
    // Where the line starts as the alignment places it, for the selection, the underline and the caret.
    float textWidth = shown.placeholder ? 0 : shown.size.width;
    // The single line is centered vertically in the text area.
    shown.origin = CGPoint{area.origin.x, area.origin.y + (area.size.height - shown.size.height) / 2};
    if (shown.look.alignment == NSTextAlignment::Center)
        shown.origin.x += (area.size.width - textWidth) / 2;
    else if (shown.look.alignment == NSTextAlignment::Right)
        shown.origin.x += area.size.width - textWidth;
    return shown;
}

CGRect UITextInputView::caretRectAt(const ShownText& shown, size_t shownBytes) const {
    CGRect r = caretRectInText(shown.text, shownBytes, shown.width, shown.look);
    return CGRect{{shown.origin.x + r.origin.x, shown.origin.y + r.origin.y}, r.size};
}

CGRect UITextInputView::caretRect(size_t units) const {
    ShownText shown = shownText();
    // Takes UTF-16 units, then maps them to content bytes and then to drawn bytes.
    return caretRectAt(shown, shown.placeholder ? 0 : shownIndex(byteAt(units)));
}

void UITextInputView::drawRect(UIGraphicsContext& context, CGRect rect) {
    ShownText shown = shownText();
    CGRect b = textArea();
    bool editing = isFirstResponder();
    // Over a placeholder the selection collapses to 0, so only a caret at the start is drawn.
    size_t selectionStart = shown.placeholder ? 0 : shownIndex(std::min(anchor, caret));
    size_t selectionEnd = shown.placeholder ? 0 : shownIndex(std::max(anchor, caret));
    auto at = [&](size_t index) { return caretRectAt(shown, index); };
    if (multiline()) {
        if (editing && selectionStart != selectionEnd) {
            // The first line from the selection's start, whole lines between, the last to its end.
            CGRect first = at(selectionStart);
            CGRect last = at(selectionEnd);
            float right = b.origin.x + shown.width;
            // One rectangle when both ends are on one line; otherwise the first line to the right
            // edge, the whole lines between, and the last line from the left edge to the end.
            if (first.origin.y == last.origin.y) {
                context.fillRect(CGRect{first.origin, {last.origin.x - first.origin.x, first.size.height}}, kSelectionColor);
            } else {
                context.fillRect(CGRect{first.origin, {right - first.origin.x, first.size.height}}, kSelectionColor);
                float top = first.origin.y + first.size.height;
                context.fillRect(CGRect{{b.origin.x, top}, {shown.width, last.origin.y - top}}, kSelectionColor);
                context.fillRect(CGRect{{b.origin.x, last.origin.y}, {last.origin.x - b.origin.x, last.size.height}},
                                 kSelectionColor);
            }
        }
        // Styled runs are drawn only for real text when styledText gives some; a placeholder or a
        // null result uses plain drawing.
        if (const NSAttributedString* runs = shown.placeholder ? nullptr : styledText())
            context.drawAttributedText(*runs, b, shown.look);
        else
            context.drawText(shown.text, b, shown.look);
        // A two-point-wide caret is drawn only while editing with no selection.
        if (editing && selectionStart == selectionEnd) {
            CGRect r = at(selectionStart);
            context.fillRect(CGRect{r.origin, {2, r.size.height}}, kCaretColor);
        }
        return;
    }
    float y = shown.origin.y;
    float height = shown.size.height;
    auto xAt = [&](size_t index) { return at(index).origin.x; };
    if (editing && selectionStart != selectionEnd) {
        float left = xAt(selectionStart);
        context.fillRect(CGRect{{left, y}, {xAt(selectionEnd) - left, height}}, kSelectionColor);
    }
    context.drawText(shown.text, CGRect{{b.origin.x, y}, {b.size.width, height}}, shown.look);
    // A composition is underlined by a one-point line at the foot of the line in the text's color;
    // this path is for single-line text only.
    if (markedBytes > 0) {
        float start = xAt(shownIndex(markedStart));
        float end = xAt(shownIndex(markedStart + markedBytes));
        context.fillRect(CGRect{{start, y + height - 1}, {end - start, 1}}, attributes.color);
    }
    if (editing && selectionStart == selectionEnd)
        context.fillRect(CGRect{{xAt(selectionStart), y}, {2, height}}, kCaretColor);
}

// ---- UITextField -------------------------------------------------------------------------------

UITextField::UITextField(CGRect frame) : UITextInputView(frame) {}

bool UITextField::becomeFirstResponder() {
    // Already editing returns true without asking the delegate; didBegin and EditingDidBegin come
    // only once the view has taken focus.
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
    // The delegate can refuse to end editing; didEnd is sent from didResignFirstResponder.
    if (fieldDelegate && !fieldDelegate->textFieldShouldEndEditing(*this))
        return false;
    return UIView::resignFirstResponder();
}

void UITextField::didResignFirstResponder() {
    // The custom input view goes down before the delegate hears that editing ended.
    hideInputView();
    if (fieldDelegate)
        fieldDelegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
}

void UITextField::insertText(std::string_view text) {
    // Dropped before typing, so the inserted text takes the composition's place.
    dropMarkedText();
    // Each line break is the return key; the text between them is typed.
    while (!text.empty()) {
        // "ab\ncd" types "ab", acts on return, then types "cd"; no line break ever enters the
        // field's text, and each piece is offered to shouldChange against the current selection.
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
        // A return fires EditingDidEndOnExit only when the return key is enabled and any delegate
        // agrees; a refused return is still dropped.
        if (isReturnKeyEnabled() && (!fieldDelegate || fieldDelegate->textFieldShouldReturn(*this)))
            sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
        text.remove_prefix(end + 1);
    }
}

// ---- UITextView --------------------------------------------------------------------------------

UITextView::UITextView(CGRect frame) : UITextInputView(frame) {
    // A text view shows every line by default.
    attributes.numberOfLines = 0;
}

bool UITextView::becomeFirstResponder() {
    // The same order as the field's, without control events.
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
    hideInputView();
    if (viewDelegate)
        viewDelegate->textViewDidEndEditing(*this);
}

void UITextView::insertText(std::string_view text) {
    dropMarkedText();
    // A lone line break is ignored while the return key is disabled; line breaks within longer
    // text are inserted.
    if (text.empty() || (text == "\n" && !isReturnKeyEnabled()))
        return;
    std::string replacement(text);
    if (!shouldChange(selectedRange(), replacement))
        return;
    replaceSelection(replacement);
    textDidChange();
}

void UITextView::setAttributedText(NSAttributedString value) {
    // The plain string goes through setText, which moves the caret to its end; the runs are then
    // kept in styled.
    setText(value.string());
    styled = std::move(value);
    setNeedsDisplay();
}

float UITextView::usedTextHeight() const {
    // Insets wider than the bounds give a layout width of 0.
    float width = bounds().size.width - inset.left - inset.right;
    return boundingSizeOfText(text(), width > 0 ? width : 0, textAttributes()).height;
}

CGSize UITextView::contentSize() const {
    float width = bounds().size.width - inset.left - inset.right;
    CGSize laid = boundingSizeOfText(text(), width > 0 ? width : 0, textAttributes());
    // The content keeps the bounds' width; its height is the laid-out text plus the top and bottom
    // insets.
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
    // Brings the end of the content to the bottom of the bounds; shorter content keeps its offset.
    float contentHeight = contentSize().height;
    float shown = bounds().size.height;
    if (contentHeight > shown)
        setContentOffset(CGPoint{0, contentHeight - shown});
}

CGRect UITextView::textArea() const {
    CGRect b = bounds();
    // The bounds moved back by the offset and stretched to the content's height, then inset, so
    // scrolling moves where the text is laid out and drawn.
    return UIEdgeInsetsInsetRect(CGRect{{b.origin.x - offset.x, b.origin.y - offset.y}, {b.size.width, contentSize().height}},
                                 inset);
}

// Shows the caret at the range's end.
void UITextView::scrollRangeToVisible(NSRange range) { scrollToShow(caretRect(range.location + range.length)); }

void UITextView::scrollToShow(CGRect rect) {
    CGRect b = bounds();
    float y = offset.y;
    // Content below the bounds scrolls down by the overflow; content above them scrolls up.
    if (rect.origin.y + rect.size.height > b.origin.y + b.size.height)
        y += rect.origin.y + rect.size.height - (b.origin.y + b.size.height);
    if (rect.origin.y < b.origin.y)
        y -= b.origin.y - rect.origin.y;
    // Within the content: from its top to where its end meets the bounds' bottom.
    y = std::max(0.0f, std::min(y, contentSize().height - b.size.height));
    setContentOffset(CGPoint{offset.x, y});
}

}  // namespace velmo::platform
