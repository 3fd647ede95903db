#pragma once
// The interface of the native context's systems that take part in its life cycle: created by the
// context's init, initialised in a fixed order, updated once a tick and deleted by its stop.
// Each keeps a pointer back to its context, which outlives it.

namespace velmo {

class NativeContext;

class ContextSubsystem {
public:
    explicit ContextSubsystem(NativeContext* context) : context(context) {}
    virtual ~ContextSubsystem() = default;
    ContextSubsystem(const ContextSubsystem&) = delete;
    ContextSubsystem& operator=(const ContextSubsystem&) = delete;

    // Brings the system up; the context does not consult the result.
    virtual bool init() { return true; }
    // Once per tick with the last frame's length in seconds.
    virtual void update(float dt) {}
    // Hooks around the context's pause and resume; nothing by default.
    virtual void onPause() {}
    virtual void onResume() {}

    NativeContext* getContext() const { return context; }

protected:
    NativeContext* context;
};

}  // namespace velmo
