#pragma once
// The scripts' stopwatch: milliseconds since the native context's systems came up, on the steady
// clock of platform::Clock::current(). It feeds "onTick" and performance.now. Main thread only.

#include <cstdint>

namespace velmo {

class Performance {
public:
    void start();
    // Milliseconds since start as a double; 0.0 before start.
    double now() const;
    bool isStarted() const { return started; }

private:
    int64_t startNanos = 0;
    bool started = false;
};

}  // namespace velmo
