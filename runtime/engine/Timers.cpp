#include "runtime/engine/Timers.h"

#include <algorithm>
#include <climits>

#include "runtime/core/ScreenMetrics.h"
#include "runtime/script/ScriptHolder.h"

namespace velmo {

namespace {

void dropCallback(Timer& timer) {
    if (timer.callback) {
        ScriptFunctionHolder* callback = timer.callback;
        timer.callback = nullptr;
        callback->scriptRelease();
    }
}

}  // namespace

uint32_t Timers::add(bool repeat, int32_t interval, ScriptFunctionHolder* callback) {
    auto timer = std::make_unique<Timer>();
    timer->id = ++counter;
    timer->interval = interval;
    timer->callback = callback;
    if (callback)
        callback->scriptRetain();
    timer->repeat = repeat;
    timer->remaining = interval;
    pending.push_back(std::move(timer));
    return counter;
}

bool Timers::remove(uint32_t id) {
    // Pending timers are newer than every active one, so the id says which list to search; both
    // lists keep the order of addition, so ids ascend and a binary search finds the record. A
    // walk made a page that clears 100,000 timers quadratic (seconds on the main thread).
    auto& list = active.empty() || active.back()->id < id ? pending : active;
    auto at = std::lower_bound(list.begin(), list.end(), id,
                               [](const std::unique_ptr<Timer>& timer, uint32_t wanted) { return timer->id < wanted; });
    if (at == list.end() || (*at)->id != id)
        return false;
    (*at)->removed = true;
    dropCallback(**at);
    return true;
}

void Timers::update(float dt) {
    if (updating)
        return;
    if (!pending.empty()) {
        active.reserve(active.size() + pending.size());
        for (auto& timer : pending)
            active.push_back(std::move(timer));
        pending.clear();
    }
    if (active.empty())
        return;
    updating = true;
    // dt arrives as a float; multiplying in float keeps 0.015 s at 15 ms (a double product
    // would be 14.99...). The part of a millisecond the step leaves is carried to the next
    // update: frames of 1/60 s count 16, 17 and 17 ms, and the timers keep the clock's time
    // instead of falling behind by the 0.67 ms a frame that whole milliseconds drop (4 %: a 5 s
    // timer fired after 5.2 s).
    const float exact = dt * 1000.0f + carried;
    const int32_t step = truncateToInt(exact);
    carried = std::clamp(exact - float(step), 0.0f, 0.999f);
    size_t finished = 0;
    // Callbacks only append to pending and set flags, so the list stands still during the walk.
    for (size_t i = 0, n = active.size(); i < n; ++i) {
        Timer& timer = *active[i];
        if (timer.removed) {
            ++finished;
            continue;
        }
        int64_t left = int64_t(timer.remaining) - step;
        timer.remaining = left < INT32_MIN ? INT32_MIN : int32_t(std::min<int64_t>(left, INT32_MAX));
        if (timer.remaining > 0)
            continue;
        if (timer.callback) {
            // The callback may remove its own timer; this reference keeps it alive for the call.
            ObjectRef<ScriptFunctionHolder> callback(timer.callback);
            callback->call(kScriptUndefined, nullptr, 0, nullptr);
        }
        if (timer.repeat) {
            // The overshoot of this update is not carried over.
            timer.remaining = timer.interval;
            continue;
        }
        timer.removed = true;
        dropCallback(timer);
        ++finished;
    }
    if (finished > 0) {
        auto kept = std::remove_if(active.begin(), active.end(), [](const std::unique_ptr<Timer>& t) {
            if (!t->removed)
                return false;
            dropCallback(*t);
            return true;
        });
        active.erase(kept, active.end());
    }
    updating = false;
}

void Timers::clear() {
    for (auto* list : {&pending, &active}) {
        for (auto& timer : *list)
            dropCallback(*timer);
        list->clear();
    }
}

}  // namespace velmo
