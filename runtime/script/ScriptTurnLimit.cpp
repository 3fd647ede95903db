#include "runtime/script/ScriptTurnLimit.h"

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
}

namespace velmo {

namespace {

// The deepest stack the log line shows.
constexpr unsigned kLoggedFrames = 32;

// Called by the engine on the script's thread, inside the turn that ran too long.
bool stopTurn(JSContextRef context, void* limit) {
    std::string stack;
    if (JSStringRef trace = JSContextCreateBacktrace(context, kLoggedFrames)) {
        stack = jsStringToUtf8(trace);
        JSStringRelease(trace);
    }
    VELMO_LOGE("A script turn ran longer than %g s and was stopped\n%s", *static_cast<const double*>(limit),
               stack.c_str());
    return true;
}

}  // namespace

void setScriptTurnLimit(JSGlobalContextRef context, double seconds) {
    if (!context)
        return;
    JSContextGroupRef group = JSContextGetGroup(context);
    if (seconds <= 0) {
        JSContextGroupClearExecutionTimeLimit(group);
        return;
    }
    // The engine keeps the pointer: one value per process, which the latest setting overwrites
    // (every context here shares the setting).
    static double limit = 0;
    limit = seconds;
    JSContextGroupSetExecutionTimeLimit(group, seconds, &stopTurn, &limit);
}

}  // namespace velmo
