#pragma once
// The script engine's console record: the global "console" with its five methods replaced by
// native ones that write to the runtime's log, and optionally pass the call on to the engine's
// own methods (the inspector, in development builds) and to the on-screen script console.
//
// Levels, in table order: debug, info, log, warn, error. A line goes to the log at the script
// level 0, 1, 1, 2, 3 (JS:DEBUG, JS:INFO, JS:INFO, JS:WARNING, JS:ERROR). A call without
// arguments does nothing at all. error also captures the script stack (without its first line)
// for the script console's record.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <string>

namespace velmo {

class ScriptEngine;

enum ConsoleLevel : int {
    kConsoleDebug = 0,
    kConsoleInfo,
    kConsoleLog,
    kConsoleWarn,
    kConsoleError,
    kConsoleLevelCount,
};

struct ConsoleLevelInfo {
    const char* name;  // the console method and the script console's "type"
    int logLevel;      // the script level of Logger::logJS
};
extern const ConsoleLevelInfo kConsoleLevels[kConsoleLevelCount];

class ScriptConsole {
public:
    // logcat on; inspector and script console as given.
    ScriptConsole(ScriptEngine& engine, bool inspector, bool scriptConsole);
    // Unprotects what hook protected.
    ~ScriptConsole();
    ScriptConsole(const ScriptConsole&) = delete;
    ScriptConsole& operator=(const ScriptConsole&) = delete;

    // Replaces each method of the global "console" that is a function with a native one of the
    // same name, keeping the original (protected). A missing method stays missing. Once.
    void hook(JSGlobalContextRef context);
    // Undoes the protections of hook; the console object keeps the native methods.
    void unhook();

    // One console call at a level (see the top of this file).
    void write(int level, JSObjectRef thisObject, size_t argc, const JSValueRef argv[]);
    // An error record for the script console: {"type":"error","args":[text],"stack":...}.
    // Only when the script console is on.
    void reportError(const std::string& text);

    bool logcat = true;       // console lines go to the log
    bool inspector = false;   // calls also go to the saved methods
    bool scriptConsole = false;  // records go to the on-screen script console

private:
    // Hands a record to the owner's script console; a record JSON cannot hold (a cycle) logs
    // "JS Error: %s" with the exception instead.
    void sendRecord(JSObjectRef record);

    ScriptEngine& engine;
    JSGlobalContextRef context = nullptr;
    JSObjectRef consoleObject = nullptr;
    JSObjectRef saved[kConsoleLevelCount] = {};
    bool hooked = false;
};

}  // namespace velmo
