// The sensor group of the native API, forwarded to the context's sensors (none: starting and
// stopping do nothing and no reading reaches the scripts).

#include "runtime/context/Seams.h"
#include "runtime/engine/VelmoNative.h"

namespace velmo {

void VelmoNative::startSensor(int32_t kind, int32_t intervalCode) {
    seams::sensors().startSensor(kind, intervalCode);
}
void VelmoNative::stopSensor(int32_t kind) { seams::sensors().stopSensor(kind); }

}  // namespace velmo
