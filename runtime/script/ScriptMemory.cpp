#include "runtime/script/ScriptMemory.h"

// JavaScriptCore exports this without a public header (it lives in its private base API);
// declared here as the library defines it.
extern "C" JS_EXPORT void JSReportExtraMemoryCost(JSContextRef ctx, size_t size);
extern "C" JS_EXPORT void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);

namespace velmo {

namespace {

// Main thread, as the reports and the frames are.
size_t gReportedSinceCollection = 0;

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

}  // namespace velmo
