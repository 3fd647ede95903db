#include "platform/foundation/RunLoopTimer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TimerList.h"

namespace velmo::platform {

namespace {

// NSTimer's smallest interval (0.1 ms).
constexpr int64_t kMinimumInterval = 100000;

int64_t nanosFromSeconds(double seconds) {
    if (!(seconds > 0))
        return 0;
    double nanos = seconds * 1e9;
    return nanos >= 9.2e18 ? INT64_MAX : int64_t(std::llround(nanos));
}

}  // namespace

RunLoopTimer::RunLoopTimer(int64_t intervalNanos, bool repeats, Block block)
    : interval(std::max(intervalNanos, kMinimumInterval)), repeats(repeats), block(std::move(block)) {}

std::shared_ptr<RunLoopTimer> RunLoopTimer::scheduledTimer(double intervalSeconds, bool repeats, Block block) {
    auto timer = std::make_shared<RunLoopTimer>(nanosFromSeconds(intervalSeconds), repeats, std::move(block));
    timer->date = Dispatch::now() + timer->interval;
    timer->schedule();
    return timer;
}

void RunLoopTimer::schedule() {
    if (entry)
        TimerList::cancel(entry);
    entry = 0;
    if (!valid || date == kDistantFuture)
        return;
    // The entry holds the timer, as the run loop held it.
    entry = TimerList::schedule(date, [self = shared_from_this()] { self->fired(); });
}

void RunLoopTimer::fired() {
    entry = 0;
    if (!valid)
        return;
    if (repeats) {
        date = TimerList::nextAfter(date, interval, Dispatch::now());
        schedule();
    }
    run();
}

void RunLoopTimer::fire() {
    if (valid)
        run();
}

void RunLoopTimer::run() {
    // Both stay alive while the block runs, even if it invalidates the timer or drops its holder.
    auto self = shared_from_this();
    Block running = block;
    if (running)
        running(*this);
    if (!repeats)
        invalidate();
}

void RunLoopTimer::invalidate() {
    if (!valid)
        return;
    valid = false;
    if (entry)
        TimerList::cancel(entry);
    entry = 0;
    block = nullptr;  // NSTimer lets go of its target and user info
}

void RunLoopTimer::setFireDate(int64_t steadyNanos) {
    if (!valid)
        return;
    date = steadyNanos;
    schedule();
}

void RunLoopTimer::setFireDateAfter(double seconds) {
    setFireDate(Dispatch::now() + nanosFromSeconds(seconds));
}

}  // namespace velmo::platform
