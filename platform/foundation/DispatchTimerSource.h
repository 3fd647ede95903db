#pragma once
// Stands for a GCD timer source (dispatch_source_create with DISPATCH_SOURCE_TYPE_TIMER): a
// handler run on a queue at a start time and then every interval until the source is cancelled.
// As in GCD a source is made suspended, is set with dispatch_source_set_timer and starts with
// resume; a resumed source keeps itself alive until it is cancelled, whoever still holds it.
// Firings missed while the clock jumped (or the main thread was busy) are not made up: the source
// fires once and goes on at the next multiple of its interval from the start. A handler already
// handed to its queue when the source is cancelled does not run.
//
// The leeway is kept but not used: a timer fires at the first drain at or after its due time
// (Dispatch.h). Any thread; handlers run on their queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/Dispatch.h"

namespace velmo::platform {

class DispatchTimerSource : public std::enable_shared_from_this<DispatchTimerSource> {
public:
    // An interval of this (DISPATCH_TIME_FOREVER) or 0 and less: the source fires once.
    static constexpr int64_t kForever = INT64_MAX;

    static std::shared_ptr<DispatchTimerSource> make(DispatchQueue queue);

    // dispatch_source_set_timer: the first firing at `startNanos` (on Dispatch::now's clock),
    // then every `intervalNanos`. Replaces an earlier setting.
    void setTimer(int64_t startNanos, int64_t intervalNanos, int64_t leewayNanos);
    void setEventHandler(std::function<void()> handler);
    void resume();
    void suspend();
    // dispatch_source_cancel: no handler runs after it; for good.
    void cancel();
    bool isCancelled() const;
    int64_t leeway() const;

    explicit DispatchTimerSource(DispatchQueue queue) : queue(queue) {}

private:
    void scheduleLocked(int64_t due);
    void fire(int64_t due);

    const DispatchQueue queue;
    mutable std::mutex mutex;
    std::shared_ptr<std::function<void()>> handler;
    int64_t start = 0;
    int64_t interval = kForever;
    int64_t leewayNanos = 0;
    bool timerSet = false;
    bool resumed = false;
    bool cancelled = false;
    uint64_t entry = 0;      // the waiting TimerList entry, 0 for none
    int64_t pendingDue = -1;  // the next firing, also while suspended; -1 for none
};

}  // namespace velmo::platform
