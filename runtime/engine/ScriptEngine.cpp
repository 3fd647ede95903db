#include "runtime/engine/ScriptEngine.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/foundation/BackgroundPreparation.h"
#include "platform/foundation/StartupMarks.h"
#include "runtime/context/NativeContextFactories.h"
#include "runtime/core/DeviceHelpers.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/engine/ScriptBindingGroups.h"
#include "runtime/engine/ScriptConsole.h"
#include "runtime/engine/ScriptEngineOwner.h"
#include "runtime/engine/VelmoNative.h"
#include "runtime/script/CoreObject.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptException.h"
#include "runtime/script/ScriptMethodCall.h"
#include "runtime/script/ScriptNameTable.h"
#include "runtime/script/ScriptObject.h"
#include "runtime/script/ScriptTurnLimit.h"
#include "runtime/script/ValueWords.h"

// JavaScriptCore exports this without a public header (it lives in its private context API);
// declared here as the library defines it.
extern "C" JS_EXPORT void JSGlobalContextSetUnhandledRejectionCallback(JSGlobalContextRef ctx, JSObjectRef function,
                                                                      JSValueRef* exception);

namespace velmo {

namespace {

// The side table from global context to engine. Usually one entry; main thread only.
std::vector<ScriptEngine*>& engines() {
    static auto* list = new std::vector<ScriptEngine*>;
    return *list;
}

// JavaScriptCore's first context on a thread gives that thread its own run loop. Unless WebKit's
// shared library code has been told which thread is the process's main one first, it takes the
// main thread for another and gives its run loop a private GLib context nobody runs: a WebKitGTK
// page opened later (the web view's module) then never hears from its web process. Telling it
// costs nothing otherwise (the loop's timers stay unrun until a page pumps GLib's context). Only
// the library's exported C++ entry does this; where it is missing, the web view's loader finds
// the main thread unclaimed and keeps the stand-in (WebPages.cpp).
void claimMainThreadForWebPages() {
    static std::once_flag once;
    if (syscall(SYS_gettid) != getpid())
        return;
    std::call_once(once, [] {
        if (auto* initializeMainThread = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "_ZN3WTF20initializeMainThreadEv")))
            initializeMainThread();
    });
}

// The engine's own promises (an async function's, or one a script makes with the engine's Promise
// class) never pass through the window's Promise, so their rejections would be reported nowhere:
// a game whose async start throws would look like a hung splash. The engine calls this once its
// jobs have run, for each such rejection still without a handler; the scripts keep it with their
// own pending rejections ("trackEngineRejection"), so it is reported at the next tick unless a
// handler comes first.
JSValueRef onEngineRejection(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc, const JSValueRef arguments[],
                             JSValueRef*) {
    ScriptEngine* engine = ScriptEngine::fromContext(ctx);
    CoreObject* native = engine && engine->owner() ? engine->owner()->scriptGlobal() : nullptr;
    if (!native || argc < 2)
        return JSValueMakeUndefined(ctx);
    ScriptValue args[2] = {ScriptValue::raw(arguments[0]), ScriptValue::raw(arguments[1])};
    callScriptMethod(native, kScriptUndefined, "trackEngineRejection", 2, args);
    return JSValueMakeUndefined(ctx);
}

// The worker of prepareInBackground; joined by the first init, or at exit when there is none.
platform::BackgroundPreparation& processPreparation() {
    static platform::BackgroundPreparation preparation;
    return preparation;
}

// Protects a value for the length of a scope: the error path runs script code (onError, getters
// in the exception text) that may collect.
class ProtectedValue {
public:
    ProtectedValue(JSContextRef ctx, JSValueRef value) : ctx(ctx), value(value) {
        if (value)
            JSValueProtect(ctx, value);
    }
    ~ProtectedValue() {
        if (value)
            JSValueUnprotect(ctx, value);
    }
    ProtectedValue(const ProtectedValue&) = delete;
    ProtectedValue& operator=(const ProtectedValue&) = delete;

private:
    JSContextRef ctx;
    JSValueRef value;
};

// The source names of the built-in scripts begin so.
constexpr std::string_view kBuiltInScriptPrefix = "velmo://native/";

// "line N", with the column of a syntax error.
std::string lineText(const ScriptErrorPlace& place) {
    std::string text = "line " + std::to_string(place.line);
    if (place.syntaxError && place.column > 0)
        text += ", column " + std::to_string(place.column);
    return text;
}

