#pragma once
// The scripts' text input: one native of class "TextInput" per runtime context (velmo_native's
// "textInput"), which opens a native box over the game view (kind 1 single-line, 2 multi-line)
// or the mini-game keyboard bar (kind 3), and reports back through the script functions
// "notify" (the boxes: 1 text changed, 2 closed with its id) and "wxnotify" (the bar's codes).
// InputBoxImp is its implementation on the player's views; TextInputSystem is what the native
// context owns. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/context/seams/TextInputSeam.h"
#include "runtime/script/ScriptClass.h"

namespace velmo {

struct NativeContextFactories;
class TextInputPlayer;
class VelmoInputBoxIOS;
class VelmoWXKeyboard;

class TextInput : public ScriptClass<TextInput> {
    VELMO_NATIVE_CLASS(TextInput, CoreObject)
    static JSClassRef scriptClass();

    enum Kind : int32_t { kNone = 0, kSingleLine = 1, kMultiLine = 2, kKeyboardBar = 3 };

    virtual void create() {}
    virtual void show(int32_t kind, int32_t id, const std::string& options) {}
    virtual void exit() {}
    virtual void updateBound(const std::string& options) {}
    virtual void setText(const std::string& text, int32_t color) {}

    // The events to the scripts: "notify" and "wxnotify" with a code and a text or a number.
    void notify(int code, const std::string& text);
    void notify(int code, int value);
    void wxnotify(int code, const std::string& text);
    void wxnotify(int code, int value);

    int32_t kind() const { return shownKind; }

protected:
    int32_t shownKind = kNone;
    // Set while the boxes are taken down with the context: the scripts are gone then.
    bool quiet = false;
};

class InputBoxImp final : public TextInput {
    VELMO_NATIVE_CLASS(InputBoxImp, TextInput)

    explicit InputBoxImp(std::unique_ptr<TextInputPlayer> player);
    ~InputBoxImp() override;

    void create() override;
    void show(int32_t kind, int32_t id, const std::string& options) override;
    void exit() override;
    void updateBound(const std::string& options) override;
    void setText(const std::string& text, int32_t color) override;

    // Closes the open box, removes the bar and drops both and the player (the context stops).
    void teardown();
    // Closes an open box of kind 1 or 2 (a touch elsewhere, a layout change).
    void exitEditing();

    VelmoInputBoxIOS* manager() const { return boxes.get(); }
    VelmoWXKeyboard* keyboardBar() const { return bar.get(); }

private:
    std::unique_ptr<TextInputPlayer> player;
    std::unique_ptr<VelmoInputBoxIOS> boxes;
    std::shared_ptr<VelmoWXKeyboard> bar;
    bool exiting = false;
};

// The context's text input: an InputBoxImp on the player's views.
class TextInputSystem final : public ContextTextInput {
public:
    explicit TextInputSystem(std::unique_ptr<TextInputPlayer> player);
    ~TextInputSystem() override;

    void create() override { imp->create(); }
    void exitEditing() override { imp->exitEditing(); }
    int kind() const override { return imp->kind(); }
    CoreObject* scriptObject() override { return imp.get(); }
    InputBoxImp& inputBox() { return *imp; }

private:
    ObjectRef<InputBoxImp> imp;
};

// Installs the "TextInput" class (not a constructor) on velmo_native.
void registerTextInputClass(JSContextRef context, JSObjectRef target);
// The text input on the player's views, and its script class.
void useTextInput(NativeContextFactories& factories);

}  // namespace velmo
