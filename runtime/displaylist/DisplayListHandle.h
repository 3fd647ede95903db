#pragma once
// The script handle that owns a display-list object: a node, a filter record or a bitmap data.
// The handle classes live with the script bindings; the display list reaches them only through
// this interface, so that the model links without the script engine.

namespace velmo {

class DisplayListHandle {
public:
    // The object was destroyed by id (a release command or the drain) while the handle still
    // held it: the handle forgets it and never reaches it again.
    virtual void nativeObjectDestroyed() = 0;
    // Calls the script object's method of this name with no arguments, when it has one (an
    // emitter's "oncomplete"); the result is dropped.
    virtual void callScriptMethod(const char* name) { (void)name; }

protected:
    ~DisplayListHandle() = default;
};

}  // namespace velmo
