#include "platform/uikit/DisplayPacer.h"

#include <algorithm>

namespace velmo::platform {

double DisplayPacer::framePresented(double began, double ended) {
    if (ended - began >= period / 4) {
        // The blank paces the frames; a later frame that presents at once takes up its beat.
        nextBegin = ended;
        return 0;
    }
    nextBegin = nextBegin < 0 ? ended : nextBegin + period;
    if (ended - nextBegin > period)
        nextBegin = ended;
    return std::max(0.0, nextBegin - ended);
}

}  // namespace velmo::platform
