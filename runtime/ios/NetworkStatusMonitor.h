#pragma once
// Whether the device can reach the internet and through which kind of link, as the runtime
// reports it to the shell, and one callback for changes. NetworkStatusMonitor keeps the status of
// the platform's reachability of the IPv4 zero address (any route to the internet) and calls its
// status-change callback when the status (not merely the flags) changes. NetworkStateListener is
// how the player owns the service: making the listener makes the process's monitor, which then
// watches for the rest of the process.
//
// The reachability queues its changes on the main queue, so the callback runs on the main thread.
// Main thread only.

#include <cstdint>
#include <functional>

namespace velmo {

enum NetworkStatus : uint32_t {
    NotReachable = 0,
    ReachableViaWWAN = 1,
    ReachableViaWiFi = 2,
};

class NetworkStatusMonitor {
public:
    using Callback = std::function<void(long status)>;

    // Reads the status now and watches for changes. Registers itself as the process's monitor.
    NetworkStatusMonitor();
    NetworkStatusMonitor(const NetworkStatusMonitor&) = delete;
    NetworkStatusMonitor& operator=(const NetworkStatusMonitor&) = delete;

    // The process's monitor's status; NotReachable without a monitor.
    static NetworkStatus currentStatus();
    // Replaces the process's monitor's callback (an empty one removes it); nothing without a
    // monitor. A callback installed while the status is known hears only later changes.
    static void setStatusChangeCallback(Callback callback);
    // The status the reachability flags (SystemConfiguration's bits) mean; logs the flags.
    static NetworkStatus statusFromFlags(uint32_t flags);

    // The reachability's flags changed: a new status is stored and handed to the callback.
    void onReachabilityChanged(uint32_t flags);

private:
    void startNotifier();
    void replaceCallback(Callback callback);

    Callback statusChangeCallback;
    NetworkStatus status = NotReachable;
};

class NetworkStateListener {
public:
    // Makes the process's monitor when there is none yet: one monitor watches for the whole
    // process, however often the player is made again.
    NetworkStateListener();
    void init() {}
};

}  // namespace velmo
