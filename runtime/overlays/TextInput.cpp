#include "runtime/overlays/TextInput.h"

#include "runtime/context/NativeContext.h"
#include "runtime/core/Logger.h"
#include "runtime/overlays/InputBoxes.h"
#include "runtime/overlays/VelmoWXKeyboard.h"
#include "runtime/script/ScriptBinding.h"
#include "runtime/script/ScriptMethodCall.h"

namespace velmo {

namespace {

constexpr JSStaticFunction kTextInputFunctions[] = {
    bindFunction<&TextInput::show>("show"),
    bindFunction<&TextInput::exit>("hide"),
    bindFunction<&TextInput::updateBound>("setBound"),
    bindFunction<&TextInput::setText>("setText"),
    kEndOfFunctions,
};

void callWith(TextInput* input, const char* name, int code, ScriptValue value) {
    ScriptValue args[2] = {ScriptValue::number(code), std::move(value)};
    callScriptMethod(input, kScriptUndefined, name, 2, args);
}

// The player as the context the factory was given sees it, asked each time (a reload keeps the
// player, a stop may drop its views).
class ContextTextInputPlayer final : public TextInputPlayer {
public:
    explicit ContextTextInputPlayer(NativeContext& context) : context(context) {}
    std::shared_ptr<platform::UIView> rootView() override { return context.getRootView(); }
    float contentScaleFactor() override { return context.getContentScaleFactor(); }
    void offsetForKeyBoard(float offset, bool keyboardVisible) override {
        context.offsetForKeyBoard(offset, keyboardVisible);
    }

private:
    NativeContext& context;
};

}  // namespace

JSClassRef TextInput::scriptClass() {
    return defineScriptClass("TextInput", kTextInputFunctions);
}

void TextInput::notify(int code, const std::string& text) {
    if (!quiet)
        callWith(this, "notify", code, ScriptValue::fromString(text));
}

void TextInput::notify(int code, int value) {
    if (!quiet)
        callWith(this, "notify", code, ScriptValue::number(value));
}

void TextInput::wxnotify(int code, const std::string& text) {
    if (!quiet)
        callWith(this, "wxnotify", code, ScriptValue::fromString(text));
}

void TextInput::wxnotify(int code, int value) {
    if (!quiet)
        callWith(this, "wxnotify", code, ScriptValue::number(value));
}

// ---- InputBoxImp ------------------------------------------------------------------------------

InputBoxImp::InputBoxImp(std::unique_ptr<TextInputPlayer> player) : player(std::move(player)) {}

InputBoxImp::~InputBoxImp() {
    teardown();
}

void InputBoxImp::teardown() {
    quiet = true;
    if (boxes)
        boxes->exitEditing();
    boxes.reset();
    if (bar) {
        // Removing the bar ends its field's editing, whose exit finds nothing left to do.
        exiting = true;
        bar->removeFromSuperview();
        exiting = false;
        bar.reset();
    }
    // The script object may keep this native after the context that made the system is gone:
    // nothing here may reach that context's player any more.
    player.reset();
}

void InputBoxImp::create() {
    if (boxes) {
        VELMO_LOGW("repeated creation of InputBoxImp");
        return;
    }
    std::shared_ptr<platform::UIView> root = player ? player->rootView() : nullptr;
    if (!root)
        return;
    boxes = std::make_unique<VelmoInputBoxIOS>(*player, std::move(root), this);
    bar = std::make_shared<VelmoWXKeyboard>(platform::CGRect{});
    bar->prepare(this);
}

void InputBoxImp::show(int32_t kind, int32_t id, const std::string& options) {
    if (!boxes)
        return;
    if (shownKind == kSingleLine || shownKind == kMultiLine)
        boxes->exitEditing();
    shownKind = kind;
    if (kind != kKeyboardBar) {
        boxes->enterEditing(options, id, kind == kMultiLine);
        return;
    }
    TextInputConfig config;
    if (!TextInputConfig::parse(options, config)) {
        // A failed show takes the bar away without a word to the scripts, its field's end of
        // editing included.
        exiting = quiet = true;
        bar->removeFromSuperview();
        exiting = quiet = false;
        return;
    }
    bar->show(config);
    boxes->rootView()->insertSubview(bar, 5);
}

void InputBoxImp::exit() {
    // Removing the bar ends its field's editing, which reports and exits again: the exit already
    // running is the one that counts.
    if (exiting || !boxes)
        return;
    exiting = true;
    if (shownKind == kKeyboardBar)
        bar->removeFromSuperview();
    else if (shownKind != kNone)
        boxes->exitEditing();
    exiting = false;
}

void InputBoxImp::exitEditing() {
    if (boxes)
        boxes->exitEditing();
}

void InputBoxImp::updateBound(const std::string& options) {
    if (boxes && shownKind != kKeyboardBar)
        boxes->updateBound(options);
}

void InputBoxImp::setText(const std::string& text, int32_t color) {
    if (!boxes)
        return;
    if (shownKind == kKeyboardBar)
        bar->setText(text);
    else
        boxes->setText(text, color);
}

// ---- The context's side -----------------------------------------------------------------------

TextInputSystem::TextInputSystem(std::unique_ptr<TextInputPlayer> player)
    : imp(ObjectRef<InputBoxImp>::adopt(new InputBoxImp(std::move(player)))) {}

TextInputSystem::~TextInputSystem() {
    // The script object may keep the native a while longer: no view of it stays on the screen.
    imp->teardown();
}

void registerTextInputClass(JSContextRef context, JSObjectRef target) {
    ScriptConstructor(context, TextInput::scriptClass(), "TextInput", throwNotAConstructor).installOn(target);
}

void useTextInput(NativeContextFactories& factories) {
    factories.textInput = [](NativeContext& context) {
        return std::make_unique<TextInputSystem>(std::make_unique<ContextTextInputPlayer>(context));
    };
    factories.bindingGroups.set(BindingGroup::TextInput, registerTextInputClass);
}

}  // namespace velmo
