/*
 * Drives one timer source from a single mutex-guarded state and at most one waiting TimerList
 * entry. setTimer and resume schedule that entry at the pending due time, while suspend and cancel
 * withdraw it. Each firing clears the entry, schedules the next one for a repeating source, and
 * then runs the handler in place for the main queue or posts it to the global queue. The handler
 * is taken out under the lock and called after the lock is released, so a handler may call back
 * into its source.
 */
#include "platform/foundation/DispatchTimerSource.h"

#include "platform/foundation/TimerList.h"

#include <algorithm>

namespace velmo::platform {

std::shared_ptr<DispatchTimerSource> DispatchTimerSource::make(DispatchQueue queue) {
    return std::make_shared<DispatchTimerSource>(queue);
}

void DispatchTimerSource::setTimer(int64_t startNanos, int64_t intervalNanos, int64_t leeway) {
    std::lock_guard<std::mutex> lock(mutex);
    if (cancelled)
        return;
    start = startNanos;
    // A non-positive interval becomes kForever, so fire schedules no repeat.
    interval = intervalNanos > 0 ? intervalNanos : kForever;
    leewayNanos = leeway;
    timerSet = true;
    // Kept even while suspended, so a later resume fires at the new start.
    pendingDue = start;
    if (resumed)
        scheduleLocked(start);
}

void DispatchTimerSource::setEventHandler(std::function<void()> value) {
    std::lock_guard<std::mutex> lock(mutex);
    // Held through a shared pointer so that a firing keeps the handler it took even if a later
    // call replaces it.
    handler = value ? std::make_shared<std::function<void()>>(std::move(value)) : nullptr;
}

void DispatchTimerSource::resume() {
    std::lock_guard<std::mutex> lock(mutex);
    if (cancelled || resumed)
        return;
    resumed = true;
    // A firing that came due while suspended happens once, at the next drain.
    if (timerSet && pendingDue >= 0)
        scheduleLocked(pendingDue);
}

void DispatchTimerSource::suspend() {
    std::lock_guard<std::mutex> lock(mutex);
    // pendingDue is left as it is, so resume reschedules the firing that was waiting.
    resumed = false;
    if (entry)
        TimerList::cancel(entry);
    entry = 0;
}

void DispatchTimerSource::cancel() {
    std::lock_guard<std::mutex> lock(mutex);
    cancelled = true;
    if (entry)
        TimerList::cancel(entry);
    entry = 0;
}

bool DispatchTimerSource::isCancelled() const {
    std::lock_guard<std::mutex> lock(mutex);
    return cancelled;
}

int64_t DispatchTimerSource::leeway() const {
    std::lock_guard<std::mutex> lock(mutex);
    return leewayNanos;
}

void DispatchTimerSource::scheduleLocked(int64_t due) {
    if (entry)
        TimerList::cancel(entry);
    pendingDue = due;
    // The entry holds the source: a resumed source lives until it is cancelled.
    entry = TimerList::schedule(due, [self = shared_from_this(), due] { self->fire(due); });
}

void DispatchTimerSource::fire(int64_t due) {
    std::shared_ptr<std::function<void()>> run;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The entry that led to this call is treated as spent, so there is nothing for suspend or
        // cancel to withdraw until a new one is scheduled.
        entry = 0;
        pendingDue = -1;
        if (cancelled || !resumed)
            return;
        if (interval != kForever)
            scheduleLocked(TimerList::nextAfter(start, interval, std::max(due, Dispatch::now())));
        run = handler;
    }
    if (!run)
        return;
    // Cancellation is checked again when the handler actually runs, which for the global queue can
    // be after a cancel that came between posting and running; self keeps the source alive until
    // then.
    auto checked = [self = shared_from_this(), run] {
        if (!self->isCancelled())
            (*run)();
    };
    if (queue == DispatchQueue::Main)
        checked();
    else
        Dispatch::async(DispatchQueue::Global, checked);
}

}  // namespace velmo::platform
