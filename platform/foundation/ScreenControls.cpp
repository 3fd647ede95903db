/*
 * Keeps the brightness and the idle-timer flag in process-wide atomics, so any thread can read or
 * write them without a lock.
 */
#include "platform/foundation/ScreenControls.h"

#include <atomic>

namespace velmo::platform {

namespace {
std::atomic<float> gBrightness{1.0f};
std::atomic<bool> gIdleTimerDisabled{false};
}  // namespace

float ScreenControls::brightness() {
    return gBrightness.load();
}

void ScreenControls::setBrightness(float value) {
    // Only NaN compares unequal to itself, so NaN is dropped; 1.5 stores 1.0 and -0.2 stores 0.0.
    if (!(value == value))
        return;
    gBrightness.store(value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value);
}

bool ScreenControls::isIdleTimerDisabled() {
    return gIdleTimerDisabled.load();
}

void ScreenControls::setIdleTimerDisabled(bool disabled) {
    gIdleTimerDisabled.store(disabled);
}

}  // namespace velmo::platform
