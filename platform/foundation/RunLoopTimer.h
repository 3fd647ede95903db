#pragma once
// Stands for NSTimer scheduled on the main run loop (scheduledTimerWithTimeInterval:repeats:block:
// and its fire date, fire, invalidate). The run loop here is the main thread's drain
// (Dispatch.h): a timer fires at the first drain at or after its fire date. A repeating timer's
// next fire date is its previous one plus the interval; firings missed meanwhile are skipped, as
// NSTimer skips them. A scheduled timer keeps itself alive until it is invalidated (the run loop
// held it), and a one-shot timer invalidates itself after it fires. Fire dates are on the process
// clock's steady time (Dispatch::now). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

namespace velmo::platform {

class RunLoopTimer : public std::enable_shared_from_this<RunLoopTimer> {
public:
    using Block = std::function<void(RunLoopTimer&)>;
    // NSDate distantFuture as a fire date: the timer waits until its date is set again.
    static constexpr int64_t kDistantFuture = INT64_MAX;

    // First firing `intervalSeconds` from now. An interval of 0 or less is taken as 0.1 ms, as
    // NSTimer takes it.
    static std::shared_ptr<RunLoopTimer> scheduledTimer(double intervalSeconds, bool repeats, Block block);

    // Runs the block now, outside the schedule; a one-shot timer is invalidated afterwards.
    void fire();
    void invalidate();
    bool isValid() const { return valid; }
    double timeInterval() const { return double(interval) / 1e9; }
    // The next fire date in nanoseconds on the clock's steady time.
    int64_t fireDate() const { return date; }
    void setFireDate(int64_t steadyNanos);
    // setFireDate: of now plus seconds.
    void setFireDateAfter(double seconds);

    RunLoopTimer(int64_t intervalNanos, bool repeats, Block block);

private:
    void schedule();
    void fired();
    void run();

    const int64_t interval;
    const bool repeats;
    Block block;
    int64_t date = 0;
    bool valid = true;
    uint64_t entry = 0;
};

}  // namespace velmo::platform
