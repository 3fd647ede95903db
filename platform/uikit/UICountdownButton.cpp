/*
 * Counts down with a repeating one-second timer, working out the seconds left from the start time
 * on each tick, so a late tick skips a count rather than drifting. finish stops the timer and asks
 * for the last title; stop cancels without it.
 */
#include "platform/uikit/UICountdownButton.h"

#include <algorithm>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoopTimer.h"

namespace velmo::platform {

UICountdownButton::~UICountdownButton() { stop(); }

void UICountdownButton::startWithSeconds(int seconds) {
    // Stops any running timer first, so a restart never leaves two timers ticking.
    stop();
    total = std::max(0, seconds);
    left = total;
    startedAt = Dispatch::now();
    if (total == 0) {
        finish();
        return;
    }
    // The timer holds the button weakly and invalidates itself once the button is gone.
    std::weak_ptr<UIView> self = weak_from_this();
    timer = RunLoopTimer::scheduledTimer(1.0, true, [self](RunLoopTimer& t) {
        if (auto view = self.lock())
            static_cast<UICountdownButton&>(*view).tick();
        else
            t.invalidate();
    });
}

void UICountdownButton::stop() {
    if (timer)
        timer->invalidate();
    timer.reset();
}

void UICountdownButton::tick() {
    // Integer division floors: 1.9 seconds into a 30-second count gives elapsed 1 and left 29.
    int elapsed = int((Dispatch::now() - startedAt) / kNanosPerSecond);
    left = std::max(0, total - elapsed);
    if (left == 0) {
        finish();
        return;
    }
    if (changing)
        setTitle(changing(*this, left), UIControlStateNormal);
}

void UICountdownButton::finish() {
    stop();
    left = 0;
    if (finished)
        setTitle(finished(*this, total), UIControlStateNormal);
}

}  // namespace velmo::platform
