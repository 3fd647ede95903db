#include "runtime/script/ScriptMemory.h"

// JavaScriptCore exports this without a public header (it lives in its private base API);
// declared here as the library defines it.
extern "C" JS_EXPORT void JSReportExtraMemoryCost(JSContextRef ctx, size_t size);

namespace velmo {

void reportNativeMemory(JSContextRef context, size_t bytes) {
    if (context && bytes > 0)
        JSReportExtraMemoryCost(context, bytes);
}

}  // namespace velmo
