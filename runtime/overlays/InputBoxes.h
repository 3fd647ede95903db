#pragma once
// The native boxes the scripts' text input opens over the game view: a single-line field
// (VelmoSingleLineEdit) and a multi-line text view (VelmoMultiLineEdit), both made once by their
// manager (VelmoInputBoxIOS) and reused for every edit. The manager lays the open box into the
// player's root view at the script's place (script pixels turned into view points), forwards
// every text change and the closing to the TextInput, and tells the player how far the keyboard
// covers the box. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"

namespace velmo {

class TextInput;

// What the boxes need of the player: the view they are laid into, its content scale factor,
// and the keyboard offset that moves the game view.
class TextInputPlayer {
public:
    virtual ~TextInputPlayer() = default;
    // Null when the player has no root view (no player).
    virtual std::shared_ptr<platform::UIView> rootView() = 0;
    virtual float contentScaleFactor() = 0;
    // offset: the keyboard's top minus the box's bottom (plus 5), window points.
    virtual void offsetForKeyBoard(float offset, bool keyboardVisible) = 0;
};

// Cuts text to `maxLength` UTF-16 units (negative: no limit) before the composed character
// that holds the limit, so that no emoji, flag or combined character is split.
std::string cutToLength(const std::string& text, int maxLength);
// Cuts a box's text to `maxLength` UTF-16 units (negative: no limit) before the composed
// character holding the limit, and writes the cut text back only when it is shorter and no
// input method is composing. Returns the cut text either way.
std::string limitBoxText(platform::UITextInputView& box, int maxLength);

// A colour from 0xRRGGBB, opaque.
platform::UIColor colorFromRGB(int rgb);

// The edit operations both boxes answer.
class VelmoInputEdit {
public:
    virtual ~VelmoInputEdit() = default;
    virtual platform::UITextInputView& view() = 0;
    virtual void startEdit(double x, double y, double width, double height, float textSize,
                           platform::UIColor color, int maxLength, int returnType) = 0;
    virtual void updateBound(float y, float height) = 0;
    virtual void setInputType(const std::string& type) = 0;
    virtual void updateTextColor(platform::UIColor color) = 0;
    virtual void updateConfig() = 0;
    // The box left the screen: its text changes are no longer told.
    virtual void endObserving() = 0;
};

class VelmoSingleLineEdit final : public platform::UITextField,
                                   public VelmoInputEdit,
                                   public platform::UITextFieldDelegate {
public:
    explicit VelmoSingleLineEdit(TextInput* textInput);

    platform::UITextInputView& view() override { return *this; }
    void startEdit(double x, double y, double width, double height, float textSize, platform::UIColor color,
                   int maxLength, int returnType) override;
    void updateBound(float, float) override {}
    void setInputType(const std::string& type) override;
    void updateTextColor(platform::UIColor color) override { setTextColor(color); }
    void updateConfig() override {}
    void endObserving() override { observing = false; }
    int maxLength() const { return limit; }

    // The return key closes the box through TextInput::exit and inserts nothing.
    bool textFieldShouldReturn(platform::UITextField& field) override;

private:
    void textDidChangeNotification();

    TextInput* textInput;
    int limit = -1;
    bool observing = false;
};

class VelmoMultiLineEdit final : public platform::UITextView,
                                  public VelmoInputEdit,
                                  public platform::UITextViewDelegate {
public:
    explicit VelmoMultiLineEdit(TextInput* textInput);

    platform::UITextInputView& view() override { return *this; }
    void startEdit(double x, double y, double width, double height, float textSize, platform::UIColor color,
                   int maxLength, int returnType) override;
    void updateBound(float y, float height) override;
    void setInputType(const std::string& type) override;
    void updateTextColor(platform::UIColor color) override;
    void updateConfig() override;
    void endObserving() override {}
    float textSize() const { return size; }

    void textViewDidChange(platform::UITextView& view) override;

private:
    TextInput* textInput;
    float size = 0;
    platform::UIColor color1{0, 0, 0, 1};
    bool attributesSet = false;
};

class VelmoInputBoxIOS {
public:
    // initWithRootView:ti:. `player` outlives the manager.
    VelmoInputBoxIOS(TextInputPlayer& player, std::shared_ptr<platform::UIView> rootView, TextInput* textInput);
    ~VelmoInputBoxIOS();
    VelmoInputBoxIOS(const VelmoInputBoxIOS&) = delete;
    VelmoInputBoxIOS& operator=(const VelmoInputBoxIOS&) = delete;

    void enterEditing(const std::string& options, int inputId, bool multiLine);
    void exitEditing();
    void updateBound(const std::string& options);
    void setText(const std::string& text, int color);

    const std::shared_ptr<platform::UIView>& rootView() const { return root; }
    VelmoSingleLineEdit& singleLineEdit() { return *single; }
    VelmoMultiLineEdit& multiLineEdit() { return *multi; }
    // The open box, or null.
    VelmoInputEdit* editing() const { return open; }
    float scaleY() const { return lastScaleY; }

private:
    void keyboardWillChangeFrame(const platform::UIKeyboardFrame& frame);

    TextInputPlayer& player;
    std::shared_ptr<VelmoSingleLineEdit> single;
    std::shared_ptr<VelmoMultiLineEdit> multi;
    TextInput* textInput;
    VelmoInputEdit* open = nullptr;
    std::shared_ptr<platform::UIView> root;
    int inputId = 0;
    float lastScaleY = 1;
    platform::NotificationCenter::ObserverId willChange = 0;
    platform::NotificationCenter::ObserverId didChange = 0;
};

// Whether a keyboard's end frame sits docked at the bottom of the screen, full width.
bool keyboardDocked(platform::CGRect end, platform::CGRect screen);

}  // namespace velmo
