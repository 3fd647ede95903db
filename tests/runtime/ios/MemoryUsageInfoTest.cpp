// The memory monitor: its low-memory hysteresis, the three ways a warning arrives (the post, the
// notification, a signal) and the process's real readings.

#include <gtest/gtest.h>

#include <csignal>

#include "platform/foundation/NotificationCenter.h"
#include "runtime/ios/MemoryUsageInfo.h"

using namespace velmo;

namespace {

class FakeMemory : public MemoryUsageInfo {
public:
    double used = 100.0;
    double getTotalMemorySize() override { return 1000.0; }
    double usedMemory() override { return used; }
};

}  // namespace

TEST(MemoryUsageInfo, LowMemoryHysteresis) {
    FakeMemory monitor;
    monitor.init();
    EXPECT_FALSE(monitor.lowMemory());
    struct Step {
        bool warning;
        double used;
        bool expectedLow;
    } steps[] = {
        {true, 100, true},    // a warning makes the next reading low
        {false, 500, true},   // 50 % resident: stays low
        {false, 400, true},   // exactly 40 % is not below
        {true, 100, true},    // a warning while low keeps that reading low
        {false, 399, false},  // first reading without a warning and below 40 %
        {false, 900, false},  // high use alone never makes it low
    };
    for (const Step& s : steps) {
        if (s.warning)
            monitor.handleMemoryWarning();
        monitor.used = s.used;
        EXPECT_EQ(monitor.lowMemory(), s.expectedLow) << "used " << s.used;
    }
}

TEST(MemoryUsageInfo, MemoryWarningFromNotificationHookAndSignal) {
    FakeMemory monitor;
    monitor.init();
    MemoryUsageInfo::postMemoryWarning();
    EXPECT_TRUE(monitor.lowMemory());
    EXPECT_FALSE(monitor.lowMemory());

    platform::NotificationCenter::defaultCenter().post(kMemoryWarningNotification);
    EXPECT_TRUE(monitor.lowMemory());
    EXPECT_FALSE(monitor.lowMemory());

    EXPECT_FALSE(MemoryUsageInfo::installSignalHandler(SIGUSR1));
    ASSERT_TRUE(MemoryUsageInfo::installSignalHandler(SIGUSR2));
    raise(SIGUSR2);
    EXPECT_TRUE(monitor.lowMemory());
    signal(SIGUSR2, SIG_DFL);
}

TEST(MemoryUsageInfo, RealMemoryReadings) {
    MemoryUsageInfo monitor;
    EXPECT_GT(monitor.getTotalMemorySize(), 0.0);
    double used = monitor.usedMemory();
    EXPECT_GT(used, 0.0);
    EXPECT_LT(used, monitor.getTotalMemorySize());
}
