/*
 * Provides the system clock and two process-wide slots, current and calendar, each of which falls
 * back to the system clock while it is null.
 */
#include "platform/foundation/Clock.h"

#include <atomic>
#include <chrono>

namespace velmo::platform {

namespace {

class SystemClock final : public Clock {
public:
    timeval wallNow() override {
        timeval t{};
        gettimeofday(&t, nullptr);
        return t;
    }
    int64_t steadyNanos() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

SystemClock gSystemClock;
// The release store and acquire load make what was written to a clock before it was installed
// visible to readers on other threads.
std::atomic<Clock*> gCurrent{nullptr};
std::atomic<Clock*> gCalendar{nullptr};

}  // namespace

Clock& Clock::system() { return gSystemClock; }

Clock& Clock::current() {
    Clock* clock = gCurrent.load(std::memory_order_acquire);
    // A null slot means the system clock, which is how setCurrent(nullptr) restores it.
    return clock ? *clock : gSystemClock;
}

void Clock::setCurrent(Clock* clock) { gCurrent.store(clock, std::memory_order_release); }

Clock& Clock::calendar() {
    Clock* clock = gCalendar.load(std::memory_order_acquire);
    return clock ? *clock : gSystemClock;
}

void Clock::setCalendar(Clock* clock) { gCalendar.store(clock, std::memory_order_release); }

}  // namespace velmo::platform
