/*
 * Swaps the script console's level functions for native ones that send each call to up to three
 * places. These are the runtime log, the original function when the inspector is on, and a JSON
 * record for the engine's owner. hook saves and protects the console object and the originals, and
 * unhook releases them. The destructor calls unhook, so the script context must outlive this
 * object.
 */
#include "runtime/engine/ScriptConsole.h"

#include <string>
#include <utility>

#include "runtime/core/Logger.h"
#include "runtime/core/StringPrintfBuffer.h"
#include "runtime/engine/ScriptEngine.h"
#include "runtime/engine/ScriptEngineOwner.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptException.h"
#include "runtime/script/ScriptObject.h"
#include "runtime/script/ValueWords.h"

namespace velmo {

// Each level pairs its console method name with a log level; info and log share level 1.
const ConsoleLevelInfo kConsoleLevels[kConsoleLevelCount] = {
    {"debug", 0},
    {"info", 1},
    {"log", 1},
    {"warn", 2},
    {"error", 3},
};

namespace {

// One function per level, chosen by the template argument, so the callback needs no data attached.
// It finds this console through the calling context's engine.
template <int Level>
JSValueRef consoleFunction(JSContextRef ctx, JSObjectRef, JSObjectRef thisObject, size_t argc,
                           const JSValueRef argv[], JSValueRef*) {
    ScriptEngine* engine = ScriptEngine::fromContext(ctx);
    if (engine && engine->console())
        engine->console()->write(Level, thisObject, argc, argv);
    return jsValueMakeUndefined(ctx);
}

// The order must match kConsoleLevels, because hook pairs a name and a callback by the same index.
constexpr JSObjectCallAsFunctionCallback kConsoleFunctions[kConsoleLevelCount] = {
    &consoleFunction<kConsoleDebug>, &consoleFunction<kConsoleInfo>, &consoleFunction<kConsoleLog>,
    &consoleFunction<kConsoleWarn>, &consoleFunction<kConsoleError>,
};

// The current script stack without its first line (the console call itself).
std::string currentStack(JSContextRef ctx) {
    InlineStringPrintfBuffer<512> buffer;
    appendCurrentStack(ctx, buffer, 1);
    return std::string(buffer.c_str(), buffer.length());
}

}  // namespace

ScriptConsole::ScriptConsole(ScriptEngine& engine, bool inspector, bool scriptConsole)
    : inspector(inspector), scriptConsole(scriptConsole), engine(engine) {}

ScriptConsole::~ScriptConsole() {
    unhook();
}

void ScriptConsole::hook(JSGlobalContextRef ctx) {
    if (hooked)
        return;
    ScriptObject global{ctx, JSContextGetGlobalObject(ctx)};
    ScriptObject console = global.getProperty("console");
    // Without a console object nothing is marked hooked, so a later hook call tries again.
    if (!console.isObject())
        return;
    hooked = true;
    context = ctx;
    consoleObject = console.object();
    // Protected because these references are kept outside the script heap; without it the
    // collector could free the console object and the saved originals.
    JSValueProtect(ctx, consoleObject);
    for (int level = 0; level < kConsoleLevelCount; ++level) {
        const char* name = kConsoleLevels[level].name;
        ScriptObject original = console.getProperty(name);
        // A level whose property is not a function keeps a null saved entry and is not replaced.
        if (!original.isFunction())
            continue;
        JsString jsName{std::string_view(name)};
        JSObjectRef replacement =
            JSObjectMakeFunctionWithCallback(ctx, jsName.get(), kConsoleFunctions[level]);
        JSValueProtect(ctx, original.value);
        saved[level] = original.object();
        console.setProperty(jsName.get(), replacement);
    }
}

void ScriptConsole::unhook() {
    if (!hooked)
        return;
    for (JSObjectRef& function : saved) {
        // Unprotects through the stored context, which must still be alive here.
        if (function)
            JSValueUnprotect(context, function);
        function = nullptr;
    }
    JSValueUnprotect(context, consoleObject);
    consoleObject = nullptr;
    context = nullptr;
    hooked = false;
}

void ScriptConsole::write(int level, JSObjectRef thisObject, size_t argc, const JSValueRef argv[]) {
    // A call with no arguments writes nothing at all, neither log line nor record, and nothing is
    // written before hook succeeded.
    if (argc == 0 || level < 0 || level >= kConsoleLevelCount || !context)
        return;
    std::string stack;
    // The stack is captured first, for error only, so it is the same for the record whatever the
    // other outputs do.
    if (level == kConsoleError)
        stack = currentStack(context);
    if (logcat) {
        std::string line;
        for (size_t i = 0; i < argc; ++i) {
            if (i)
                line.push_back(' ');
            // Arguments are joined with single spaces: console.log("a", 1) logs "a 1".
            line += jsValueToUtf8(context, argv[i]);
        }
        Logger::logJS(kConsoleLevels[level].logLevel, line);
    }
    if (inspector && saved[level]) {
        JSValueRef ignored = nullptr;
        // Any exception thrown by the original function is caught in ignored and dropped.
        JSObjectCallAsFunction(context, saved[level], thisObject, argc, argv, &ignored);
    }
    if (scriptConsole) {
        ScriptObject record = ScriptObject::makePlain(context);
        record.setProperty("type", makeJsStringValue(context, kConsoleLevels[level].name));
        if (JSObjectRef native = engine.velmoNativeObject()) {
            ScriptObject encoded = ScriptObject{context, native}.callMethod("encodeArgs", argc, argv);
            // If encodeArgs returns no object, the record carries only type, plus the stack for
            // error.
            if (encoded.isObject())
                record.setProperty("args", encoded.value);
        }
        if (level == kConsoleError)
            record.setProperty("stack", makeJsStringValue(context, stack));
        sendRecord(record.object());
    }
}

void ScriptConsole::reportError(const std::string& text) {
    // Only the script console gets these records; nothing goes to the runtime log.
    if (!scriptConsole || !context)
        return;
    std::string stack = currentStack(context);
    ScriptObject record = ScriptObject::makePlain(context);
    record.setProperty("type", makeJsStringValue(context, "error"));
    JSValueRef line = makeJsStringValue(context, text);
    // The text becomes a one-element args array, matching the shape write produces.
    record.setProperty("args", ScriptObject::makeArray(context, 1, &line).value);
    record.setProperty("stack", makeJsStringValue(context, stack));
    sendRecord(record.object());
}

void ScriptConsole::sendRecord(JSObjectRef record) {
    JSValueRef exception = nullptr;
    std::string json = ScriptObject{context, record}.toJSON(&exception);
    // A record that fails JSON conversion is logged as an error and then dropped.
    if (exception) {
        Logger::logRepeating(LOG_ERROR, "JS Error: %s", exceptionText(context, exception).c_str());
        return;
    }
    if (ScriptEngineOwner* owner = engine.owner())
        owner->addJSConsoleLog(json);
}

}  // namespace velmo
