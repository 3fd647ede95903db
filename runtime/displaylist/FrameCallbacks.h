#pragma once
// The per-frame callback list: nodes that want the frame time (running particle emitters). The
// browser script drives it once a frame with the milliseconds since the previous frame. A pass
// re-reads the list's size after every call, so a record added during the pass runs in the same
// pass; a record removed during the pass shifts the rest, and the one that moves into the
// current index waits for the next pass. Main thread only.

#include <cstddef>

namespace velmo {

class DisplayObject;

struct FrameCallback {
    DisplayObject* node = nullptr;
    void (*call)(DisplayObject* node, float elapsed) = nullptr;
};

class FrameCallbacks {
public:
    static void add(DisplayObject* node, void (*call)(DisplayObject*, float));
    // Erases the first record of the node; nothing when there is none.
    static void remove(DisplayObject* node);
    static void run(float elapsed);
    static size_t size();
    // Empties the list (process reset and tests).
    static void clear();
};

}  // namespace velmo
