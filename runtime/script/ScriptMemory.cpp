#include "runtime/script/ScriptMemory.h"

#include <dlfcn.h>

#include "runtime/core/Logger.h"

// JavaScriptCore exports this without a public header (it lives in its private base API);
// declared here as the library defines it.
extern "C" JS_EXPORT void JSReportExtraMemoryCost(JSContextRef ctx, size_t size);
extern "C" JS_EXPORT void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);

namespace velmo {

namespace {

// Main thread, as the reports and the frames are.
size_t gReportedSinceCollection = 0;

// The engine's allocator keeps the pages a collection frees for a while before it gives them back
// to the system. Its call to give them back now is a C++ function of the engine's library,
// exported without a public header.
using ReturnFreeMemory = void (*)();

ReturnFreeMemory returnFreeMemoryCall() {
    static const ReturnFreeMemory call = [] {
        auto found = reinterpret_cast<ReturnFreeMemory>(dlsym(RTLD_DEFAULT, "_ZN3WTF27releaseFastMallocFreeMemoryEv"));
        if (!found)
            VELMO_LOGW("This JavaScriptCore cannot give its free memory back at once: the system gets it when the "
                       "engine's allocator gives it back by itself");
        return found;
    }();
    return call;
}

}  // namespace

void reportNativeMemory(JSContextRef context, size_t bytes) {
    if (context && bytes > 0) {
        JSReportExtraMemoryCost(context, bytes);
        gReportedSinceCollection += bytes;
    }
}

bool collectAfterNativeGrowth(JSContextRef context, size_t thresholdBytes) {
    if (!context || thresholdBytes == 0 || gReportedSinceCollection < thresholdBytes)
        return false;
    gReportedSinceCollection = 0;
    JSSynchronousGarbageCollectForDebugging(context);
    return true;
}

void collectAndReturnFreeMemory(JSContextRef context) {
    if (!context)
        return;
    JSSynchronousGarbageCollectForDebugging(context);
    if (ReturnFreeMemory call = returnFreeMemoryCall())
        call();
}

void prepareFreeMemoryReturn() {
    returnFreeMemoryCall();
}

}  // namespace velmo
