#pragma once
// The script engine as a system of the native context: what the context's interface
// (ContextScriptEngine) asks of it, answered by a ScriptEngine, and what the engine asks of its
// owner (ScriptEngineOwner), answered by the context.
//
// The velmo_native holder lives here rather than in the context itself: the context reaches the
// scripts only through this system ("onTick", "onPause", "invokeCallback" are calls of
// velmo_native functions), so the holder stays beside the engine that made it. It outlives the
// engine's context until the system is deleted, as the context's holder did; calls through it
// after destroyContext do nothing.
//
// It is also the ExternalInterface's target for the messages of this context: sendInfoToPlugin
// hands script messages to ExternalInterface::toNative with it, and the channel delivers shell
// messages through invokeCallback. The engine's own messages to the shell ("@onJSError",
// "@enableConsole") take the same channel.
//
// useScriptEngine installs the factories of the script engine and the timers; the host calls it
// in its one start-up place. Main thread only.

#include <string>
#include <string_view>

#include "runtime/context/NativeContextFactories.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/engine/ScriptEngine.h"
#include "runtime/engine/ScriptEngineOwner.h"
#include "runtime/script/CoreObject.h"

namespace velmo {

class ScriptEngineSystem final : public ContextScriptEngine,
                                 public ScriptMessageTarget,
                                 private ScriptEngineOwner {
public:
    explicit ScriptEngineSystem(NativeContext& context);
    ~ScriptEngineSystem() override;

    // -- ContextScriptEngine
    void init() override;
    void destroyContext() override;
    bool evaluate(std::string_view code, const std::string& sourceURL, int startingLine) override;
    void evaluateOnFirstUse(const char* globalName, const std::function<std::string()>& source,
                            const std::string& sourceURL) override;
    bool runScriptFile(const std::string& url) override;
    void dispatchTouch(int type, int count, const uint64_t* ids, const float* xs,
                       const float* ys) override;
    // Also completes the detach of script objects the engine finalized since the last tick.
    void tickPendingReject(bool run) override;
    void enableConsole(bool on) override;
    bool hasScriptGlobal() const override;
    bool callFunction(const char* name, std::initializer_list<double> args) override;
    bool callFunctionWithString(const char* name, const std::string& text) override;
    bool invokeCallback(const std::string& json) override { return callFunctionWithString("invokeCallback", json); }
    void advanceScriptFrame() override;

    // -- ScriptMessageTarget
    bool isDebugMode() const override;

    ScriptEngine& engine() { return jsEngine; }

private:
    // -- ScriptEngineOwner
    RuntimeMode runtimeMode() const override;
    CoreObject* textInputObject() override;
    CoreObject* documentObject() override;
    void setScriptGlobal(CoreObject* velmoNative) override { scriptGlobalRef = velmoNative; }
    CoreObject* scriptGlobal() const override { return scriptGlobalRef.get(); }
    void setNativeRenderEnabled(bool enabled) override;
    ScriptEngine* scriptEngine() override { return &jsEngine; }
    ContextTimers* timers() override;
    double performanceNow() const override;
    void makeMainCanvas(HTMLCanvasElement* canvas) override;
    void requestReload(const std::string& url) override;
    void setAnimationInterval(double seconds) override;
    void sendInfoToPlugin(const std::string& json) override;
    void sendFpsLog(const std::string& text, int type) override;
    void addJSConsoleLog(const std::string& json) override;
    void noteUncaught(const std::string& summary) override;

    NativeContext& context;
    ScriptRef<CoreObject> scriptGlobalRef;
    // "nativeMemoryCollectMiB": the native memory reported since the last full collection that
    // asks for the next one (0: none asked for).
    size_t nativeCollectBytes;
    ScriptEngine jsEngine;  // last: its context goes before the holder above
};

// Makes the context's script engine a ScriptEngineSystem and its timers the scripts' Timers.
void useScriptEngine(NativeContextFactories& factories);

}  // namespace velmo