// Where an error came from, for a one-line report: " (url, line N)"; empty when the error has no
// place.
std::string placeText(const ScriptErrorPlace& place) {
    return place.url.empty() || place.line <= 0 ? std::string() : " (" + place.url + ", " + lineText(place) + ")";
}

// Where an error of the script `url` came from: " at line N" in the script itself, " at <url>,
// line N" in another one, empty without a place.
std::string placeWithin(const ScriptErrorPlace& place, const std::string& url) {
    if (place.url.empty() || place.line <= 0)
        return std::string();
    return place.url == url ? " at " + lineText(place) : " at " + place.url + ", " + lineText(place);
}

std::string formatText(const char* format, const char* argument) {
    int n = std::snprintf(nullptr, 0, format, argument);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::snprintf(text.data(), text.size() + 1, format, argument);
    return text;
}

// The batch writer only records a page's WebGL and 2D calls; what a turn recorded is sent as the
// turn ends, so it reaches the contexts before the runtime clears, draws or presents anything,
// in the order direct calls would have. A page that draws while its script loads (or in a timer
// or an event) and then idles is shown as drawn, not cut by the next frame's held-back clear.
void flushBatchAtTurnEnd(JSContextRef context) {
    ScriptEngine* engine = ScriptEngine::fromContext(context);
    CoreObject* native = engine && engine->owner() ? engine->owner()->scriptGlobal() : nullptr;
    if (native)
        callScriptMethod(native, kScriptUndefined, "flushGLBatch", 0, nullptr);
}

}  // namespace

ScriptEngine::ScriptEngine(ScriptEngineOwner* owner) : engineOwner(owner) {}

ScriptEngine::~ScriptEngine() {
    destroyContext();
}

ScriptEngine* ScriptEngine::fromContext(JSContextRef context) {
    if (!context)
        return nullptr;
    // Callbacks usually receive the global context itself.
    for (ScriptEngine* engine : engines()) {
        if (engine->globalContext == context)
            return engine;
    }
    JSGlobalContextRef global = JSContextGetGlobalContext(context);
    for (ScriptEngine* engine : engines()) {
        if (engine->globalContext == global)
            return engine;
    }
    return nullptr;
}

void ScriptEngine::prepareInBackground() {
    // What the engine's start looks up by name, done while the loader's lock is free (the GL
    // driver's worker starts after this).
    claimMainThreadForWebPages();
    prepareScriptTurns();
    // Making a string is the lightest call of the public interface that runs the set-up.
    processPreparation().start({}, [] { JSStringRelease(JSStringCreateWithUTF8CString("")); });
}

