/*
 * Advances the due time one period a frame, resetting it to now when late.
 */
#include "platform/uikit/DisplayPacer.h"

namespace velmo::platform {

double DisplayPacer::waitBeforeFrame(double now) {
    double next = due < 0 ? now : due + period;
    due = next < now ? now : next;
    return due - now;
}

}  // namespace velmo::platform
