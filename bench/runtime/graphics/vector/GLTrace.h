#pragma once
// Records the GL calls a stretch of code makes, so that they can be issued again by plain GL
// from C++: the floor a renderer's own work is measured against. Linking GLTrace.cpp into a
// program puts its definitions of the GL functions below in front of the GL library's; outside
// a recording they only forward. Buffer and uniform data are copied when recorded.

#include <functional>
#include <vector>

namespace velmo::bench {

struct GLTrace {
    std::vector<std::function<void()>> calls;
    int draws = 0;
    void replay() const {
        for (const auto& call : calls)
            call();
    }
};

// Starts recording into `trace` (null: stops).
void recordGL(GLTrace* trace);

}  // namespace velmo::bench