void ScriptEngine::init() {
    if (globalContext)
        return;
    claimMainThreadForWebPages();
    processPreparation().await();
    // 1. The global context, with the engine's default global object (see the header).
    globalContext = JSGlobalContextCreate(nullptr);
    // A turn that never ends would hold the main thread for ever; "scriptTurnLimitMs" (0: none).
    setScriptTurnLimit(globalContext,
                       Options::shared().getInt("scriptTurnLimitMs", int(kDefaultScriptTurnLimitSeconds * 1000)) / 1000.0);
    // A turn that allocates without end would have the system kill the game first;
    // "scriptTurnMemoryMiB" is how much a turn may grow the process by (0: no ceiling).
    setScriptTurnMemoryCeiling(globalContext,
                               size_t(std::max(0, Options::shared().getInt("scriptTurnMemoryMiB",
                                                                           int(kDefaultScriptTurnMemoryMiB))))
                                   << 20);
    engines().push_back(this);
    setScriptContextHost(globalContext, this);
    JSGlobalContextSetUnhandledRejectionCallback(
        globalContext, JSObjectMakeFunctionWithCallback(globalContext, nullptr, &onEngineRejection), nullptr);

    // 2.-4. The console.
    consoleRecord = std::make_unique<ScriptConsole>(*this, isDevelopmentBuild(),
                                                    Options::shared().getBool("jsConsole", false));
    consoleRecord->hook(globalContext);
    if (Options::shared().getBool("jsConsole.noLogcat", false))
        consoleRecord->logcat = false;

    // 5.-6. The bridge. Typed arrays are part of every engine this runtime runs on, so there is
    // no fallback to set up.
    initValueWords(globalContext);
    ScriptNameTable::create();
    releaseAllHandedOutObjects();
    resetScriptFrameCounter();

    JSObjectRef global = JSContextGetGlobalObject(globalContext);
    ScriptObject globalObject{globalContext, global};
    RuntimeMode mode = engineOwner ? engineOwner->runtimeMode() : RuntimeMode::Page;

    // 7. The display-list renderer's switch.
    bool nativeRender = VelmoNative::isNativeRenderEnabled();
    if (engineOwner)
        engineOwner->setNativeRenderEnabled(nativeRender);
    globalObject.setProperty("nativeRender", jsValueMakeBool(globalContext, nativeRender));

    // 8. velmo_native and its flags.
    JSObjectRef native = installVelmoNative(globalContext, global);
    ScriptObject nativeObject = globalObject.getProperty("velmo_native");
    if (!nativeObject.isObject() || nativeObject.object() != native) {
        Logger::log(LOG_ERROR, "ScriptEngine::init: velmo_native could not be installed");
        return;
    }
    nativeObject.setProperty("global", global);
    nativeObject.setProperty("nativeConsole", jsValueMakeBool(globalContext, true));
    nativeObject.setProperty("jsengine", makeJsStringValue(globalContext, "jsc"));
    nativeObject.setProperty("jsinspector", jsValueMakeBool(globalContext, consoleRecord->inspector));
    if (engineOwner && engineOwner->isDebugMode())
        nativeObject.setProperty("internal", jsValueMakeBool(globalContext, true));

    // 9. The owner keeps the object's native; every runtime event is a call on it.
    CoreObject* holder = toCoreObject(globalContext, native);
    if (engineOwner)
        engineOwner->setScriptGlobal(holder);
    if (holder)
        holder->release();

    // 10.
    nativeObject.setProperty("nativeGLBatch",
                             jsValueMakeBool(globalContext, VelmoNative::isNativeGLBatchEnabled()));
    if (VelmoNative::isNativeGLBatchEnabled())
        setScriptTurnEndHook(&flushBatchAtTurnEnd);
    nativeObject.setProperty("mode", jsValueMakeNumber(globalContext, int(mode)));

    // 11. The other systems' classes.
    installBindingGroups(globalContext, native, mode, NativeContextFactories::shared().bindingGroups);

    // 12. The context's text input and document.
    if (engineOwner) {
        if (JSObjectRef input = getScriptObject(globalContext, engineOwner->textInputObject()))
            nativeObject.setProperty("textInput", input);
        if (hasBrowserEnvironment(mode)) {
            if (JSObjectRef document = getScriptObject(globalContext, engineOwner->documentObject()))
                nativeObject.setProperty("DomParser", document);
        }
    }
    platform::markStartup(platform::StartupMark::EngineReady);
}

void ScriptEngine::destroyContext() {
    if (!globalContext)
        return;
    if (engines().size() == 1)
        setScriptTurnEndHook(nullptr);
    releaseScriptObjectsForTeardown();
    firstUseScripts.clear();
    if (consoleRecord)
        consoleRecord->unhook();
    consoleRecord.reset();
    setScriptContextHost(globalContext, nullptr);
    auto& list = engines();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    JSGlobalContextRelease(globalContext);
    globalContext = nullptr;
    drainFinalizedScriptObjects();
}

JSObjectRef ScriptEngine::velmoNativeObject() const {
    CoreObject* native = engineOwner ? engineOwner->scriptGlobal() : nullptr;
    return native && globalContext ? native->scriptObject() : nullptr;
}

void ScriptEngine::dispatchTouch(int type, int count, const uint64_t* ids, const float* xs,
                                 const float* ys) {
    CoreObject* native = engineOwner ? engineOwner->scriptGlobal() : nullptr;
    if (!globalContext || !native || count < 0)
        return;
    std::vector<JSValueRef> words(size_t(count) * 3);
    for (int i = 0; i < count; ++i) {
        words[size_t(i)] = jsValueMakeNumber(globalContext, double(ids[i]));
        words[size_t(count + i)] = jsValueMakeNumber(globalContext, xs[i]);
        words[size_t(2 * count + i)] = jsValueMakeNumber(globalContext, ys[i]);
    }
    // Numbers are no cells, so the words need no protection while the arrays are made; the
    // arrays themselves sit in these locals, on the stack the engine scans.
    JSValueRef idArray = ScriptObject::makeArray(globalContext, size_t(count), words.data()).value;
    JSValueRef xArray = ScriptObject::makeArray(globalContext, size_t(count), words.data() + count).value;
    JSValueRef yArray =
        ScriptObject::makeArray(globalContext, size_t(count), words.data() + 2 * count).value;
    ScriptValue args[4] = {ScriptValue::number(type), ScriptValue::raw(idArray),
                           ScriptValue::raw(xArray), ScriptValue::raw(yArray)};
    callScriptMethod(native, kScriptUndefined, "onTouch", 4, args);
}

