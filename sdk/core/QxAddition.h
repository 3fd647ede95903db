#pragma once
// The SDK's block timers (its NSTimer category): a repeating or one-shot timer on the run loop
// whose block gets the timer, and pause and resume by moving the fire date. An invalid timer is
// left alone by all three. Main thread only.

#include <memory>

#include "platform/foundation/RunLoopTimer.h"

namespace velmo::sdk {

using QxTimerBlock = platform::RunLoopTimer::Block;

std::shared_ptr<platform::RunLoopTimer> jb_scheduledTimer(double interval, bool repeats, QxTimerBlock block);
// The fire date to the distant future.
void pauseTimer(platform::RunLoopTimer& timer);
// The fire date to now.
void resumeTimer(platform::RunLoopTimer& timer);
// The fire date to now plus `seconds`.
void resumeTimerWithTimeInterval(platform::RunLoopTimer& timer, double seconds);

}  // namespace velmo::sdk
