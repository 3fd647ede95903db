/*
 * Adapts a ScriptEngine to the native context in both directions: the context's calls (evaluation,
 * touches, ticks, velmo_native function calls) are forwarded to the engine, and the engine's
 * questions as its owner are answered from the NativeContext the system was built with. The
 * velmo_native holder that the engine's init sets is what callFunction and callFunctionWithString
 * call through, so those do nothing before init has set it. The system is made by the factory that
 * useScriptEngine installs.
 */
#include "runtime/engine/ScriptEngineSystem.h"

#include <algorithm>
#include <vector>

#include "runtime/context/NativeContext.h"
#include "runtime/engine/SystemAlerts.h"
#include "runtime/engine/Timers.h"
#include "runtime/core/Options.h"
#include "runtime/script/ScriptMemory.h"
#include "runtime/script/ScriptMethodCall.h"

namespace velmo {

// The option is read once, in MiB, and shifted to bytes: the default 16 gives 16 << 20 =
// 16,777,216, and a negative value is clamped to 0. Members are initialized in declaration order,
// so the engine, which receives this system as its owner, is built last.
ScriptEngineSystem::ScriptEngineSystem(NativeContext& context)
    : context(context),
      nativeCollectBytes(size_t(std::max(0, Options::shared().getInt("nativeMemoryCollectMiB", 16))) << 20),
      jsEngine(this) {}

// The engine's context is destroyed here explicitly, while the velmo_native holder declared before
// the engine still exists.
ScriptEngineSystem::~ScriptEngineSystem() {
    jsEngine.destroyContext();
}

void ScriptEngineSystem::init() {
    jsEngine.init();
}

void ScriptEngineSystem::destroyContext() {
    jsEngine.destroyContext();
    // No alert of a stopped game stays on screen.
    dismissAllAlerts();
}

// The view need not end in a null character, so its size is passed along with its data.
bool ScriptEngineSystem::evaluate(std::string_view code, const std::string& sourceURL, int startingLine) {
    return jsEngine.evaluate(code.data(), code.size(), sourceURL.c_str(), startingLine);
}

void ScriptEngineSystem::evaluateOnFirstUse(const char* globalName, const std::function<std::string()>& source,
                                            const std::string& sourceURL) {
    jsEngine.evaluateOnFirstUse(globalName, source, sourceURL);
}

bool ScriptEngineSystem::runScriptFile(const std::string& url) {
    return jsEngine.runScriptFile(url);
}

void ScriptEngineSystem::dispatchTouch(int type, int count, const uint64_t* ids, const float* xs,
                                       const float* ys) {
    jsEngine.dispatchTouch(type, count, ids, xs, ys);
}

void ScriptEngineSystem::tickPendingReject(bool run) {
    // Once a tick, before any script runs: natives whose script objects the engine collected
    // are let go here, on the main thread.
    drainFinalizedScriptObjects();
    jsEngine.tickPendingReject(run);
}

void ScriptEngineSystem::enableConsole(bool on) {
    jsEngine.enableConsole(on);
}

bool ScriptEngineSystem::hasScriptGlobal() const {
    return scriptGlobalRef && scriptGlobalRef->scriptObject();
}

// False when velmo_native is not held; otherwise each argument becomes a script number and the
// function's result is converted to a boolean, e.g. the arguments 1 and 2 give an array of two
// numbers.
bool ScriptEngineSystem::callFunction(const char* name, std::initializer_list<double> args) {
    if (!hasScriptGlobal())
        return false;
    std::vector<ScriptValue> values;
    values.reserve(args.size());
    for (double arg : args)
        values.push_back(ScriptValue::number(arg));
    return callScriptMethod(scriptGlobalRef.get(), kScriptBoolean, name, uint32_t(values.size()),
                            values.data())
        .toBool();
}

// Unlike callFunction, true only says velmo_native was held; the function's return value is
// ignored.
bool ScriptEngineSystem::callFunctionWithString(const char* name, const std::string& text) {
    if (!hasScriptGlobal())
        return false;
    ScriptValue value = ScriptValue::fromString(text);
    callScriptMethod(scriptGlobalRef.get(), kScriptUndefined, name, 1, &value);
    return true;
}

// Qualified so the free function of that name runs rather than this member; then a full collection
// is asked for once the native memory reported since the last one calls for it under
// nativeCollectBytes.
void ScriptEngineSystem::advanceScriptFrame() {
    velmo::advanceScriptFrame();
    collectAfterNativeGrowth(jsEngine.context(), nativeCollectBytes);
}

bool ScriptEngineSystem::isDebugMode() const {
    return context.isDebugMode();
}

RuntimeMode ScriptEngineSystem::runtimeMode() const {
    return context.getMode();
}

CoreObject* ScriptEngineSystem::textInputObject() {
    ContextTextInput* input = context.getTextInput();
    return input ? input->scriptObject() : nullptr;
}

CoreObject* ScriptEngineSystem::documentObject() {
    ContextDocument* document = context.getDocument();
    return document ? document->scriptObject() : nullptr;
}

void ScriptEngineSystem::setNativeRenderEnabled(bool enabled) {
    context.setNativeRenderEnabled(enabled);
}

ContextTimers* ScriptEngineSystem::timers() {
    return context.getTimers();
}

double ScriptEngineSystem::performanceNow() const {
    return context.getClock().now();
}

void ScriptEngineSystem::makeMainCanvas(HTMLCanvasElement* canvas) {
    context.makeMainCanvas(canvas);
}

void ScriptEngineSystem::requestReload(const std::string& url) {
    context.requestReload(url);
}

void ScriptEngineSystem::setAnimationInterval(double seconds) {
    context.setAnimationInterval(seconds);
}

// Passes this system as the target, so the shell's replies come back through invokeCallback.
void ScriptEngineSystem::sendInfoToPlugin(const std::string& json) {
    ExternalInterface::toNative(json, this);
}

void ScriptEngineSystem::sendFpsLog(const std::string& text, int type) {
    if (ContextFpsBoard* board = context.getFpsBoard())
        board->addLog(text, type);
}

void ScriptEngineSystem::noteUncaught(const std::string& summary) {
    context.noteStartFailure(summary);
}

void ScriptEngineSystem::addJSConsoleLog(const std::string& json) {
    context.addJSConsoleLog(json);
}

// The timers' factory ignores the context: Timers needs nothing from it.
void useScriptEngine(NativeContextFactories& factories) {
    factories.scriptEngine = [](NativeContext& context) {
        return std::make_unique<ScriptEngineSystem>(context);
    };
    factories.timers = [](NativeContext&) { return std::make_unique<Timers>(); };
}

}  // namespace velmo
