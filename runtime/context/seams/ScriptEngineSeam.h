#pragma once
// What the native context needs of the script engine and of the scripts' timers. runtime/engine
// implements both; tests put recording fakes in their place. Main thread, inside the runtime's
// GL context scope.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace velmo {

class ScriptFunctionHolder;

// The JavaScriptCore engine as the context drives it.
class ContextScriptEngine {
public:
    virtual ~ContextScriptEngine() = default;
    // Builds the script world (console, velmo_native and the binding groups). Afterwards
    // hasScriptGlobal tells whether velmo_native exists.
    virtual void init() {}
    // Drops the script world; nothing script-side runs afterwards.
    virtual void destroyContext() {}
    // Evaluates a script; errors are reported by the engine. False when it did not parse or threw.
    virtual bool evaluate(std::string_view code, const std::string& sourceURL, int startingLine) { return true; }
    // A script whose only effect is the global `globalName` (the XML parser's DOMParser): the
    // engine evaluates the text `source` gives when a script first reads or writes that global.
    // Without an engine that can wait, it is evaluated at once.
    virtual void evaluateOnFirstUse(const char* globalName, const std::function<std::string()>& source,
                                    const std::string& sourceURL) {
        evaluate(source(), sourceURL, 0);
    }
    // Resolves a URL to its local file, reads and evaluates it ("%s does not exist.",
    // "%s is empty." otherwise). False when nothing ran or the script threw.
    virtual bool runScriptFile(const std::string& url) { return true; }
    // "onTouch" with the type and three arrays of `count` numbers.
    virtual void dispatchTouch(int type, int count, const uint64_t* ids, const float* xs,
                               const float* ys) {}
    // Lets the scripts report unhandled promise rejections ("tickPendingReject").
    virtual void tickPendingReject(bool run) {}
    virtual void enableConsole(bool on) {}
    // Whether velmo_native exists.
    virtual bool hasScriptGlobal() const { return false; }
    // Calls the named function of velmo_native with number arguments; the result converted to
    // bool. False without velmo_native or such a function.
    virtual bool callFunction(const char* name, std::initializer_list<double> args) { return false; }
    // Calls the named function of velmo_native with one text argument ("launch" with the page's
    // URL); false without velmo_native.
    virtual bool callFunctionWithString(const char* name, const std::string& text) { return false; }
    // Calls velmo_native.invokeCallback with one JSON text (a shell message for the scripts).
    virtual bool invokeCallback(const std::string& json) { return false; }
    // A frame was presented: natives handed to scripts 5 or more presented frames ago are let go.
    virtual void advanceScriptFrame() {}
};

// The scripts' timers, advanced once a tick.
class ContextTimers {
public:
    virtual ~ContextTimers() = default;
    virtual bool init() { return true; }
    virtual void update(float dt) {}
    // The native API's addTimer and removeTimer: a timer firing after `interval` ms (once, or
    // every interval when repeat) with its id, and its removal. A system that keeps no script
    // timers adds none (0) and finds none.
    virtual uint32_t add(bool repeat, int32_t interval, ScriptFunctionHolder* callback) { return 0; }
    virtual bool remove(uint32_t id) { return false; }
};

}  // namespace velmo
