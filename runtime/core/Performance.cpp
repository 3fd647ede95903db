#include "runtime/core/Performance.h"

#include "runtime/core/Clock.h"

namespace velmo {

void Performance::start() {
    startNanos = Clock::current().steadyNanos();
    started = true;
}

double Performance::now() const {
    if (!started)
        return 0.0;
    return double(Clock::current().steadyNanos() - startNanos) / 1e6;
}

}  // namespace velmo
