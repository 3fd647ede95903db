/*
 * Swaps the current EAGL context between host and runtime, saving each side's current context just
 * before switching to the other's.
 */
#include "runtime/ios/EAGLContextScope.h"

#include "platform/eagl/EAGLContext.h"

namespace velmo {

EAGLContextScope::EAGLContextScope() : otherContext(platform::EAGLContext::currentContext()) {}

EAGLContextScope::~EAGLContextScope() = default;

void EAGLContextScope::enterNativeContext() {
    otherContext = platform::EAGLContext::currentContext();
    if (otherContext != myContext)
        platform::EAGLContext::setCurrentContext(myContext);
}

void EAGLContextScope::exitNativeContext() {
    // Read before restoring, so a context the runtime made current while inside is the one it
    // reenters next time.
    myContext = platform::EAGLContext::currentContext();
    platform::EAGLContext::setCurrentContext(otherContext);
}

}  // namespace velmo
