#pragma once
// Finds the owner of a script context from any context it hands to a callback.
//
// The global object stays the engine's default global: giving it a class of our own, only to
// keep a private pointer there, makes every global lookup about 15 times slower. Instead the
// owner (the script engine) registers itself here under its global context, and the bridge
// routes script errors that reach native code through it.

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

class ScriptContextHost {
public:
    // A script function that native code called threw (calls by name or index, function
    // holders). Never called re-entrantly by the bridge itself.
    virtual void onUncaughtException(JSContextRef context, JSValueRef exception) = 0;

protected:
    ~ScriptContextHost() = default;
};

// Registers the host of a global context, replacing an earlier one; null unregisters.
void setScriptContextHost(JSGlobalContextRef context, ScriptContextHost* host);
// The host of the context's global context; null when none is registered.
ScriptContextHost* scriptContextHost(JSContextRef context);

// Sends an exception to the context's host; dropped when no host is registered. Does nothing
// for the word 0.
void reportUncaughtException(JSContextRef context, JSValueRef exception);

}  // namespace velmo
