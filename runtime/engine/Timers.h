#pragma once
// The scripts' timers: the engine behind setTimeout and setInterval.
//
// Timers count whole milliseconds (the fractions of each tick's time carried on, so they keep
// the clock's time) and fire only when the frame tick advances them (`update`, once a tick,
// after "onTick"), on the main thread, in the order they were added. A timer added
// while an update runs (from a callback) waits in `pending` and is first counted down by the
// next update, so the walk never sees its list change; removing only sets a flag, and finished
// records are freed in one compacting pass at the end of an update in which something finished.
//
// Ids count up from 1 and are never reused within one `Timers`. A callback is held with a script
// reference from add until the timer finishes or is removed; `clear` (and the destructor) drop
// every one, so a context that goes takes its timers' functions with it.

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/context/seams/ScriptEngineSeam.h"

namespace velmo {

struct Timer {
    uint32_t id = 0;
    int32_t interval = 0;  // milliseconds, as given
    ScriptFunctionHolder* callback = nullptr;  // script-retained; null once removed
    bool repeat = false;
    bool removed = false;  // finished or removed; freed at the next compaction
    int32_t remaining = 0;  // milliseconds to the next firing
};

class Timers final : public ContextTimers {
public:
    Timers() = default;
    ~Timers() override { clear(); }
    Timers(const Timers&) = delete;
    Timers& operator=(const Timers&) = delete;

    // Nothing to prepare.
    bool init() override { return true; }
    // Adds a timer that fires after `interval` ms (0, negative and sub-frame delays fire at the
    // next update) and returns its id. Takes a script reference on the callback, which must not
    // be null (VelmoNative::addTimer refuses that before calling).
    uint32_t add(bool repeat, int32_t interval, ScriptFunctionHolder* callback) override;
    // Marks the timer removed and drops its callback. True when a record with the id was found,
    // also when it had already fired and waits for compaction. Logarithmic in the timers kept.
    bool remove(uint32_t id) override;
    // Advances by dt seconds in whole milliseconds, the part of a millisecond left over carried
    // to the next update, and fires the timers that are due. An update started from inside a
    // timer callback does nothing.
    void update(float dt) override;
    // Drops every timer and its callback.
    void clear();

    size_t activeCount() const { return active.size(); }
    size_t pendingCount() const { return pending.size(); }

private:
    uint32_t counter = 0;
    std::vector<std::unique_ptr<Timer>> active;   // walked by update, in order of addition
    std::vector<std::unique_ptr<Timer>> pending;  // added since the last update began
    bool updating = false;
    float carried = 0;  // the part of a millisecond the last step left, in milliseconds
};

}  // namespace velmo
