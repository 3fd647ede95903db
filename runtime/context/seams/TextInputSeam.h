#pragma once
// What the native context, the touch system and the script engine need of the native text-input
// box. Main thread only.

namespace velmo {

class CoreObject;

class ContextTextInput {
public:
    // The kinds of box; the mini-game keyboard bar is the one a touch does not close.
    enum Kind : int { kNone = 0, kKeyboardBar = 3 };

    virtual ~ContextTextInput() = default;
    virtual void create() {}
    // Closes an open box (a touch began elsewhere, the layout changed).
    virtual void exitEditing() {}
    // The kind of box showing.
    virtual int kind() const { return kNone; }
    // The box's native, set on velmo_native as "textInput"; null when it has none.
    virtual CoreObject* scriptObject() { return nullptr; }
};

}  // namespace velmo
