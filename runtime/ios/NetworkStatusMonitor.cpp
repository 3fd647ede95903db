/*
 * Keeps one monitor for the whole process in a file-level pointer that the static accessors read.
 * The constructor registers the monitor, hooks the internet reachability callback and reads the
 * flags once. Each reachability change is mapped to a status, and only a changed status reaches
 * the stored callback.
 */
#include "runtime/ios/NetworkStatusMonitor.h"

#include "platform/foundation/SystemLog.h"
#include "platform/net/NetworkReachability.h"

namespace velmo {

using namespace platform;

namespace {

// Set by every constructor and never cleared here, so the static accessors and
// NetworkStateListener see the last monitor made.
NetworkStatusMonitor* gMonitor = nullptr;

}  // namespace

NetworkStatusMonitor::NetworkStatusMonitor() {
    gMonitor = this;
    startNotifier();
    uint32_t flags = 0;
    // The callback is hooked before the first read. When the flags cannot be read, the status
    // starts as NotReachable.
    status = NetworkReachability::internet().getFlags(flags) ? statusFromFlags(flags) : NotReachable;
}

void NetworkStatusMonitor::startNotifier() {
    NetworkReachability::internet().setCallback([this](uint32_t flags) { onReachabilityChanged(flags); });
}

NetworkStatus NetworkStatusMonitor::currentStatus() {
    return gMonitor ? gMonitor->status : NotReachable;
}

void NetworkStatusMonitor::setStatusChangeCallback(Callback callback) {
    if (gMonitor)
        gMonitor->replaceCallback(std::move(callback));
}

void NetworkStatusMonitor::replaceCallback(Callback callback) {
    statusChangeCallback = std::move(callback);
}

NetworkStatus NetworkStatusMonitor::statusFromFlags(uint32_t flags) {
    auto bit = [flags](uint32_t mask, char set) { return (flags & mask) ? set : '-'; };
    systemLog("Reachability Flag Status: %c%c %c%c%c%c%c%c%c\n", bit(kReachabilityIsWWAN, 'W'),
              bit(kReachabilityReachable, 'R'), bit(kReachabilityTransientConnection, 't'),
              bit(kReachabilityConnectionRequired, 'c'), bit(kReachabilityConnectionOnTraffic, 'C'),
              bit(kReachabilityInterventionRequired, 'i'), bit(kReachabilityConnectionOnDemand, 'D'),
              bit(kReachabilityIsLocalAddress, 'l'), bit(kReachabilityIsDirect, 'd'));
    if (!(flags & kReachabilityReachable))
        return NotReachable;
    if (flags & kReachabilityIsWWAN)
        return ReachableViaWWAN;
    bool onDemandOrTraffic = flags & (kReachabilityConnectionOnDemand | kReachabilityConnectionOnTraffic);
    // Example: Reachable with ConnectionRequired and ConnectionOnTraffic, but without
    // InterventionRequired, gives ReachableViaWiFi. Reachable with only ConnectionRequired falls
    // through and gives NotReachable.
    if (onDemandOrTraffic && !(flags & kReachabilityInterventionRequired))
        return ReachableViaWiFi;
    return (flags & kReachabilityConnectionRequired) ? NotReachable : ReachableViaWiFi;
}

void NetworkStatusMonitor::onReachabilityChanged(uint32_t flags) {
    NetworkStatus next = statusFromFlags(flags);
    // A flag change that maps to the same status stops here, so the callback only hears of changes
    // of status.
    if (next == status)
        return;
    status = next;
    if (statusChangeCallback) {
        Callback call = statusChangeCallback;  // the callback may replace itself
        call(long(next));
    }
}

NetworkStateListener::NetworkStateListener() {
    if (!gMonitor)
        new NetworkStatusMonitor();  // registers itself; lives for the process
}

}  // namespace velmo
