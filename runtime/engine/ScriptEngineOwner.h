#pragma once
// What the script engine and the `velmo_native` operations need of the runtime around them.
//
// The script engine's system of the native context (ScriptEngineSystem) owns the engine and
// implements this interface, answering from its context; tests implement it with small hosts of
// their own. It is deliberately narrow: the state
// the engine publishes to scripts at start, the systems the native API reaches (timers, the
// script clock), and the hooks through which script output leaves the runtime (the shell's
// message channel, the FPS board, the on-screen script console, the player's frame rate).
//
// There is one owner at a time, reachable process-wide through `current()` so that the static
// `VelmoNative` operations can be called without a script context; they reach the native context
// through it (or through the seams, runtime/context/Seams.h), never through the context's own
// process-wide pointer. Main thread only.

#include <string>

#include "runtime/core/CurrentInstance.h"
#include "runtime/core/RuntimeMode.h"

namespace velmo {

class ContextTimers;
class CoreObject;
class HTMLCanvasElement;
class ScriptEngine;

class ScriptEngineOwner : public CurrentInstance<ScriptEngineOwner> {
public:
    // -- Read by the engine's init.
    virtual RuntimeMode runtimeMode() const = 0;
    // Debug mode: publishes velmo_native.internal.
    virtual bool isDebugMode() const = 0;
    // The script objects of the context's text input and document, set on velmo_native as
    // "textInput" and "DomParser"; null while those systems do not exist.
    virtual CoreObject* textInputObject() { return nullptr; }
    virtual CoreObject* documentObject() { return nullptr; }

    // -- Written by the engine's init.
    // Keeps the native behind velmo_native (in a ScriptRef); every runtime-to-script event is
    // a call of a named function on it. Null drops it.
    virtual void setScriptGlobal(CoreObject* velmoNative) = 0;
    virtual CoreObject* scriptGlobal() const = 0;
    // Whether the display-list renderer is in use (typed arrays present and the option
    // "nativeRender").
    virtual void setNativeRenderEnabled(bool enabled) = 0;

    // -- Systems the native API reaches.
    virtual ScriptEngine* scriptEngine() = 0;
    // The scripts' timers; null before they exist.
    virtual ContextTimers* timers() = 0;
    // Milliseconds since the context's script clock started; 0 before.
    virtual double performanceNow() const = 0;
    // The native API made `canvas` as the main canvas (the context's main-canvas rule); nothing
    // where there is no context.
    virtual void makeMainCanvas(HTMLCanvasElement* canvas) {}
    // A reload was asked for; a non-empty url becomes the option "Entry" first.
    virtual void requestReload(const std::string& url) = 0;
    // The player's display-link interval in seconds (1/fps).
    virtual void setAnimationInterval(double seconds) = 0;

    // -- Where script output goes. (The engine's own messages to the shell, "@onJSError" and
    // "@enableConsole", go straight through the ExternalInterface channel.)
    // The JSON text {"functionName", "value"} a script sent with sendInfoToPlugin
    // (ExternalInterface::toNative).
    virtual void sendInfoToPlugin(const std::string& json) = 0;
    // A line for the FPS board's log: type 0 info, 1 warning, 2 error.
    virtual void sendFpsLog(const std::string& text, int type) = 0;
    // One JSON record for the on-screen script console.
    virtual void addJSConsoleLog(const std::string& json) = 0;
    // A script error or a rejected promise that nobody caught, in one line naming its place:
    // "the script <url> threw at line N: Error: ...", "Uncaught Error: ... (<url>, line N)".
    virtual void noteUncaught(const std::string& summary) {}

protected:
    ScriptEngineOwner() = default;
    virtual ~ScriptEngineOwner() = default;
};

}  // namespace velmo