// The accessor that stands for a global until its script is evaluated: reading or writing it
// deletes it, evaluates the script (which makes the real global) and reads or writes that.
constexpr const char kFirstUseAccessor[] = R"JS((function (global, name, index, evaluate) {
    'use strict';
    function load() {
        delete global[name];
        evaluate(index);
    }
    Object.defineProperty(global, name, {
        configurable: true,
        enumerable: true,
        get: function () { load(); return global[name]; },
        set: function (value) { load(); global[name] = value; }
    });
}))JS";

bool ScriptEngine::evaluateOnFirstUse(const char* name, std::function<std::string()> source,
                                      const std::string& sourceURL) {
    if (!globalContext || !name || !source)
        return false;
    JSValueRef install = nullptr;
    if (!evaluateScript(kFirstUseAccessor, sizeof kFirstUseAccessor - 1, "velmo://native/firstUse.js", 0, &install) ||
        !install || !JSValueIsObject(globalContext, install))
        return false;
    size_t index = firstUseScripts.size();
    firstUseScripts.push_back({std::move(source), sourceURL});
    JsString functionName(std::string_view("evaluate"));
    JSValueRef arguments[] = {
        JSContextGetGlobalObject(globalContext),
        makeJsStringValue(globalContext, name, strlen(name)),
        JSValueMakeNumber(globalContext, double(index)),
        JSObjectMakeFunctionWithCallback(globalContext, functionName.get(), &ScriptEngine::evaluateFirstUse),
    };
    JSValueRef exception = nullptr;
    runScriptTurn(globalContext, [&] {
        JSObjectCallAsFunction(globalContext, JSValueToObject(globalContext, install, nullptr), nullptr, 4,
                               arguments, &exception);
    });
    if (exception) {
        onUncaughtException(exception);
        return false;
    }
    return true;
}

JSValueRef ScriptEngine::evaluateFirstUse(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argumentCount,
                                          const JSValueRef arguments[], JSValueRef*) {
    ScriptEngine* engine = fromContext(ctx);
    double index = argumentCount > 0 ? JSValueToNumber(ctx, arguments[0], nullptr) : -1;
    if (engine && index >= 0 && index < double(engine->firstUseScripts.size())) {
        FirstUseScript& script = engine->firstUseScripts[size_t(index)];
        if (script.source) {
            std::function<std::string()> source = std::move(script.source);
            script.source = nullptr;
            std::string url = script.sourceURL;
            engine->evaluate(source(), url.c_str());
        }
    }
    return JSValueMakeUndefined(ctx);
}

ScriptValue ScriptEngine::evaluateWithResult(const char* code, size_t length, const char* sourceURL) {
    JSValueRef result = nullptr;
    if (!evaluateScript(code, length, sourceURL, 0, &result))
        return ScriptValue::undefined();
    return ScriptValue::raw(result);
}

bool ScriptEngine::evaluate(const char* code, size_t length, const char* sourceURL, int startingLine) {
    return evaluateScript(code, length, sourceURL, startingLine, nullptr);
}

bool ScriptEngine::evaluateScript(const char* code, size_t length, const char* sourceURL,
                                  int startingLine, JSValueRef* result) {
    if (!globalContext)
        return false;
    JsString source(makeJsString(code ? code : "", code ? length : 0));
    JsString url(std::string_view(sourceURL ? sourceURL : ""));
    JSValueRef exception = nullptr;
    JSValueRef value = nullptr;
    runScriptTurn(globalContext, [&] {
        value = JSEvaluateScript(globalContext, source.get(), nullptr, url.get(), startingLine, &exception);
    });
    if (!exception) {
        if (result)
            *result = value;
        return true;
    }
    std::string name = sourceURL ? sourceURL : "";
    ProtectedValue keep(globalContext, exception);
    ScriptErrorPlace place = exceptionPlace(globalContext, exception);
    // The engine gives a syntax error no column: it is found here and set on the error, so the
    // log, the shell and the scripts' onError all name it.
    if (place.syntaxError && place.column == 0 && code && place.url == name) {
        place.column =
            syntaxErrorColumn(globalContext, std::string_view(code, length), startingLine, place.line, place.message);
        if (place.column > 0) {
            JsString name(std::string_view("column"));
            JSObjectSetProperty(globalContext, const_cast<JSObjectRef>(exception), name.get(),
                                JSValueMakeNumber(globalContext, place.column), kJSPropertyAttributeNone, nullptr);
        }
    }
    std::string line = formatText("load %s error", name.c_str());
    Logger::logRepeating(LOG_ERROR, "%s", line.c_str());
    if (engineOwner)
        engineOwner->sendFpsLog(line, 2);
    report(exception, "the script " + name + (place.syntaxError ? " does not parse" : " threw") +
                          placeWithin(place, name) + ": " + place.message);
    return false;
}

