#pragma once
// What the native API and the player need of the device sensors (accelerometer, compass, device
// motion, gyroscope). Without sensors starting and stopping do nothing and no reading ever
// reaches the scripts. Main thread only.

#include <cstdint>

namespace velmo {

class ContextSensors {
public:
    virtual ~ContextSensors() = default;
    virtual void startSensor(int32_t kind, int32_t intervalCode) {}
    virtual void stopSensor(int32_t kind) {}
    // The runtime pauses: every sensor stops.
    virtual void stop() {}
    // Restarts the sensors that were on before the last stop.
    virtual void restart() {}
};

}  // namespace velmo
