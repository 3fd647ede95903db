/*
 * Stores a steady-clock origin in nanoseconds at start and reports the elapsed time as fractional
 * milliseconds.
 */
#include "runtime/core/Performance.h"

#include "platform/foundation/Clock.h"

namespace velmo {

void Performance::start() {
    startNanos = platform::Clock::current().steadyNanos();
    started = true;
}

double Performance::now() const {
    if (!started)
        return 0.0;
    // 2,500,000 ns elapsed reads as 2.5.
    return double(platform::Clock::current().steadyNanos() - startNanos) / 1e6;
}

}  // namespace velmo
