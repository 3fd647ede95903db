#pragma once
// The runtime's time source. Frame counters, the script clock and the completion drain read the
// time through Clock::current(), so tests and the headless host can step time instead of sleeping.
// By default it is the system clock; a host installs another for the whole process at start.

#include <sys/time.h>

#include <cstdint>

namespace velmo::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time since the epoch (what gettimeofday gives).
    virtual timeval wallNow() = 0;
    // A monotonic time in nanoseconds from an arbitrary origin.
    virtual int64_t steadyNanos() = 0;
    // True for a clock that moves only when told to: no time passes while code runs, so a limit
    // of time inside a frame never comes.
    virtual bool stepped() const { return false; }

    int64_t wallMicros() {
        timeval t = wallNow();
        return int64_t(t.tv_sec) * 1000000 + t.tv_usec;
    }

    // The process's clock: the one installed by setCurrent, else the system clock. Any thread.
    static Clock& current();
    // Installs `clock` (not owned; it must outlive its use), or restores the system clock for
    // null. Install before other threads read the time.
    static void setCurrent(Clock* clock);
    static Clock& system();

    // The clock of times kept on disk or compared with other machines' (the HTTP cache's save
    // times, its freshness, a confirmed body's modification time): the system clock unless a
    // test installs another. It never follows the game's stepped clock, whose 1970 would date
    // the cache and make every copy look fresh to the next run. Any thread.
    static Clock& calendar();
    static void setCalendar(Clock* clock);
};

// A clock that moves only when told to: both readings advance together. For tests and for the
// headless host's fixed-rate stepping.
class SteppedClock final : public Clock {
public:
    explicit SteppedClock(int64_t startMicros = 1000000) : micros(startMicros) {}
    timeval wallNow() override {
        return timeval{time_t(micros / 1000000), suseconds_t(micros % 1000000)};
    }
    int64_t steadyNanos() override { return micros * 1000; }
    bool stepped() const override { return true; }
    void advanceMicros(int64_t delta) { micros += delta; }
    void setMicros(int64_t value) { micros = value; }

private:
    int64_t micros;
};

}  // namespace velmo::platform
