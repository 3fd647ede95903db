#pragma once
// The comment bar at the bottom of the reviews list and of the replies page: a grey text area
// with a placeholder, an emoji button that switches between the system keyboard and the kit's
// emoji keyboard, and a send button. Out of editing it is one line (44 points) high; while
// editing it grows with the text from one to four lines with its bottom fixed, rides on the
// keyboard (keyboard notes without a frame move nothing) and keeps a white strip between itself
// and the keyboard. The emoji keyboard's delete key removes a whole emoji (EmojiDeletion.h) and
// never half a code point. On send the delegate hears it and takes plainText, the text exactly
// as shown (emoji as characters, markup as typed). It observes the keyboard notes for its
// whole life. Main thread only.

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIEmojiKeyboard.h"
#include "platform/uikit/UITextField.h"

namespace velmo::sdk {

class QxInputView;

// Each call is optional: the defaults stand for a delegate that does not implement it.
class QxInputViewDelegate {
public:
    virtual ~QxInputViewDelegate() = default;
    virtual bool inputViewShouldBeginEditing(QxInputView& view) { return true; }
    virtual void inputViewDidEndEditing(QxInputView& view) {}
    virtual void inputViewDidChange(QxInputView& view) {}
    virtual void inputViewDidClickSendButton(QxInputView& view) {}
};

class QxInputView : public platform::UIView,
                    private platform::UITextViewDelegate,
                    private platform::UIEmojiKeyboardDelegate {
public:
    // The input in use (keyboardType).
    enum : unsigned { kNone = 0, kSystemKeyboard = 1, kEmojiKeyboard = 2 };
    static constexpr float kOneLineHeight = 44;

    // init: a zero frame; the pages place the bar.
    QxInputView();
    explicit QxInputView(platform::CGRect frame);
    ~QxInputView() override;

    // Not kept; null for none.
    void setDelegate(QxInputViewDelegate* value) { inputDelegate = value; }
    QxInputViewDelegate* delegate() const { return inputDelegate; }

    float heightThatFits() const;
    // The text as shown (an emoji's backing text is the character itself); "" when empty.
    std::string plainText() const { return text->plainText(); }
    void clearText();

    unsigned keyboardType() const { return keyboard; }
    bool keepsPreModeTextViewWillEdited() const { return keepsOneLine; }
    platform::UITextView& textView() const { return *text; }
    platform::UIButton& emojiBtn() const { return *emoji; }
    platform::UIButton& sendBtn() const { return *send; }
    platform::UIView& bottomBGView() const { return *bottomStrip; }
    platform::UIView& bgView() const { return *background; }
    // Made on first use.
    platform::UIEmojiKeyboard& stickerKeyboard();
    // The name of the emoji button's image now ("qx_tab_emoji0.png" or "qx_tab_emoji1.png").
    const std::string& emojiButtonImageName() const { return emojiImageName; }

    // isFirstResponder answers for the text view.
    bool isEditing() const { return text->isFirstResponder(); }
    bool resignFirstResponder() override;

    void setFrame(platform::CGRect frame) override;
    void setFrame(platform::CGRect frame, bool animated);
    void layoutSubviews() override;
    bool hasOverlayContent() const override { return true; }
    void drawRect(platform::UIGraphicsContext& context, platform::CGRect rect) override;
    // While editing every point is the bar's, so that a touch anywhere over its superview ends
    // the edit.
    bool pointInside(platform::CGPoint point) const override;
    void touchesBegan(const platform::UITouchSet& touches) override;

    // The parts' rectangles for the bar's frame now.
    platform::CGRect frameSendBtn() const;
    platform::CGRect frameEmojiBtn() const;
    platform::CGRect frameTextView() const;
    platform::CGRect frameBgView() const;
    float heightWithLine(int lines) const;
    void changeKeyboardTo(unsigned type);

private:
    void setUp();
    void refreshTextUI();
    void toggleKeyboard();
    void keyboardWillShow(const platform::Notification& note);
    void keyboardWillHide(const platform::Notification& note);
    // The change of the text told: restyled, the bar resized upward, the delegate told.
    void textDidChange();
    // The text view's attributed text with `units` UTF-16 units at `location` replaced by `with`.
    void replaceUnits(size_t location, size_t units, const platform::NSAttributedString& with);

    bool textViewShouldBeginEditing(platform::UITextView& view) override;
    bool shouldChangeTextInRange(platform::UITextView& view, platform::NSRange range,
                                 const std::string& replacement) override;
    void textViewDidChange(platform::UITextView& view) override { textDidChange(); }
    void textViewDidEndEditing(platform::UITextView& view) override;
    void emojiKeyboardDidSelectEmoji(platform::UIEmojiKeyboard& keyboard, const platform::UIEmojiItem& item) override;
    void emojiKeyboardDidClickDelete(platform::UIEmojiKeyboard& keyboard) override;
    void emojiKeyboardDidClickSend(platform::UIEmojiKeyboard& keyboard) override;

    QxInputViewDelegate* inputDelegate = nullptr;
    unsigned keyboard = kSystemKeyboard;
    bool keepsOneLine = true;
    std::shared_ptr<platform::UITextView> text;
    std::shared_ptr<platform::UIView> bottomStrip;
    std::shared_ptr<platform::UIButton> emoji;
    std::shared_ptr<platform::UIButton> send;
    std::shared_ptr<platform::UIView> background;
    std::shared_ptr<platform::UIEmojiKeyboard> sticker;
    std::string emojiImageName;
    platform::NotificationCenter::ObserverId showObserver = 0;
    platform::NotificationCenter::ObserverId hideObserver = 0;
};

}  // namespace velmo::sdk
