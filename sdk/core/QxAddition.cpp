#include "sdk/core/QxAddition.h"

namespace velmo::sdk {

using platform::RunLoopTimer;

std::shared_ptr<RunLoopTimer> jb_scheduledTimer(double interval, bool repeats, QxTimerBlock block) {
    // The timer keeps its own copy of the block (its user info); a timer without one fires
    // nothing.
    return RunLoopTimer::scheduledTimer(interval, repeats, [held = std::move(block)](RunLoopTimer& timer) {
        if (held)
            held(timer);
    });
}

void pauseTimer(RunLoopTimer& timer) {
    if (timer.isValid())
        timer.setFireDate(RunLoopTimer::kDistantFuture);
}

void resumeTimer(RunLoopTimer& timer) {
    if (timer.isValid())
        timer.setFireDateAfter(0);
}

void resumeTimerWithTimeInterval(RunLoopTimer& timer, double seconds) {
    if (timer.isValid())
        timer.setFireDateAfter(seconds);
}

}  // namespace velmo::sdk
