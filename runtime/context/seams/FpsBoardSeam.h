#pragma once
// The on-screen FPS board, updated once a tick from the context's counters. Main thread only.

#include <string>

namespace velmo {

class NativeContext;

class ContextFpsBoard {
public:
    virtual ~ContextFpsBoard() = default;
    virtual void update(NativeContext& context) {}
    // A line for the board's log (the scripts' sendFpsLog, script errors): type 0 info,
    // 1 warning, 2 error. A board without a log drops it.
    virtual void addLog(const std::string& text, int type) {}
    // The display-list renderer has started (nrInit).
    virtual void onNativeRenderInitialized() {}
};

}  // namespace velmo
