#include "runtime/script/ScriptTurnLimit.h"

#include <chrono>
#include <string>

#include "runtime/core/Logger.h"
#include "runtime/script/JsString.h"

// JavaScriptCore exports these without a public header (they live in its private context API);
// declared here as the library defines them.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback, void* context);
JS_EXPORT void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group);
JS_EXPORT JSStringRef JSContextCreateBacktrace(JSContextRef ctx, unsigned maxStackSize);
typedef void (*JSHeapFinalizer)(JSContextGroupRef group, void* userData);
JS_EXPORT void JSContextGroupAddHeapFinalizer(JSContextGroupRef group, JSHeapFinalizer finalizer, void* userData);
JS_EXPORT void JSContextGroupRemoveHeapFinalizer(JSContextGroupRef group, JSHeapFinalizer finalizer,
                                                 void* userData);
}

namespace velmo {

namespace {

// The deepest stack the log line shows.
constexpr unsigned kLoggedFrames = 32;

using TurnClock = std::chrono::steady_clock;

// The engine keeps a pointer to it: one value per process, which the latest setting overwrites
// (every context here shares the setting).
double gLimit = 0;

// The turn on this thread. Real time: a player's stepped clock stands still within a turn.
thread_local int tDepth = 0;
thread_local TurnClock::time_point tStart;
// The engine was asked to stop the job that runs (its limit set to nothing) and has not yet.
thread_local bool tArmed = false;
// The engine stopped script in this turn.
thread_local bool tStopped = false;

bool stopTurn(JSContextRef context, void* limit);

void setEngineLimit(JSContextGroupRef group, double seconds) {
    JSContextGroupSetExecutionTimeLimit(group, seconds, &stopTurn, &gLimit);
}

// The armed stop is put back to the configured limit.
void disarm(JSContextGroupRef group) {
    if (!tArmed)
        return;
    tArmed = false;
    setEngineLimit(group, gLimit);
}

// Called by the engine on the script's thread, inside the turn that ran too long.
bool stopTurn(JSContextRef context, void* limit) {
    std::string stack;
    if (JSStringRef trace = JSContextCreateBacktrace(context, kLoggedFrames)) {
        stack = jsStringToUtf8(trace);
        JSStringRelease(trace);
    }
    VELMO_LOGE("A script turn ran longer than %g s and was stopped\n%s", *static_cast<const double*>(limit),
               stack.c_str());
    tStopped = true;
    disarm(JSContextGetGroup(context));
    return true;
}

// Called by the engine after each collection, on the thread that finished it: on the script's
// thread inside a turn past the limit, the job that runs is stopped at once.
void checkTurn(JSContextGroupRef group, void*) {
    if (tDepth == 0 || tArmed || gLimit <= 0)
        return;
    if (std::chrono::duration<double>(TurnClock::now() - tStart).count() < gLimit)
        return;
    tArmed = true;
    setEngineLimit(group, 0);
}

}  // namespace

void setScriptTurnLimit(JSGlobalContextRef context, double seconds) {
    if (!context)
        return;
    JSContextGroupRef group = JSContextGetGroup(context);
    JSContextGroupRemoveHeapFinalizer(group, &checkTurn, nullptr);
    if (seconds <= 0) {
        JSContextGroupClearExecutionTimeLimit(group);
        return;
    }
    gLimit = seconds;
    setEngineLimit(group, seconds);
    JSContextGroupAddHeapFinalizer(group, &checkTurn, nullptr);
}

ScriptTurn::ScriptTurn(JSContextRef context) : context(context) {
    if (tDepth++ == 0)
        tStart = TurnClock::now();
}

ScriptTurn::~ScriptTurn() {
    if (tDepth > 1) {
        --tDepth;
        return;
    }
    if (context) {
        disarm(JSContextGetGroup(context));
        if (tStopped) {
            // A stop in a job after the call's own entry stays pending in the engine and would
            // end the next call at once: a call of nothing takes it.
            JSStringRef nothing = JSStringCreateWithUTF8CString("");
            JSEvaluateScript(context, nothing, nullptr, nullptr, 0, nullptr);
            JSStringRelease(nothing);
        }
    }
    tStopped = false;
    tDepth = 0;
}

}  // namespace velmo
