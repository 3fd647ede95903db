#pragma once
// A small owner for a script engine, standing where the native context will: it keeps the
// velmo_native holder, the timers and a script clock on a stepped clock, records everything the
// engine sends out (its messages to the shell, FPS-board lines, script console records, reload and frame
// rate requests), and runs the frame tick's script steps. The C++ tests and the JavaScript test
// runner share it.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ShellMessageRecorder.h"
#include "platform/foundation/Clock.h"
#include "runtime/core/Performance.h"
#include "runtime/engine/ScriptEngine.h"
#include "runtime/engine/ScriptEngineOwner.h"
#include "runtime/engine/Timers.h"
#include "runtime/script/CoreObject.h"

namespace velmo::test {

class EngineTestHost final : public ScriptEngineOwner {
public:
    // Installs a stepped clock for the process (restored by the destructor), makes the timers
    // and the engine; init() builds the script world.
    explicit EngineTestHost(int mode = 0, bool debug = false);
    ~EngineTestHost() override;

    // The engine's init, then the script clock starts (as the context does).
    void init();
    // Tears the script side down as the context's stop does: the engine's context, then the
    // timers. Idempotent.
    void stop();

    // One frame of the tick's script steps: the clock moves by exactly `seconds`, finalized
    // script objects are collected, pending rejections are reported, "onTick" runs with the
    // script clock, and the timers advance by `seconds`. Answers "onTick"'s boolean.
    bool tick(double seconds);

    // Evaluates a script; true when it ran without an exception.
    bool eval(const std::string& code, const char* url = "velmo://test/inline.js");

    // -- ScriptEngineOwner
    RuntimeMode runtimeMode() const override { return runtimeModeFromOption(mode); }
    bool isDebugMode() const override { return debug; }
    CoreObject* textInputObject() override { return textInput.get(); }
    CoreObject* documentObject() override { return document.get(); }
    void setScriptGlobal(CoreObject* native) override { global = native; }
    CoreObject* scriptGlobal() const override { return global.get(); }
    void setNativeRenderEnabled(bool enabled) override { nativeRender = enabled; }
    ScriptEngine* scriptEngine() override { return engine.get(); }
    ContextTimers* timers() override { return timerList.get(); }
    double performanceNow() const override { return clock.now(); }
    void requestReload(const std::string& url) override { reloads.push_back(url); }
    void setAnimationInterval(double seconds) override { intervals.push_back(seconds); }
    void sendInfoToPlugin(const std::string& json) override { plugin.push_back(json); }
    void sendFpsLog(const std::string& text, int type) override { fpsLog.emplace_back(text, type); }
    void addJSConsoleLog(const std::string& json) override { consoleRecords.push_back(json); }
    void noteUncaught(const std::string& summary) override { uncaught.push_back(summary); }

    // Shell messages of one name.
    size_t shellCount(const std::string& name) const;

    int mode;
    bool debug;
    platform::SteppedClock steppedClock;
    Performance clock;
    ScriptRef<CoreObject> global;
    ObjectRef<CoreObject> textInput;  // tests may set stand-ins before init
    ObjectRef<CoreObject> document;
    bool nativeRender = false;
    std::unique_ptr<Timers> timerList;
    std::unique_ptr<ScriptEngine> engine;

    std::vector<std::string> reloads;
    std::vector<double> intervals;
    // The engine's messages to the shell, as the shell's handlers receive them.
    ShellMessageRecorder shellRecorder;
    std::vector<ShellMessageRecorder::Message>& shell = shellRecorder.messages;
    std::vector<std::string> plugin;
    std::vector<std::pair<std::string, int>> fpsLog;
    std::vector<std::string> consoleRecords;
    std::vector<std::string> uncaught;  // the engine's one-line reports
};

}  // namespace velmo::test
