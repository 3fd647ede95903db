#pragma once
// The device sensors the scripts listen to: the accelerometer, the compass, device motion and the
// gyroscope, started and stopped through the native API's startSensor and stopSensor and paused
// with the runtime. Each reading reaches the scripts as a global event ("AccelerometerChange",
// "CompassChange", "DeviceMotionChange", "GyroscopeChange") with its values as JSON.
//
// Two flag bits per sensor: "on", set at every start and never cleared, and "wanted", set at a
// start and cleared by the script's stop or a failed update; a resume restarts the wanted ones.
// Main thread only: readings arrive on the main queue, and none arrives once its sensor stopped
// or the sensors are gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/sensors/MotionManager.h"
#include "runtime/context/seams/SensorsSeam.h"

namespace velmo {

class ScriptMessageTarget;
struct NativeContextFactories;

// The compass half (VelmoSensorReceiver): heading updates with a filter of one degree.
class VelmoSensorReceiver {
public:
    using Block = std::function<void(double heading, double accuracy)>;
    VelmoSensorReceiver();
    // False, keeping nothing, when the device has no heading.
    bool startCompress(Block block);
    void stopCompress();
    bool isActive() const { return active; }

private:
    platform::HeadingProvider manager;
    Block receiver;
    bool headingAvailable = false;
    bool active = false;
};

class Sensors final : public ContextSensors {
public:
    enum Kind : int32_t { kAccelerometer = 1, kCompass = 2, kDeviceMotion = 3, kGyroscope = 4 };
    enum Flag : uint16_t {
        kAccelerometerOn = 0x0001, kAccelerometerWanted = 0x0002,
        kCompassOn = 0x0008, kCompassWanted = 0x0010,
        kDeviceMotionOn = 0x0040, kDeviceMotionWanted = 0x0080,
        kGyroscopeOn = 0x0200, kGyroscopeWanted = 0x0400,
    };

    // Readings go to `target`'s scripts (the native context).
    explicit Sensors(ScriptMessageTarget* target);
    ~Sensors() override;

    void start(int32_t kind, int32_t intervalCode);
    void stop(int32_t kind);
    void pause();
    void resume();

    // The seam: the native API and the player.
    void startSensor(int32_t kind, int32_t intervalCode) override { start(kind, intervalCode); }
    void stopSensor(int32_t kind) override { stop(kind); }
    void stop() override { pause(); }
    void restart() override { resume(); }

    uint16_t flags() const { return bits; }
    const platform::MotionManager& motionManager() const { return motion; }
    const VelmoSensorReceiver& compass() const { return receiver; }

    // The seconds an interval code stands for: 1 0.02, 2 0.06, anything else 0.2.
    static double intervalOf(int32_t code);

    // What differs between the three motion sensors (Sensors.cpp's table).
    struct Motion;

private:
    void startMotion(const Motion& sensor);
    void stopMotion(const Motion& sensor);
    void startCompass();
    void send(const char* event, const char* const names[], const double values[], int count);

    ScriptMessageTarget* target;
    platform::MotionManager motion;
    VelmoSensorReceiver receiver;
    uint16_t bits = 0;
};

// The sensors of the platform context (on the installed motion source).
void useSensors(NativeContextFactories& factories);

}  // namespace velmo
