// The sensor group of the native API: the accelerometer, compass, device motion and gyroscope of
// the context's Sensors. Not wired yet: until the sensors join, starting and stopping do nothing
// and no reading ever reaches the scripts.

#include "runtime/script/VelmoNative.h"

namespace velmo {

void VelmoNative::startSensor(int32_t, int32_t) {}
void VelmoNative::stopSensor(int32_t) {}

}  // namespace velmo
