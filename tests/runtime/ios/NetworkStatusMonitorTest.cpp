// The network status the runtime reports: the status the reachability flags mean, and the change
// callback.

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "platform/foundation/MainQueue.h"
#include "platform/net/NetworkReachability.h"
#include "runtime/ios/NetworkStatusMonitor.h"

namespace velmo::test {
namespace {

using namespace platform;

constexpr uint32_t R = kReachabilityReachable, W = kReachabilityIsWWAN, c = kReachabilityConnectionRequired,
                   C = kReachabilityConnectionOnTraffic, D = kReachabilityConnectionOnDemand,
                   i = kReachabilityInterventionRequired;

TEST(NetworkStatusMonitorTest, StatusFromFlags) {
    struct Case {
        uint32_t flags;
        NetworkStatus status;
    } cases[] = {
        {0, NotReachable},            // flight mode
        {W, NotReachable},            // a mobile interface without a route
        {R, ReachableViaWiFi},
        {R | W, ReachableViaWWAN},
        {R | W | c, ReachableViaWWAN},
        {R | c, NotReachable},        // a connection must be made first
        {R | c | C, ReachableViaWiFi},  // ... and is made on traffic
        {R | c | D, ReachableViaWiFi},
        {R | c | D | i, NotReachable},  // ... unless the user must step in
        {R | D | i, ReachableViaWiFi},
    };
    LogCapture capture;
    for (const Case& k : cases)
        EXPECT_EQ(NetworkStatusMonitor::statusFromFlags(k.flags), k.status) << "flags " << k.flags;
    capture.clear();
    NetworkStatusMonitor::statusFromFlags(R | W | c | kReachabilityIsDirect);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Reachability Flag Status: WR -c----d\n"}));
}

TEST(NetworkStatusMonitorTest, CallbackHearsChangesOfTheStatusOnly) {
    LogCapture quiet;
    auto& reachability = NetworkReachability::internet();
    reachability.injectFlags(R);
    NetworkStateListener listener;
    MainQueue::drain();
    std::vector<long> heard;
    NetworkStatusMonitor::setStatusChangeCallback([&](long status) { heard.push_back(status); });
    EXPECT_EQ(NetworkStatusMonitor::currentStatus(), ReachableViaWiFi);
    EXPECT_TRUE(heard.empty()) << "installed while the status is known: no call";

    reachability.injectFlags(R | W);  // Wi-Fi left for the mobile link
    MainQueue::drain();
    reachability.injectFlags(R | W | c);  // other flags, same status
    MainQueue::drain();
    reachability.injectFlags(0);
    EXPECT_EQ(NetworkStatusMonitor::currentStatus(), ReachableViaWWAN) << "changes arrive from the main queue";
    MainQueue::drain();
    EXPECT_EQ(heard, (std::vector<long>{ReachableViaWWAN, NotReachable}));

    NetworkStatusMonitor::setStatusChangeCallback(nullptr);
    reachability.injectFlags(R);
    MainQueue::drain();
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(NetworkStatusMonitor::currentStatus(), ReachableViaWiFi);
    reachability.injectFlags(std::nullopt);
}

}  // namespace
}  // namespace velmo::test
