#pragma once
// Keeps the runtime's EAGL context apart from whatever context the host application has current.
// The player enters the scope before every call into the runtime and leaves it after: inside,
// the runtime's context is current; outside, the host's. The runtime's context is the one that
// was current when the scope was last left, so a context the runtime switched to (a new window
// context after a reload) is the one restored on the next entry. Main thread only.

#include <memory>

namespace velmo::platform {
class EAGLContext;
}

namespace velmo {

class EAGLContextScope {
public:
    // Remembers the host's current context; the runtime has none yet.
    EAGLContextScope();
    ~EAGLContextScope();
    EAGLContextScope(const EAGLContextScope&) = delete;
    EAGLContextScope& operator=(const EAGLContextScope&) = delete;

    void enterNativeContext();
    void exitNativeContext();

    const std::shared_ptr<platform::EAGLContext>& getOtherContext() const { return otherContext; }
    const std::shared_ptr<platform::EAGLContext>& getMyContext() const { return myContext; }

private:
    std::shared_ptr<platform::EAGLContext> otherContext;  // the host's, saved on entry
    std::shared_ptr<platform::EAGLContext> myContext;     // the runtime's, saved on exit
};

// Enters a scope for the life of a block.
class EAGLContextScopeGuard {
public:
    explicit EAGLContextScopeGuard(EAGLContextScope& scope) : scope(scope) {
        scope.enterNativeContext();
    }
    ~EAGLContextScopeGuard() { scope.exitNativeContext(); }
    EAGLContextScopeGuard(const EAGLContextScopeGuard&) = delete;
    EAGLContextScopeGuard& operator=(const EAGLContextScopeGuard&) = delete;

private:
    EAGLContextScope& scope;
};

}  // namespace velmo
