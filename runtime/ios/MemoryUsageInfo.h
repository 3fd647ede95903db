#pragma once
// The low-memory monitor the player reads once a frame and hands to the texture cache. A memory
// warning makes it low; it stays low while warnings keep coming and goes back to normal at the
// first reading with no new warning and less than 40 % of physical memory resident.
//
// Warnings arrive as the application's memory-warning notification, from the host
// (postMemoryWarning, any thread) or from a signal (SIGUSR2 by default; JavaScriptCore owns
// SIGUSR1). Both only set an atomic flag, which is async-signal-safe;
// the monitor folds it in on the main thread. Resident and physical memory come from the device
// helpers (getResidentMemoryBytes, getPhysicalMemoryBytes).

#include <atomic>
#include <csignal>
#include <cstdint>

namespace velmo {

// The notification the application posts when the system warns of low memory.
inline constexpr const char* kMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";

class MemoryUsageInfo {
public:
    MemoryUsageInfo() = default;
    virtual ~MemoryUsageInfo();
    MemoryUsageInfo(const MemoryUsageInfo&) = delete;
    MemoryUsageInfo& operator=(const MemoryUsageInfo&) = delete;

    // Clears both flags, records the physical memory size and observes the memory-warning
    // notification.
    void init();
    // Marks a warning for the next lowMemory reading. Main thread.
    void handleMemoryWarning();
    // The low-memory state after folding in pending warnings. Main thread, once a frame.
    bool lowMemory();

    // Physical memory in MiB.
    virtual double getTotalMemorySize();
    // The process's resident memory in MiB; 0.0 when it cannot be read.
    virtual double usedMemory();

    // A memory warning from anywhere: a host hook, another thread or a signal handler.
    static void postMemoryWarning();
    // Routes `signo` to postMemoryWarning. SIGUSR1 is refused (JavaScriptCore's). False when the
    // handler could not be installed.
    static bool installSignalHandler(int signo = SIGUSR2);

private:
    bool _didReceiveMemoryWarning = false;
    bool _lowMemory = false;
    double _totalMemory = 0.0;
    uint64_t observer = 0;
};

}  // namespace velmo