bool ScriptEngine::runScriptFile(const std::string& url) {
    ScriptFile file = readScriptFile(url);
    if (!file.exists) {
        Logger::log(LOG_ERROR, "%s does not exist.", file.path.c_str());
        return false;
    }
    if (file.text.empty()) {
        Logger::log(LOG_ERROR, "%s is empty.", file.path.c_str());
        return false;
    }
    return evaluate(file.text, url.c_str(), 0);
}

void ScriptEngine::onUncaughtException(JSContextRef, JSValueRef exception) {
    onUncaughtException(exception);
}

void ScriptEngine::onUncaughtException(JSValueRef exception) {
    if (reportingError || !globalContext || !exception)
        return;
    ProtectedValue keep(globalContext, exception);
    ScriptErrorPlace place = exceptionPlace(globalContext, exception);
    report(exception, "Uncaught " + place.message + placeText(place));
}

void ScriptEngine::report(JSValueRef exception, const std::string& summary) {
    if (reportingError || !globalContext || !exception)
        return;
    reportingError = true;
    ProtectedValue keep(globalContext, exception);
    reportToScriptConsole("Uncaught", exception);
    if (CoreObject* native = engineOwner ? engineOwner->scriptGlobal() : nullptr) {
        ScriptValue argument = ScriptValue::raw(exception);
        callScriptMethod(native, kScriptUndefined, "onError", 1, &argument);
    }
    std::string text = exceptionText(globalContext, exception);
    if (engineOwner)
        engineOwner->sendFpsLog(jsValueToUtf8(globalContext, exception), 2);
    Logger::logRepeating(LOG_ERROR, "JS Error: %s", text.c_str());
    ExternalInterface::notifyJSError(text);
    if (engineOwner)
        engineOwner->noteUncaught(summary);
    reportingError = false;
}

void ScriptEngine::reportToScriptConsole(const char* prefix, JSValueRef exception) {
    if (!consoleRecord || !consoleRecord->scriptConsole)
        return;
    consoleRecord->reportError(std::string(prefix) + " " + jsValueToUtf8(globalContext, exception));
}

void ScriptEngine::onUnhandledRejection(JSValueRef, JSValueRef value) {
    if (!globalContext)
        return;
    ProtectedValue keep(globalContext, value);
    reportToScriptConsole("Uncaught (in promise)", value);
    if (engineOwner)
        engineOwner->sendFpsLog("Uncaught (in promise): " + jsValueToUtf8(globalContext, value), 2);
    Logger::logRepeating(LOG_ERROR, "Uncaught (in promise): %s", exceptionText(globalContext, value).c_str());
    if (engineOwner) {
        // A reason that is no error object is wrapped in one by the built-in script: its place
        // is the built-in script's, not the game's.
        ScriptErrorPlace place = exceptionPlace(globalContext, value);
        if (place.url.rfind(kBuiltInScriptPrefix, 0) == 0) {
            place.url.clear();
            place.line = 0;
        }
        engineOwner->noteUncaught("Uncaught (in promise) " + place.message + placeText(place));
    }
}

void ScriptEngine::enableConsole(bool on) {
    if (!consoleRecord)
        return;
    consoleRecord->scriptConsole = on;
    ExternalInterface::callNative("@enableConsole", on ? "true" : "false");
}

void ScriptEngine::garbageCollect() {
    if (globalContext)
        JSGarbageCollect(globalContext);
}

void ScriptEngine::printStack() {
    if (!globalContext)
        return;
    JsString source{std::string_view("throw new Error()")};
    JSValueRef exception = nullptr;
    JSEvaluateScript(globalContext, source.get(), nullptr, nullptr, 0, &exception);
    if (exception)
        Logger::log(LOG_ERROR, "JS: PrintStack: %s", exceptionText(globalContext, exception).c_str());
}

void ScriptEngine::tickPendingReject(bool run) {
    CoreObject* native = engineOwner ? engineOwner->scriptGlobal() : nullptr;
    if (run && native && globalContext)
        callScriptMethod(native, kScriptUndefined, "tickPendingReject", 0, nullptr);
}

}  // namespace velmo
