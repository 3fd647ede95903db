#pragma once
// The mini-game keyboard bar: full screen width on the keyboard's top line (the screen's bottom
// here, where no on-screen keyboard exists), with a one-line field, or a text view that grows
// line by line up to its most lines and then scrolls, beside a confirm button. Its events reach
// the scripts as "wxnotify": 1 the keyboard's top once per show, 2 the text changed, 3 confirm,
// 4 editing ended. It follows the keyboard's frame from its creation on, also while it is not on
// the screen. Main thread only.

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "runtime/overlays/TextInputConfig.h"

namespace velmo {

class TextInput;

class VelmoWXKeyboard final : public platform::UIView,
                               public platform::UITextFieldDelegate,
                               public platform::UITextViewDelegate {
public:
    // initWithFrame: the grey border, the keyboard observers, margin 8, font 18, 3 lines.
    explicit VelmoWXKeyboard(platform::CGRect frame);
    ~VelmoWXKeyboard() override;

    // What TextInput::create does: white, 5 lines, font 18, margin 10, then beginUpdateUI.
    void prepare(TextInput* textInput);
    void beginUpdateUI(TextInput* textInput);
    void show(const TextInputConfig& config);
    void setText(const std::string& text);

    void keyboardHandleNotify(const platform::UIKeyboardFrame& keyboard);
    void updateViewPos(double keyboardY, double duration, bool keyboardVisible);

    const std::string& text() const { return current; }
    double keyboardY() const { return lineY; }
    platform::UITextField& textField() { return *field; }
    platform::UITextView& textView() { return *view; }
    platform::UIButton& confirmButton() { return *sendBtn; }
    // The confirm button's touch-up-inside.
    void onButtonSend();
    // The size of the system font its text is shown in (the start measures a line of it).
    static constexpr float kFontSize = 18;

    bool textFieldShouldReturn(platform::UITextField& field) override;
    void textFieldDidEndEditing(platform::UITextField& field) override;
    void textViewDidChange(platform::UITextView& view) override;

private:
    void setup();
    void resizeTextField();
    void resizeTextView();
    void textFieldTextDidChange();
    float lineHeight() const;
    int limit() const { return maxLength > 0 ? maxLength : -1; }

    TextInput* textInput = nullptr;
    double lineY = 0;
    bool showEventSend = false;
    bool multiline = false;
    bool confirmHold = false;
    int maxLength = -1;
    std::string current;
    int maxLine = 3;
    double margin = 8;
    platform::UIFont font = platform::UIFont::systemFontOfSize(kFontSize);
    std::shared_ptr<platform::UITextView> view;
    std::shared_ptr<platform::UITextField> field;
    std::shared_ptr<platform::UIButton> sendBtn;
    std::shared_ptr<platform::UIView> line;
    double btnH = 0;
    platform::NotificationCenter::ObserverId willChange = 0;
    platform::NotificationCenter::ObserverId didChange = 0;
};

}  // namespace velmo
