#pragma once
// Stands for UITextField and UITextView as the SDK's forms use them: text typed through the host's
// keyboard (UIApplication::insertText and deleteBackward reach the first responder), a delegate
// asked and told in UIKit's order, a placeholder, secure entry that shows a dot for each
// character, and the editing control events.
//
// Order of a field's delegate calls: shouldBeginEditing, didBeginEditing when it becomes the
// first responder (a touch in it asks for that); for each typed text
// shouldChangeCharactersInRange (the range in UTF-16 units, as NSRange counts) and, when
// allowed, the change and the EditingChanged event; "\n" asks shouldReturn instead and, when
// it answers true, sends EditingDidEndOnExit; on resigning, shouldEndEditing, then
// didEndEditing and EditingDidEnd. A text view asks shouldChangeTextInRange for every text,
// "\n" included (it inserts a line break), and tells textViewDidChange.
//
// Typing replaces the selection (a caret when empty; setText puts the caret at the end), which
// a hardware keyboard's arrows, Home and End move and, with shift, grow; backspace and the forward
// delete remove the selection or the composed character beside the caret, so a surrogate pair,
// an emoji sequence or a flag goes whole. A touch puts the caret at the character boundary
// nearest to it. Up and down move to the line above and below, keeping the caret's x over
// successive moves (from the first line up goes to the start, from the last down to the end; a
// field has one line). The caret, or the selection's highlight, is drawn while the view edits.
// An input method's marked text replaces the selection, is underlined, and counts in text() as in
// UIKit; committed text replaces it. A text view wraps its text at its width, scrolls by its
// content offset, and scrolls the caret into view when typing or a move puts it outside.
// The keyboard type, return key and autocorrection
// are kept for the host (which has no on-screen keyboard). With enablesReturnKeyAutomatically the
// return key does nothing while the text is empty. A view's input view, when it has one, stands
// at the key window's bottom while the view edits, and the keyboard notes carry its frame
// (UIKeyboard.h); accessory views are left out. A text view may hold an attributed text whose
// runs follow its edits (NSAttributedString::replaceCharacters). Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UITextStyled.h"

namespace velmo::platform {

// NSRange: a location and a length in UTF-16 units.
struct NSRange {
    size_t location = 0;
    size_t length = 0;
    bool operator==(const NSRange&) const = default;
};

class UITextField;
class UITextView;

// The keyboards and return keys the runtime's boxes ask for (UIKeyboardType, UIReturnKeyType).
enum class UIKeyboardType { Default = 0, DecimalPad = 8 };
enum class UIReturnKeyType { Default = 0, Go = 1, Next = 4, Search = 6, Send = 7, Done = 9 };

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField& field) { return true; }
    virtual void textFieldDidBeginEditing(UITextField& field) {}
    virtual bool textFieldShouldEndEditing(UITextField& field) { return true; }
    virtual void textFieldDidEndEditing(UITextField& field) {}
    virtual bool shouldChangeCharactersInRange(UITextField& field, NSRange range, const std::string& replacement) {
        return true;
    }
    virtual bool textFieldShouldReturn(UITextField& field) { return true; }
};

class UITextViewDelegate {
public:
    virtual ~UITextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(UITextView& view) { return true; }
    virtual void textViewDidBeginEditing(UITextView& view) {}
    virtual bool textViewShouldEndEditing(UITextView& view) { return true; }
    virtual void textViewDidEndEditing(UITextView& view) {}
    virtual bool shouldChangeTextInRange(UITextView& view, NSRange range, const std::string& replacement) {
        return true;
    }
    virtual void textViewDidChange(UITextView& view) {}
};

// What a field and a text view share: the text, how it is drawn and the edits typing makes.
class UITextInputView : public UITextStyled<UIControl> {
public:
    using UITextStyled<UIControl>::UITextStyled;

    const std::string& text() const { return content; }
    std::string accessibilityLabel() const override { return content.empty() ? hint : content; }
    // Set by code: no delegate is asked, as in UIKit.
    void setText(std::string value);
    const std::string& placeholder() const { return hint; }
    void setPlaceholder(std::string value);
    // UIKit's placeholder grey unless set.
    UIColor placeholderColor() const { return hintColor; }
    void setPlaceholderColor(UIColor value);
    bool isSecureTextEntry() const { return secure; }
    void setSecureTextEntry(bool value);
    // The text's length in UTF-16 units.
    size_t length() const;
    // The selection in UTF-16 units; its length is 0 for a caret. Set by code it is cut to the
    // text, and an end inside a composed character moves to that character's end.
    NSRange selectedRange() const;
    void setSelectedRange(NSRange range);
    // Ends an input method's composition as it stands, then moves.
    void moveCaret(UITextMove move, bool extend) override;
    // Where a caret before the UTF-16 unit `units` stands in the view's bounds, zero wide and a
    // line high (UITextInput's caretRectForPosition); the caret's own (the selection's moving
    // end) without one.
    CGRect caretRect(size_t units) const;
    CGRect caretRect() const { return caretRect(unitsTo(caret)); }

