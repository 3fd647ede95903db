/*
 * Starts, stops, pauses and resumes the device sensors, and turns each reading into a JSON global
 * event for the target's scripts. start maps a kind either to one of the three Motion rows or to
 * the compass, sets the update interval and calls startMotion or startCompass. Those helpers set
 * the kind's on and wanted bits, then start updates whose readings all pass through send. pause
 * stops whatever runs but keeps the wanted bits, so resume restarts exactly those; stop also
 * clears the kind's wanted bit.
 */
#include "runtime/sensors/Sensors.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

#include "runtime/context/NativeContext.h"
#include "runtime/context/NativeContextFactories.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/core/Logger.h"

namespace velmo {

using platform::MotionKind;

// One row per motion sensor: its platform kind, its two flag bits, the event name, the JSON keys
// for a reading's x, y and z, and the factor every value is multiplied by.
struct Sensors::Motion {
    MotionKind kind;
    uint16_t on;
    uint16_t wanted;
    const char* event;
    const char* names[3];
    const char* startName;  // the failure's log line names the start
    double scale;           // the attitude goes to the scripts in degrees
};

namespace {

// About 57.2958: a device motion reading of pi radians reaches the scripts as 180.
constexpr double kDegreesPerRadian = 1 / 3.141592653589793 * 180;

const Sensors::Motion kAccelerometer{MotionKind::Accelerometer, Sensors::kAccelerometerOn,
                                     Sensors::kAccelerometerWanted, "AccelerometerChange", {"x", "y", "z"},
                                     "startAccelerometer", 1};
// Device motion sends alpha, beta and gamma as the reading's x, y and z times kDegreesPerRadian.
const Sensors::Motion kDeviceMotion{MotionKind::DeviceMotion, Sensors::kDeviceMotionOn, Sensors::kDeviceMotionWanted,
                                    "DeviceMotionChange", {"alpha", "beta", "gamma"}, "startDeviceMotion",
                                    kDegreesPerRadian};
const Sensors::Motion kGyroscope{MotionKind::Gyroscope, Sensors::kGyroscopeOn, Sensors::kGyroscopeWanted,
                                 "GyroscopeChange", {"x", "y", "z"}, "startGyroscope", 1};

}  // namespace

// ---- The compass ------------------------------------------------------------------------------

VelmoSensorReceiver::VelmoSensorReceiver() : headingAvailable(platform::HeadingProvider::headingAvailable()) {}

// Each call replaces the callback, but heading updates start only once; a second start while
// active just swaps the receiver.
bool VelmoSensorReceiver::startCompress(Block block) {
    if (!headingAvailable)
        return false;
    receiver = std::move(block);
    if (!active) {
        manager.setHeadingFilter(1.0);
        manager.startUpdatingHeading([this](const platform::HeadingReading& heading) {
            // The true heading is used when it is above 0; a true heading of 0 or less falls back
            // to the magnetic heading.
            if (receiver)
                receiver(heading.trueHeading > 0 ? heading.trueHeading : heading.magneticHeading, heading.accuracy);
        });
        active = true;
    }
    return true;
}

// The receiver is kept after a stop; the next startCompress replaces it.
void VelmoSensorReceiver::stopCompress() {
    if (headingAvailable && active) {
        manager.stopUpdatingHeading();
        active = false;
    }
}

// ---- Sensors ----------------------------------------------------------------------------------

Sensors::Sensors(ScriptMessageTarget* target) : target(target) {}

// pause stops what runs; the wanted bits are then cleared, while the on bits stay set.
Sensors::~Sensors() {
    pause();
    bits &= uint16_t(~(kAccelerometerWanted | kCompassWanted | kDeviceMotionWanted | kGyroscopeWanted));
}

double Sensors::intervalOf(int32_t code) {
    return code == 1 ? 0.02 : code == 2 ? 0.06 : 0.2;
}

void Sensors::start(int32_t kind, int32_t intervalCode) {
    double interval = intervalOf(intervalCode);
    // The velmo:: qualifier reaches the namespace-level rows, whose names the Kind enumerators
    // hide inside the class.
    const Motion* sensor = kind == kAccelerometer ? &velmo::kAccelerometer
                           : kind == kDeviceMotion ? &velmo::kDeviceMotion
                           : kind == kGyroscope    ? &velmo::kGyroscope
                                                   : nullptr;
    // A motion kind returns here whether or not the device has it; an unavailable sensor gets no
    // bits, so resume never starts it.
    if (sensor) {
        if (motion.isAvailable(sensor->kind)) {
            motion.setUpdateInterval(sensor->kind, interval);
            startMotion(*sensor);
        }
        return;
    }
    // The compass is gated on the magnetometer, and its interval is set on the magnetometer, but
    // its readings come from the heading receiver; an unknown kind does nothing.
    if (kind == kCompass && motion.isAvailable(MotionKind::Magnetometer)) {
        motion.setUpdateInterval(MotionKind::Magnetometer, interval);
        startCompass();
    }
}

// Each case clears only the wanted bit; the on bit stays, and stopMotion and the compass case test
// it before stopping anything.
void Sensors::stop(int32_t kind) {
    switch (kind) {
    case kAccelerometer: stopMotion(velmo::kAccelerometer); bits &= uint16_t(~kAccelerometerWanted); break;
    case kCompass:
        if (bits & kCompassOn)
            receiver.stopCompress();
        bits &= uint16_t(~kCompassWanted);
        break;
    case kDeviceMotion: stopMotion(velmo::kDeviceMotion); bits &= uint16_t(~kDeviceMotionWanted); break;
    case kGyroscope: stopMotion(velmo::kGyroscope); bits &= uint16_t(~kGyroscopeWanted); break;
    default: break;
    }
}

void Sensors::pause() {
    stopMotion(velmo::kAccelerometer);
    if (bits & kCompassOn)
        receiver.stopCompress();
    stopMotion(velmo::kDeviceMotion);
    stopMotion(velmo::kGyroscope);
}

// No interval is set here: each restart calls the start helper directly.
void Sensors::resume() {
    if (bits & kAccelerometerWanted)
        startMotion(velmo::kAccelerometer);
    if (bits & kCompassWanted)
        startCompass();
    if (bits & kDeviceMotionWanted)
        startMotion(velmo::kDeviceMotion);
    if (bits & kGyroscopeWanted)
        startMotion(velmo::kGyroscope);
}

void Sensors::startMotion(const Motion& sensor) {
    // The bits go up before the availability check; a sensor already active returns early, so a
    // second start only changes its interval.
    bits |= uint16_t(sensor.on | sensor.wanted);
    if (!motion.isAvailable(sensor.kind) || motion.isActive(sensor.kind))
        return;
    // The handler runs only while its updates run: the manager cancels queued readings at stop
    // and when these sensors go, so `this` is alive whenever it runs.
    motion.startUpdates(sensor.kind, [this, &sensor](const platform::MotionReading* reading, const std::string& error) {
        // A null reading is a failure: updates stop and the wanted bit is cleared, so resume does
        // not retry the sensor, while the on bit stays.
        if (!reading) {
            motion.stopUpdates(sensor.kind);
            bits &= uint16_t(~sensor.wanted);
            VELMO_LOGE("VelmoNative, %s %s", sensor.startName, error.c_str());
            return;
        }
        // For device motion, an x of 1.5708 radians is sent as about 90.
        const double values[3] = {reading->x * sensor.scale, reading->y * sensor.scale, reading->z * sensor.scale};
        send(sensor.event, sensor.names, values, 3);
    });
}

// Stops only a kind that was started at some point (its on bit) and whose updates are active.
void Sensors::stopMotion(const Motion& sensor) {
    if ((bits & sensor.on) && motion.isAvailable(sensor.kind) && motion.isActive(sensor.kind))
        motion.stopUpdates(sensor.kind);
}

// Both compass bits are set even when startCompress returns false for a device without heading,
// since its result is not read.
void Sensors::startCompass() {
    bits |= uint16_t(kCompassOn | kCompassWanted);
    receiver.startCompress([this](double heading, double accuracy) {
        static const char* const names[] = {"direction", "accuracy"};
        const double values[2] = {heading, accuracy};
        send("CompassChange", names, values, 2);
    });
}

// Builds one flat JSON object from the pairs names[i] and values[i], such as keys direction and
// accuracy for the compass; a non-finite value drops the whole event, not just its field.
void Sensors::send(const char* event, const char* const names[], const double values[], int count) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (int i = 0; i < count; ++i) {
        // JSON has no NaN or infinity: a reading that holds one is dropped.
        if (!std::isfinite(values[i])) {
            VELMO_LOGW("sensors: %s dropped, %s is not a finite number", event, names[i]);
            return;
        }
        writer.Key(names[i]);
        writer.Double(values[i]);
    }
    writer.EndObject();
    ExternalInterface::sendGlobalEvent(event, std::string_view(buffer.GetString(), buffer.GetSize()), target);
}

// Each context gets its own Sensors, with the context itself as the message target.
void useSensors(NativeContextFactories& factories) {
    factories.sensors = [](NativeContext& context) { return std::make_unique<Sensors>(&context); };
}

}  // namespace velmo
