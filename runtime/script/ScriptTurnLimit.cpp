#include "runtime/script/ScriptTurnLimit.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/foundation/DeviceInfo.h"
#include "runtime/core/Logger.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptMemory.h"

// JavaScriptCore exports these without a public header (they live in its private context API);
// declared here as the library defines them.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback, void* context);
JS_EXPORT void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group);
JS_EXPORT JSStringRef JSContextCreateBacktrace(JSContextRef ctx, unsigned maxStackSize);
// Public in the library's GLib interface (gboolean is an int); declared here so that GLib's
// headers stay out of the runtime's sources.
int jsc_options_set_boolean(const char* option, int value);
}

namespace velmo {

namespace {

// The engine takes a stop where its code looks for one. By default it looks when it signals the
// thread, which finds a long loop but seldom a run of short promise jobs, between which the thread
// is in the engine's own native code: such a run went on for seconds after its stop was due. With
// the checks compiled into every loop and call the stop lands at once (no cost measurable in a
// tight loop). The option must be set before the engine first starts in the process (setting it
// later crashes on the engine's sealed settings), so it is set as the library loads, before main
// and before any thread.
[[maybe_unused]] const bool gStopsArePolled = jsc_options_set_boolean("usePollingTraps", 1) != 0;

// The deepest stack the log line shows.
constexpr unsigned kLoggedFrames = 32;

// One value each per process, which the latest setting overwrites (every context here shares the
// settings).
double gLimit = 0;
size_t gCeiling = 0;

// The outermost turn on this thread: its polls so far (each one poll period of processor time;
// calls outside any turn count on since the last turn began), and the resident memory it is
// measured from. A turn takes that reading as it begins (while a ceiling is set): its first
// native calls (a typed array of a gigabyte, filled) run before any poll, and measured from the
// first poll they would pass unseen. A call outside any turn is measured from its first poll.
thread_local int tDepth = 0;
thread_local void (*tTurnEnd)(JSContextRef context) = nullptr;
thread_local int tPolls = 0;
thread_local size_t tTurnResident = 0;
thread_local bool tHasBaseline = false;

size_t residentNow() {
    return size_t(platform::DeviceInfo::residentMemoryBytes());
}

// An outermost turn begins: polls from 0, memory from here.
void beginOutermostTurn() {
    tPolls = 0;
    tHasBaseline = gCeiling > 0;
    if (tHasBaseline)
        tTurnResident = residentNow();
}
// A call was stopped since the outermost turn on this thread last ended.
thread_local bool tStopped = false;

bool stopTurn(JSContextRef context, void*);

// The processor time between polls while a ceiling is set.
double pollSeconds() {
    return gLimit > 0 ? std::min(gLimit, kTurnPollSeconds) : kTurnPollSeconds;
}

// The engine's limit per call, reporting to stopTurn: the turn limit itself, or the poll while a
// ceiling is set.
void setEngineLimit(JSContextGroupRef group) {
    if (gCeiling > 0)
        JSContextGroupSetExecutionTimeLimit(group, pollSeconds(), &stopTurn, nullptr);
    else if (gLimit > 0)
        JSContextGroupSetExecutionTimeLimit(group, gLimit, &stopTurn, nullptr);
    else
        JSContextGroupClearExecutionTimeLimit(group);
}

std::string stackOf(JSContextRef context) {
    std::string stack;
    if (JSStringRef trace = JSContextCreateBacktrace(context, kLoggedFrames)) {
        stack = jsStringToUtf8(trace);
        JSStringRelease(trace);
    }
    return stack;
}

// Called by the engine on the script's thread, inside a call that has run for the engine's limit:
// true stops the turn. Without a ceiling the limit is the turn limit, and the turn is stopped.
bool stopTurn(JSContextRef context, void*) {
    if (gCeiling > 0) {
        const int polls = ++tPolls;
        const size_t resident = residentNow();
        if (!tHasBaseline) {
            tTurnResident = resident;
            tHasBaseline = true;
        } else if (resident > tTurnResident && resident - tTurnResident > gCeiling) {
            // Rounded up to a tenth: a turn stopped just past its ceiling never reads as the ceiling.
            const double grownMiB = std::ceil(double(resident - tTurnResident) / (1 << 20) * 10) / 10;
            VELMO_LOGE("A script turn grew the process by %.1f MiB, past its ceiling of %zu MiB, and was stopped\n%s",
                       grownMiB, gCeiling >> 20, stackOf(context).c_str());
            setEngineLimit(JSContextGetGroup(context));
            tStopped = true;
            return true;
        }
        // Going on, the poll is set again: the engine does not run its limit twice in one call by
        // itself.
        if (gLimit <= 0 || polls * pollSeconds() < gLimit * (1 - 1e-9)) {
            setEngineLimit(JSContextGetGroup(context));
            return false;
        }
    }
    VELMO_LOGE("A script turn ran longer than %g s and was stopped\n%s", gLimit, stackOf(context).c_str());
    // What the turn still runs after the stopped call (its promise jobs) gets a limit of its own.
    setEngineLimit(JSContextGetGroup(context));
    tStopped = true;
    return true;
}

// The engine's hold on its promise jobs: while one is alive, the end of a call into script leaves
// the jobs queued; ending the last one runs them, inside whatever call ends it. A class of the
// engine's C++ interface (exported, not public), used through its constructor and destructor. It
// holds one counted reference to the engine; the storage leaves room to spare.
struct JobHold {
    alignas(16) unsigned char storage[64];
};
using JobHoldStart = void (*)(JobHold* hold, void* engine);
using JobHoldEnd = void (*)(JobHold* hold);

struct JobHoldCalls {
    JobHoldStart start = nullptr;
    JobHoldEnd end = nullptr;
};

const JobHoldCalls& jobHoldCalls() {
    static const JobHoldCalls calls = [] {
        JobHoldCalls found;
        found.start =
            reinterpret_cast<JobHoldStart>(dlsym(RTLD_DEFAULT, "_ZN3JSC2VM24DrainMicrotaskDelayScopeC1ERS0_"));
        found.end = reinterpret_cast<JobHoldEnd>(dlsym(RTLD_DEFAULT, "_ZN3JSC2VM24DrainMicrotaskDelayScopeD1Ev"));
        if (!found.start || !found.end) {
            VELMO_LOGW("This JavaScriptCore cannot hold promise jobs back: a chain of them is not stopped by the "
                       "turn limit");
            found = {};
        }
        return found;
    }();
    return calls;
}

// The outermost turn on this thread, its body and its hold.
struct TurnBody {
    void (*run)(void* data);
    void* data;
    bool ran = false;
};
thread_local TurnBody* tBody = nullptr;
thread_local JobHold tHold;
thread_local bool tHolding = false;

void endHold() {
    if (!tHolding)
        return;
    tHolding = false;
    jobHoldCalls().end(&tHold);
}

// Still inside the outermost turn: the calls the hook makes are nested turns of it.
void endOfTurn(JSContextRef context) {
    if (tTurnEnd)
        tTurnEnd(context);
}

// The one call into the engine a turn makes: the body's own calls are nested in it, and ending the
// hold runs the jobs they queued inside it too, so the engine's limit measures them together.
JSValueRef runTurn(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*) {
    if (TurnBody* body = tBody; body && !body->ran) {
        body->ran = true;
        body->run(body->data);
    }
    endHold();
    endOfTurn(context);
    return JSValueMakeUndefined(context);
}

// What a stopped call kept is garbage once the turn ends, but the pages it took stay with the
// engine's allocator, where the next runaway turn takes them first without the resident memory
// its ceiling measures growing: each stop would add a ceiling to the process for good. A stop is
// rare and long already, so a full collection and handing the free pages back cost it little.
void endStoppedTurn(JSContextRef context) {
    if (!tStopped)
        return;
    tStopped = false;
    collectAndReturnFreeMemory(context);
}

}  // namespace

void setScriptTurnLimit(JSGlobalContextRef context, double seconds) {
    if (!context)
        return;
    gLimit = seconds > 0 ? seconds : 0;
    setEngineLimit(JSContextGetGroup(context));
}

void setScriptTurnMemoryCeiling(JSGlobalContextRef context, size_t bytes) {
    if (!context)
        return;
    gCeiling = bytes;
    setEngineLimit(JSContextGetGroup(context));
}

void setScriptTurnEndHook(void (*hook)(JSContextRef context)) {
    tTurnEnd = hook;
}

void prepareScriptTurns() {
    jobHoldCalls();
    prepareFreeMemoryReturn();
}

void runScriptTurn(JSContextRef context, void (*run)(void* data), void* data) {
    if (tDepth > 0 || !context || (gLimit <= 0 && gCeiling == 0) || !jobHoldCalls().start) {
        if (tDepth == 0)
            beginOutermostTurn();
        ++tDepth;
        run(data);
        if (tDepth == 1)
            endOfTurn(context);
        if (--tDepth == 0) {
            tHasBaseline = false;
            endStoppedTurn(context);
        }
        return;
    }
    tDepth = 1;
    beginOutermostTurn();
    // The group of a context is its engine.
    jobHoldCalls().start(&tHold, const_cast<OpaqueJSContextGroup*>(JSContextGetGroup(context)));
    tHolding = true;
    TurnBody body{run, data};
    tBody = &body;
    JSObjectCallAsFunction(context, JSObjectMakeFunctionWithCallback(context, nullptr, &runTurn), nullptr, 0,
                           nullptr, nullptr);
    tBody = nullptr;
    // The engine refused the call (it never does unless its own stack is spent): the body runs on
    // its own and the jobs as the engine runs them.
    if (!body.ran) {
        run(data);
        endHold();
        endOfTurn(context);
    }
    tDepth = 0;
    tHasBaseline = false;
    endStoppedTurn(context);
}

}  // namespace velmo