    // Marked text of an input method: replaces the marked text at the end (or starts it) and
    // tells the change as typing does; empty ends the composition, removing it.
    void setMarkedText(std::string_view text) override;
    bool hasMarkedText() const override { return markedBytes > 0; }
    // The composition is accepted as it stands.
    void unmarkText() { markedBytes = 0; setNeedsDisplay(); }

    UIKeyboardType keyboardType() const { return keyboard; }
    void setKeyboardType(UIKeyboardType value) { keyboard = value; }
    UIReturnKeyType returnKeyType() const { return returnKey; }
    void setReturnKeyType(UIReturnKeyType value) { returnKey = value; }
    bool autocorrection() const { return autocorrect; }
    void setAutocorrection(bool value) { autocorrect = value; }
    bool enablesReturnKeyAutomatically() const { return returnNeedsText; }
    void setEnablesReturnKeyAutomatically(bool value) { returnNeedsText = value; }
    // Whether the return key does anything now.
    bool isReturnKeyEnabled() const { return !returnNeedsText || !content.empty(); }

    // The view shown in the keyboard's place while this view edits (null: the system keyboard,
    // which the desktop does not have). A change shows once reloadInputViews is called.
    const std::shared_ptr<UIView>& inputView() const { return customInput; }
    void setInputView(std::shared_ptr<UIView> view) { customInput = std::move(view); }
    void reloadInputViews();
    // The input view standing in the key window now, or null.
    UIView* shownInputView() const { return shownInput.get(); }

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool hasOverlayContent() const override { return !content.empty() || !hint.empty(); }
    void drawRect(UIGraphicsContext& context, CGRect rect) override;
    // A touch that ends inside makes the view the first responder and puts the caret there.
    void touchesEnded(const UITouchSet& touches) override;

protected:
    // Typed text in place of the selection, the caret after it.
    void replaceSelection(std::string_view text);
    // What a backspace (or, `forward`, a delete) removes: the selection, else the composed
    // character before (after) the caret; empty at the text's start (end).
    NSRange deletionRange(bool forward) const;
    void removeRange(NSRange range);
    // The delegate's question before an edit of `range`; yes by default.
    virtual bool shouldChange(NSRange range, const std::string& replacement) { return true; }
    // A backspace or a delete the delegate allows, told as typing is.
    void deleteCharacter(bool forward);
    // Whether the text draws from the top on many lines (a text view) or on one line, centred.
    virtual bool multiline() const { return false; }
    // Where the text is laid out in the bounds: a field's bounds, a text view's content moved by
    // its offset and insets.
    virtual CGRect textArea() const { return bounds(); }

    // Removes marked text without telling anyone (the commit that replaces it tells).
    void dropMarkedText();
    // The change typing makes known: the field's EditingChanged, the text view's delegate.
    virtual void textDidChange() {}
    // Typing, a deletion, a composition, a key or a touch moved the caret (a text view scrolls to it).
    virtual void caretMoved() {}
    // The text changed: `removed` bytes at `location` gave way to `inserted` (any change, by code
    // or typing, before it is told).
    virtual void textReplaced(size_t location, size_t removed, std::string_view inserted) {}
    void didBecomeFirstResponder() override;
    // An attributed text to draw in place of the plain one (a text view's), or null.
    virtual const NSAttributedString* styledText() const { return nullptr; }
    // The input view goes up as the view starts editing and down as it stops.
    void showInputView();
    void hideInputView();

private:
    // The text as drawn: what is shown (dots for secure entry, the placeholder when empty), in
    // which look, and where its layout's top left stands in the bounds.
    struct ShownText {
        std::string text;
        UITextAttributes look;
        CGPoint origin;
        float width = 0;  // the wrapping width; 0 for a field's one line
        CGSize size;      // the laid-out text's
        bool placeholder = false;
    };
    ShownText shownText() const;
    CGRect caretRectAt(const ShownText& shown, size_t shownBytes) const;
    size_t byteAt(size_t units) const;
    size_t unitsTo(size_t bytes) const;
    size_t shownIndex(size_t bytes) const;
    size_t contentIndex(size_t shownBytes) const;
    // The caret at the character boundary nearest to a point of the bounds.
    void placeCaretAt(CGPoint point);
    void moveVertically(bool down, bool extend);
    // The caret to a byte offset (`extend`: the anchor stays), told to caretMoved.
    void moveCaretTo(size_t bytes, bool extend);
    void collapseTo(size_t bytes);

