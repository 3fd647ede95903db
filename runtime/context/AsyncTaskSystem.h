#pragma once
// The native context's task-pool system: makes the pool and its workers in init, drains the
// main-thread list once a tick, and shuts the pool down when the context deletes it.

#include "runtime/context/ContextSubsystem.h"

namespace velmo {

class AsyncTaskSystem final : public ContextSubsystem {
public:
    // Workers of the pool.
    static constexpr int kWorkerCount = 4;

    explicit AsyncTaskSystem(NativeContext* context) : ContextSubsystem(context) {}
    ~AsyncTaskSystem() override;

    bool init() override;
    // Runs main-thread completions for at most about one frame; dt is not used.
    void update(float dt) override;
};

}  // namespace velmo
