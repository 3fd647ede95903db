#pragma once
// The script engine: the JavaScriptCore global context in which every script of the game runs.
//
// Init builds the script world in a fixed order: the global context, the console hook, the
// bridge's start-up (value words, the name table, the hand-out list), the global "nativeRender",
// the `velmo_native` object with its 85 functions and its flags, then the groups of bindings
// that the other subsystems install on it. The engine evaluates scripts, makes the calls the
// runtime makes every frame (touch, pending promise rejections), and is the one place where
// script errors are reported: `onUncaughtException` logs "JS Error: %s", calls the scripts'
// "onError", adds a line to the FPS board, writes to the script console when it is on, sends
// "@onJSError" to the shell and tells its owner in one line where the error came from (as it
// tells it of a rejection nobody handled). A flag drops an error raised while one is being
// reported (by "onError" itself, or a console function it reaches). A syntax error gets its
// column, which the engine leaves out, before it is reported.
//
// The global object stays the engine's default global: a class of our own on it, only to keep a
// pointer to the engine, would make every global lookup in scripts about 15 times slower. The
// engine is found from any context a callback receives through a side table keyed by the
// global context (`fromContext`), and registers itself as the bridge's ScriptContextHost, so
// exceptions from calls into scripts reach `onUncaughtException` the same way.
//
// The owner (ScriptEngineSystem, which answers from the native context) is reached through the
// narrow ScriptEngineOwner interface.
// Everything runs on the main thread.

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/script/ScriptContextHost.h"
#include "runtime/script/ScriptValue.h"

namespace velmo {

class ScriptConsole;
class ScriptEngineOwner;

class ScriptEngine : public ScriptContextHost {
public:
    explicit ScriptEngine(ScriptEngineOwner* owner);
    // Destroys the context when destroyContext was not called.
    virtual ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // The engine whose global context `context` belongs to, or null.
    static ScriptEngine* fromContext(JSContextRef context);
    // Runs JavaScriptCore's one-time set-up of the process (its options, interpreter tables,
    // executable memory and signal handlers; no engine, no global context) on a worker, so that
    // it overlaps whatever the start does before the first engine, chiefly the GL driver's load.
    // The first init waits for it. Call it once, early; later calls do nothing.
    static void prepareInBackground();

    // Builds the script world (see the top of this file). Once; a second call does nothing.
    virtual void init();
    // Tears the script objects down in the bridge's order, unhooks the console and releases the
    // global context. The engine can be deleted or init'ed again afterwards.
    virtual void destroyContext();
    // Calls velmo_native.onTouch(type, ids, xs, ys) with three arrays of count numbers; types 0
    // start, 1 end, 2 move, 3 cancel, 4 click.
    virtual void dispatchTouch(int type, int count, const uint64_t* ids, const float* xs,
                               const float* ys);
    // Evaluates code under sourceURL; the completion value as a raw value (tag 9, unprotected:
    // convert it before the engine may collect), or undefined after an exception (reported).
    virtual ScriptValue evaluateWithResult(const char* code, size_t length, const char* sourceURL);
    // Evaluates code; an exception logs "load %s error" (log and FPS board) and is reported
    // through onUncaughtException. True when the code ran without an exception.
    virtual bool evaluate(const char* code, size_t length, const char* sourceURL,
                          int startingLine = 0);
    bool evaluate(const std::string& code, const char* sourceURL, int startingLine = 0) {
        return evaluate(code.data(), code.size(), sourceURL, startingLine);
    }
    // A script whose only effect is the global `name`, evaluated (the text `source` gives, under
    // sourceURL) when a script first reads or writes that global: until then the global is an
    // accessor that evaluates it and then reads or writes the global the script made. Checking
    // for the name ('DOMParser' in window) does not evaluate it. Errors are reported as any
    // script's. False without a context.
    bool evaluateOnFirstUse(const char* name, std::function<std::string()> source, const std::string& sourceURL);
    // The scripts' report of a rejection nobody handled: script console, FPS board and
    // "Uncaught (in promise): %s" at ERROR. The promise is not used.
    virtual void onUnhandledRejection(JSValueRef promise, JSValueRef value);
    // Switches the on-screen script console and tells the shell ("@enableConsole").
    virtual void enableConsole(bool on);
    // Asks the engine to collect garbage.
    virtual void garbageCollect();
    // Logs the current script stack as "JS: PrintStack: %s".
    virtual void printStack();
    // Calls velmo_native.tickPendingReject() when run is true (every tick).
    virtual void tickPendingReject(bool run);

    // Loads a script file by URL and evaluates it ("%s does not exist.", "%s is empty."). False
    // when nothing ran or the script threw.
    bool runScriptFile(const std::string& url);
    // The single path of script errors (see the top of this file). Re-entry is dropped.
    void onUncaughtException(JSValueRef exception);
    // ScriptContextHost: exceptions from calls into scripts.
    void onUncaughtException(JSContextRef context, JSValueRef exception) override;

    JSGlobalContextRef context() const { return globalContext; }
    ScriptEngineOwner* owner() const { return engineOwner; }
    ScriptConsole* console() const { return consoleRecord.get(); }
    // The velmo_native object, or null before init and after destroy.
    JSObjectRef velmoNativeObject() const;

private:
    // Evaluates; an exception is reported ("load %s error", then onUncaughtException) and gives
    // false. The completion value goes to result when asked for.
    bool evaluateScript(const char* code, size_t length, const char* sourceURL, int startingLine,
                        JSValueRef* result);
    // The single path of script errors; `summary` is the owner's one line.
    void report(JSValueRef exception, const std::string& summary);
    // Lines for the script console: {"type":"error","args":[prefix + " " + text],"stack":...}.
    void reportToScriptConsole(const char* prefix, JSValueRef exception);

    // Evaluates the waiting script of the global `name` (once; later calls find it done).
    static JSValueRef evaluateFirstUse(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argumentCount,
                                       const JSValueRef arguments[], JSValueRef* exception);

    // A script waiting for its global's first use, found by the index its accessor holds.
    struct FirstUseScript {
        std::function<std::string()> source;  // emptied once evaluated
        std::string sourceURL;
    };

    ScriptEngineOwner* engineOwner;
    JSGlobalContextRef globalContext = nullptr;
    std::vector<FirstUseScript> firstUseScripts;
    std::unique_ptr<ScriptConsole> consoleRecord;
    bool reportingError = false;
};

}  // namespace velmo
