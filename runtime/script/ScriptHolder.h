#pragma once
// Natives that stand for plain script objects and functions kept by native code (callbacks
// objects, listeners, timer functions).
//
// A holder is never attached to its value (no private data, not in the live list): it protects
// the value itself for its whole life, and the holder map makes converting the same value
// again give the same holder. A context teardown empties every holder (the value is
// unprotected and forgotten); the holders live on, empty, until their owners release them.

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>

#include "runtime/script/CoreObject.h"
#include "runtime/script/ScriptValue.h"

namespace velmo {

class ScriptHolder : public CoreObject {
    VELMO_NATIVE_CLASS(ScriptHolder, CoreObject)

    // Unprotects and forgets the value; does nothing when none is held.
    void releaseScriptObject();
    bool holdsValue() const { return scriptObject() != nullptr; }

    // Context teardown: every holder, newest first, lets its value go; the map is cleared.
    static void notifyContextDestroyed();
    // The holder standing for a value, or null; no reference is added.
    static ScriptHolder* find(JSValueRef value);
    static size_t count();

protected:
    // Links the holder at the head of the list with refCount 1 and scriptRefCount 1, records
    // it in the holder map under the value and protects the value.
    ScriptHolder(JSContextRef context, JSObjectRef value);
    ~ScriptHolder() override;

private:
    ScriptHolder* prev = nullptr;
    ScriptHolder* next = nullptr;
};

class ScriptObjectHolder final : public ScriptHolder {
    VELMO_NATIVE_CLASS(ScriptObjectHolder, ScriptHolder)
    ScriptObjectHolder(JSContextRef context, JSObjectRef value) : ScriptHolder(context, value) {}
};

class ScriptFunctionHolder final : public ScriptHolder {
    VELMO_NATIVE_CLASS(ScriptFunctionHolder, ScriptHolder)
    ScriptFunctionHolder(JSContextRef context, JSObjectRef value) : ScriptHolder(context, value) {}

    // Calls the function with the script object of thisObject as this (null: the global
    // object) and the arguments converted; an exception goes to the context's host and the
    // result is the empty form of resultType. Without a function the result is undefined.
    ScriptValue call(uint32_t resultType, CoreObject* thisObject, uint32_t argc,
                     const ScriptValue* args);
};

}  // namespace velmo
