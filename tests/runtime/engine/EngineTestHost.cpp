/*
 * Implements the test owner of a script engine. The constructor installs the stepped clock, joins
 * the DOM binding groups, then makes the timers and an engine that has this object as its owner;
 * init builds the script world and starts the script clock. tick runs one frame in the same order
 * as the context. The destructor stops the engine, flushes repeated log counts, drops the script
 * global and uninstalls the clock.
 */
#include "EngineTestHost.h"

#include <cmath>

#include "runtime/context/NativeContextFactories.h"
#include "runtime/core/Logger.h"
#include "runtime/dom/DomBindings.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptMethodCall.h"

namespace velmo::test {

EngineTestHost::EngineTestHost(int mode, bool debug) : mode(mode), debug(debug) {
    platform::Clock::setCurrent(&steppedClock);
    // The DOM classes join the engine as the hosts' start-up joins them.
    useDom(NativeContextFactories::shared().bindingGroups);
    timerList = std::make_unique<Timers>();
    engine = std::make_unique<ScriptEngine>(this);
}

EngineTestHost::~EngineTestHost() {
    stop();
    Logger::flushRepeats();  // as the context's stop does: the counts of this run end with it
    global = nullptr;
    platform::Clock::setCurrent(nullptr);
}

void EngineTestHost::init() {
    engine->init();
    clock.start();
}

void EngineTestHost::stop() {
    if (engine)
        engine->destroyContext();
    if (timerList)
        timerList->clear();
}

bool EngineTestHost::tick(double seconds) {
    // Seconds become whole microseconds, so 1/60 s advances the clock by 16667.
    steppedClock.advanceMicros(std::llround(seconds * 1e6));
    drainFinalizedScriptObjects();
    engine->tickPendingReject(true);
    bool ranFrame = true;
    // With no script global set, onTick is skipped and the frame answers true.
    if (CoreObject* native = global.get()) {
        ScriptValue now = ScriptValue::number(clock.now());
        ranFrame = callScriptMethod(native, kScriptBoolean, "onTick", 1, &now).toBool();
    }
    // The timers advance only after onTick has run.
    timerList->update(float(seconds));
    return ranFrame;
}

bool EngineTestHost::eval(const std::string& code, const char* url) {
    return engine->evaluate(code, url);
}

size_t EngineTestHost::shellCount(const std::string& name) const {
    return shellRecorder.count(name);
}

}  // namespace velmo::test
