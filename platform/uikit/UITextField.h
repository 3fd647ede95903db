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
// Typing inserts at the end of the text (no caret, selection or marked text of input methods);
// input views and accessory views are left out. Main thread only.

#include <memory>
#include <string>
#include <string_view>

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
    // Set by code: no delegate is asked, as in UIKit.
    void setText(std::string value);
    const std::string& placeholder() const { return hint; }
    void setPlaceholder(std::string value);
    bool isSecureTextEntry() const { return secure; }
    void setSecureTextEntry(bool value);
    // The text's length in UTF-16 units.
    size_t length() const;

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool hasOverlayContent() const override { return !content.empty() || !hint.empty(); }
    void drawRect(UIGraphicsContext& context, CGRect rect) override;
    void touchesEnded(const UITouchSet& touches) override;

protected:
    // Appends typed text; removes the last character (its range in UTF-16 units).
    void append(std::string_view text);
    NSRange lastCharacter() const;
    void removeLastCharacter();
    // Whether the text draws from the top on many lines (a text view) or on one line, centred.
    virtual bool multiline() const { return false; }

private:
    std::string content;
    std::string hint;
    bool secure = false;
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
    void deleteBackward() override;

protected:
    void didResignFirstResponder() override;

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

    bool canBecomeFirstResponder() const override { return editable && isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(std::string_view text) override;
    void deleteBackward() override;

protected:
    void didResignFirstResponder() override;
    bool multiline() const override { return true; }

private:
    UITextViewDelegate* viewDelegate = nullptr;
    bool editable = true;
};

}  // namespace velmo::platform
