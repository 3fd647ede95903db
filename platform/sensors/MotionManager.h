#pragma once
// Stands for CoreMotion's CMMotionManager (the accelerometer, the gyroscope and device motion)
// and CoreLocation's heading updates (HeadingProvider), fed by a MotionSource that a host or a
// test installs. The desktop has no motion hardware: with no source installed every sensor is
// unavailable, a start is ignored and no reading is ever made up.
//
// Readings go to the handler on the main queue (MainQueue), as CoreMotion delivers to
// NSOperationQueue's mainQueue. A stop, or the manager going, cancels the deliveries already
// queued: a reading never arrives after its sensor stopped. Main thread only, except
// MotionSource::deliver, which any thread may call.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmo::platform {

enum class MotionKind { Accelerometer = 0, Gyroscope = 1, DeviceMotion = 2, Magnetometer = 3 };
inline constexpr int kMotionKindCount = 4;

// One reading: the acceleration (g), the rotation rate (radians a second), or the attitude's yaw,
// pitch and roll (radians) as x, y and z.
struct MotionReading {
    double x = 0, y = 0, z = 0;
};

// A heading: CLHeading's true heading (negative when unknown), magnetic heading and accuracy, in
// degrees.
struct HeadingReading {
    double trueHeading = -1;
    double magneticHeading = 0;
    double accuracy = 0;
};

// Where readings come from.
class MotionSource {
public:
    virtual ~MotionSource() = default;
    virtual bool isAvailable(MotionKind kind) const = 0;
    virtual bool isHeadingAvailable() const = 0;

    // The installed source, or null.
    static MotionSource* installed();
    // Makes `source` the process's (null: none); the process reset removes it.
    static void install(std::shared_ptr<MotionSource> source);

    // A reading, or a failure with its description (CoreMotion's error), for every manager whose
    // updates of that kind run; queued for the main thread.
    static void deliver(MotionKind kind, const MotionReading& reading);
    static void fail(MotionKind kind, const std::string& description);
    static void deliverHeading(const HeadingReading& heading);
};

// A source whose availability is set by hand: the headless host's input file and tests.
class ScriptedMotionSource final : public MotionSource {
public:
    bool isAvailable(MotionKind kind) const override { return available[int(kind)]; }
    bool isHeadingAvailable() const override { return heading; }
    void setAvailable(MotionKind kind, bool on) { available[int(kind)] = on; }
    void setHeadingAvailable(bool on) { heading = on; }

private:
    bool available[kMotionKindCount] = {true, true, true, true};
    bool heading = true;
};

class MotionManager {
public:
    // A reading, or null with the error's description.
    using Handler = std::function<void(const MotionReading* reading, const std::string& error)>;

    MotionManager();
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool isAvailable(MotionKind kind) const;
    bool isActive(MotionKind kind) const;
    // Seconds between readings; a real source paces itself by it.
    double updateInterval(MotionKind kind) const { return intervals[int(kind)]; }
    void setUpdateInterval(MotionKind kind, double seconds) { intervals[int(kind)] = seconds; }
    // Starts the updates of an available sensor (replacing the handler of running ones).
    void startUpdates(MotionKind kind, Handler handler);
    void stopUpdates(MotionKind kind);
    // How many times updates of the kind were started (what a second start leaves alone).
    int startCount(MotionKind kind) const { return starts[int(kind)]; }

    struct Subscription;

private:
    std::shared_ptr<Subscription> running[kMotionKindCount];
    double intervals[kMotionKindCount] = {0.01, 0.01, 0.01, 0.01};
    int starts[kMotionKindCount] = {};
};

// CLLocationManager's heading updates.
class HeadingProvider {
public:
    using Handler = std::function<void(const HeadingReading& heading)>;

    HeadingProvider();
    ~HeadingProvider();
    HeadingProvider(const HeadingProvider&) = delete;
    HeadingProvider& operator=(const HeadingProvider&) = delete;

    static bool headingAvailable();
    double headingFilter() const { return filter; }
    void setHeadingFilter(double degrees) { filter = degrees; }
    void startUpdatingHeading(Handler handler);
    void stopUpdatingHeading();
    bool isUpdating() const;

    struct Subscription;

private:
    std::shared_ptr<Subscription> running;
    double filter = 1;
};

}  // namespace velmo::platform
