// The sensors over a scripted motion source: intervals, the flag bits through start, stop,
// pause and resume, failures, the readings' JSON and the deliveries a stop cancels.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/SystemLog.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/sensors/Sensors.h"

namespace velmo {
namespace {

using platform::MotionKind;
using platform::MotionSource;

// Records every JSON message delivered to the scripts and reports each one as handled.
class RecordingTarget final : public ScriptMessageTarget {
public:
    bool isDebugMode() const override { return false; }
    bool invokeCallback(const std::string& json) override {
        messages.push_back(json);
        return true;
    }
    std::vector<std::string> messages;
};

class SensorsTest : public ::testing::Test {
protected:
    // The scripted source lets tests push readings, headings and failures by hand. Log lines are
    // captured for the logged() checks.
    void SetUp() override {
        source = std::make_shared<platform::ScriptedMotionSource>();
        MotionSource::install(source);
        platform::setSystemLogSink([this](std::string_view line) { logLines.emplace_back(line); });
    }
    void TearDown() override {
        // The log sink is unhooked first. Queued main-queue work is then discarded so nothing runs
        // after the test. Finally process-wide state is reset for the next test.
        platform::setSystemLogSink(nullptr);
        platform::MainQueue::discardAll();
        platform::ProcessReset::runAll();
    }
    // The events the scripts received, as their global event texts.
    std::vector<std::string> events() {
        // Readings reach the target only through the main queue, so it is drained first. Clearing
        // the messages makes each call return only new events.
        platform::MainQueue::drain();
        std::vector<std::string> out;
        for (const std::string& message : target.messages)
            out.push_back(message);
        target.messages.clear();
        return out;
    }
    bool logged(const std::string& part) const {
        for (const std::string& line : logLines) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    std::shared_ptr<platform::ScriptedMotionSource> source;
    RecordingTarget target;
    std::vector<std::string> logLines;
};

// Builds the expected message text with the same helpers the code uses, so tests compare whole
// messages.
std::string globalEvent(const std::string& cmd, const std::string& data) {
    return ExternalInterface::messageJson(ExternalInterface::kGlobalEventName,
                                          ExternalInterface::globalEventText(cmd, data));
}

TEST_F(SensorsTest, IntervalCodesAndASecondStartThatChangesOnlyTheInterval) {
    Sensors sensors(&target);
    // Codes 1, 2 and 3 set 0.02, 0.06 and 0.2 seconds, and 0 also gives 0.2. Starting again only
    // changes the interval: the start count stays 1.
    const std::pair<int, double> codes[] = {{1, 0.02}, {2, 0.06}, {3, 0.2}, {0, 0.2}};
    for (auto [code, seconds] : codes) {
        sensors.start(Sensors::kAccelerometer, code);
        EXPECT_DOUBLE_EQ(sensors.motionManager().updateInterval(MotionKind::Accelerometer), seconds) << code;
    }
    EXPECT_EQ(sensors.motionManager().startCount(MotionKind::Accelerometer), 1);
    EXPECT_EQ(sensors.flags(), Sensors::kAccelerometerOn | Sensors::kAccelerometerWanted);
}

TEST_F(SensorsTest, AReadingReachesTheScriptsAsAGlobalEvent) {
    Sensors sensors(&target);
    sensors.start(Sensors::kAccelerometer, 1);
    sensors.start(Sensors::kDeviceMotion, 1);
    MotionSource::deliver(MotionKind::Accelerometer, {0, -1, 0});
    // Device motion arrives in radians and is sent in degrees: π becomes 180.0 and −π/2 becomes
    // −90.0. Values print with at least one decimal.
    MotionSource::deliver(MotionKind::DeviceMotion, {3.141592653589793, 0, -3.141592653589793 / 2});
    EXPECT_EQ(events(), (std::vector<std::string>{
                            globalEvent("AccelerometerChange", R"({"x":0.0,"y":-1.0,"z":0.0})"),
                            globalEvent("DeviceMotionChange", R"({"alpha":180.0,"beta":0.0,"gamma":-90.0})"),
                        }));
}

TEST_F(SensorsTest, TheCompassTakesTheMagneticHeadingWhenTheTrueOneIsUnknown) {
    Sensors sensors(&target);
    sensors.start(Sensors::kCompass, 3);
    EXPECT_TRUE(sensors.compass().isActive());
    // A true heading of -1 counts as unknown, so the magnetic 42 is sent. The second reading's
    // true heading of 90 is used as is.
    MotionSource::deliverHeading({-1, 42, 5});
    MotionSource::deliverHeading({90, 42, 5});
    EXPECT_EQ(events(), (std::vector<std::string>{
                            globalEvent("CompassChange", R"({"direction":42.0,"accuracy":5.0})"),
                            globalEvent("CompassChange", R"({"direction":90.0,"accuracy":5.0})"),
                        }));
}

TEST_F(SensorsTest, AStoppedSensorStaysStoppedThroughPauseAndResume) {
    Sensors sensors(&target);
    sensors.start(Sensors::kAccelerometer, 1);
    sensors.start(Sensors::kGyroscope, 2);
    // After the stop, the flags keep kAccelerometerOn but lose kAccelerometerWanted. Resume
    // restarts only the gyroscope, at its own 0.06 s interval.
    sensors.stop(Sensors::kAccelerometer);
    sensors.pause();
    EXPECT_FALSE(sensors.motionManager().isActive(MotionKind::Gyroscope));
    sensors.resume();
    EXPECT_FALSE(sensors.motionManager().isActive(MotionKind::Accelerometer));
    EXPECT_TRUE(sensors.motionManager().isActive(MotionKind::Gyroscope));
    EXPECT_DOUBLE_EQ(sensors.motionManager().updateInterval(MotionKind::Gyroscope), 0.06);
    EXPECT_EQ(sensors.flags(), Sensors::kAccelerometerOn | Sensors::kGyroscopeOn | Sensors::kGyroscopeWanted);
}

TEST_F(SensorsTest, AFailedUpdateStopsTheSensorForGoodWithItsLogLine) {
    Sensors sensors(&target);
    sensors.start(Sensors::kGyroscope, 1);
    // A failure sends no event, logs a line naming the start call with the error text, and stops
    // the gyroscope. The later pause and resume do not bring it back.
    MotionSource::fail(MotionKind::Gyroscope, "The operation couldn't be completed.");
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(logged("VelmoNative, startGyroscope The operation couldn't be completed."));
    EXPECT_FALSE(sensors.motionManager().isActive(MotionKind::Gyroscope));
    sensors.pause();
    sensors.resume();
    EXPECT_FALSE(sensors.motionManager().isActive(MotionKind::Gyroscope));
}

TEST_F(SensorsTest, ReadingsQueuedBeforeAStopOrTheEndNeverArrive) {
    {
        Sensors sensors(&target);
        sensors.start(Sensors::kAccelerometer, 1);
        sensors.start(Sensors::kGyroscope, 1);
        MotionSource::deliver(MotionKind::Accelerometer, {1, 2, 3});
        MotionSource::deliver(MotionKind::Gyroscope, {1, 2, 3});
        // Stopping the accelerometer cancels its reading already on the queue, so only the
        // gyroscope's arrives. The gyroscope reading queued next is cancelled when sensors is
        // destroyed at the end of the scope.
        sensors.stop(Sensors::kAccelerometer);
        EXPECT_EQ(events().size(), 1u);  // the gyroscope's
        MotionSource::deliver(MotionKind::Gyroscope, {1, 2, 3});
    }
    EXPECT_TRUE(events().empty());
}

TEST_F(SensorsTest, NonFiniteValuesAreDroppedWithALogLine) {
    Sensors sensors(&target);
    sensors.start(Sensors::kAccelerometer, 1);
    // One NaN component drops the whole reading, and the log names the dropped event.
    MotionSource::deliver(MotionKind::Accelerometer, {0, std::numeric_limits<double>::quiet_NaN(), 0});
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(logged("AccelerometerChange dropped"));
}

TEST_F(SensorsTest, UnknownKindsUnavailableSensorsAndNoSourceDoNothing) {
    Sensors sensors(&target);
    // Kind 5 is ignored by both start and stop. An unavailable gyroscope sets no flags. With no
    // source installed, starts set nothing and deliveries reach no script.
    sensors.start(5, 1);
    sensors.stop(5);
    EXPECT_EQ(sensors.flags(), 0);
    source->setAvailable(MotionKind::Gyroscope, false);
    sensors.start(Sensors::kGyroscope, 1);
    EXPECT_EQ(sensors.flags(), 0);
    MotionSource::install(nullptr);
    Sensors none(&target);
    none.start(Sensors::kAccelerometer, 1);
    none.start(Sensors::kCompass, 1);
    MotionSource::deliver(MotionKind::Accelerometer, {1, 1, 1});
    MotionSource::deliverHeading({1, 1, 1});
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(none.flags(), 0);
}

TEST_F(SensorsTest, DestructionStopsEverySensor) {
    auto sensors = std::make_unique<Sensors>(&target);
    sensors->start(Sensors::kAccelerometer, 1);
    sensors->start(Sensors::kCompass, 1);
    sensors->start(Sensors::kDeviceMotion, 1);
    sensors->start(Sensors::kGyroscope, 1);
    // Destroying the object stops all four sensors, so later deliveries produce no events.
    sensors.reset();
    MotionSource::deliver(MotionKind::Accelerometer, {1, 1, 1});
    MotionSource::deliverHeading({1, 1, 1});
    EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace velmo