    // Every change of `content` goes through here, so that textReplaced hears of it.
    void replaceContent(size_t location, size_t removed, std::string_view inserted);

    std::string content;
    std::string hint;
    UIColor hintColor = UIColor::colorWithWhite(0.7f);
    std::shared_ptr<UIView> customInput;
    std::shared_ptr<UIView> shownInput;
    // The selection's ends as byte offsets in `content`: where it started and where the caret is.
    size_t anchor = 0;
    size_t caret = 0;
    size_t markedStart = 0;  // the marked text's bytes in `content`
    size_t markedBytes = 0;
    float verticalGoal = -1;  // the x up and down keep over successive moves; -1: the caret's own
    UIKeyboardType keyboard = UIKeyboardType::Default;
    UIReturnKeyType returnKey = UIReturnKeyType::Default;
    bool secure = false;
    bool autocorrect = true;
    bool returnNeedsText = false;
};

class UITextField : public UITextInputView {
public:
    explicit UITextField(CGRect frame = {});
    // Not owned; null for none.
    void setDelegate(UITextFieldDelegate* value) { fieldDelegate = value; }
    UITextFieldDelegate* delegate() const { return fieldDelegate; }
    bool isEditing() const { return isFirstResponder(); }

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(std::string_view text) override;
    void deleteBackward() override { deleteCharacter(false); }
    void deleteForward() override { deleteCharacter(true); }

protected:
    void didResignFirstResponder() override;
    void textDidChange() override { sendActionsForControlEvents(UIControlEventEditingChanged); }
    bool shouldChange(NSRange range, const std::string& replacement) override {
        return !fieldDelegate || fieldDelegate->shouldChangeCharactersInRange(*this, range, replacement);
    }

private:
    UITextFieldDelegate* fieldDelegate = nullptr;
};

class UITextView : public UITextInputView {
public:
    explicit UITextView(CGRect frame = {});
    void setDelegate(UITextViewDelegate* value) { viewDelegate = value; }
    UITextViewDelegate* delegate() const { return viewDelegate; }
    bool isEditable() const { return editable; }
    void setEditable(bool value) { editable = value; }

    // The text with its runs; setting it replaces the text (no delegate is asked).
    void setAttributedText(NSAttributedString value);
    const NSAttributedString& attributedText() const { return styled; }
    // The text with each text-backed run's characters replaced by its backing text.
    std::string plainText() const { return styled.plainText(); }
    // Points between lines (NSParagraphStyle's lineSpacing).
    void setLineSpacing(float value) {
        attributes.lineSpacing = value;
        setNeedsDisplay();
    }
    float lineSpacing() const { return attributes.lineSpacing; }
    // The height the text takes laid out in the view's width less the insets (the layout
    // manager's used rectangle): one line's height for an empty text.
    float usedTextHeight() const;

    bool canBecomeFirstResponder() const override { return editable && isEnabled(); }

    // Scrolling: the text laid out in the bounds' width, less the insets, is contentSize tall;
    // the content offset is the point of it shown at the top left (any offset is taken, as
    // UIKit's setContentOffset does).
    CGSize contentSize() const;
    CGPoint contentOffset() const { return offset; }
    void setContentOffset(CGPoint value);
    UIEdgeInsets contentInset() const { return inset; }
    void setContentInset(UIEdgeInsets value);
    // Scrolls so that the end of the text shows when the content is taller than the bounds.
    void scrollToEnd();
    // Scrolls as little as shows the caret at the range's end whole (UIKit's scrollRangeToVisible
    // as a text view uses it for its selection).
    void scrollRangeToVisible(NSRange range);

    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(std::string_view text) override;
    void deleteBackward() override { deleteCharacter(false); }
    void deleteForward() override { deleteCharacter(true); }

protected:
    void didResignFirstResponder() override;
    bool multiline() const override { return true; }
    CGRect textArea() const override;
    void caretMoved() override { scrollToShow(caretRect()); }
    bool shouldChange(NSRange range, const std::string& replacement) override {
        return !viewDelegate || viewDelegate->shouldChangeTextInRange(*this, range, replacement);
    }
    void textDidChange() override {
        if (viewDelegate)
            viewDelegate->textViewDidChange(*this);
    }
    void textReplaced(size_t location, size_t removed, std::string_view inserted) override {
        styled.replaceCharacters(location, removed, inserted);
    }
    const NSAttributedString* styledText() const override { return styled.runs().empty() ? nullptr : &styled; }

private:
    NSAttributedString styled;
    // The least scroll, within the content, that shows the rectangle of the bounds whole (its top
    // when it is taller than the bounds).
    void scrollToShow(CGRect rect);

    UITextViewDelegate* viewDelegate = nullptr;
    CGPoint offset;
    UIEdgeInsets inset;
    bool editable = true;
};

}  // namespace velmo::platform
