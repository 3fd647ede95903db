#include "runtime/ios/MemoryUsageInfo.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemLog.h"
#include "runtime/core/DeviceHelpers.h"
#include "runtime/core/Logger.h"

namespace velmo {

namespace {

constexpr double kBytesPerMiB = 1048576.0;
// Back to normal below this share of physical memory.
constexpr double kRecoveryShare = 0.4;

std::atomic<bool> gPendingWarning{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void onWarningSignal(int) { gPendingWarning.store(true, std::memory_order_relaxed); }

}  // namespace

MemoryUsageInfo::~MemoryUsageInfo() {
    if (observer)
        platform::NotificationCenter::defaultCenter().removeObserver(observer);
}

void MemoryUsageInfo::init() {
    _didReceiveMemoryWarning = false;
    _lowMemory = false;
    _totalMemory = getTotalMemorySize();
    if (!observer) {
        // Notifications are delivered on the posting thread, so only the atomic flag is set.
        observer = platform::NotificationCenter::defaultCenter().addObserver(
            kMemoryWarningNotification, [](const platform::Notification&) { postMemoryWarning(); });
    }
}

void MemoryUsageInfo::handleMemoryWarning() { _didReceiveMemoryWarning = true; }

bool MemoryUsageInfo::lowMemory() {
    if (gPendingWarning.exchange(false, std::memory_order_relaxed))
        handleMemoryWarning();
    if (!_lowMemory && _didReceiveMemoryWarning) {
        _lowMemory = true;
        platform::systemLogText("_lowMemory = true;");
        _didReceiveMemoryWarning = false;
    } else if (_lowMemory && _didReceiveMemoryWarning) {
        // A warning while low keeps this reading low. The mark is consumed here too: left set, it
        // would hold the monitor low for the rest of the run and make the texture cache evict on
        // every frame.
        _didReceiveMemoryWarning = false;
    } else if (_lowMemory) {
        if (usedMemory() < kRecoveryShare * _totalMemory) {
            _lowMemory = false;
            platform::systemLogText("_lowMemory = false;");
        }
    }
    return _lowMemory;
}

double MemoryUsageInfo::getTotalMemorySize() {
    return double(getPhysicalMemoryBytes()) / kBytesPerMiB;
}

double MemoryUsageInfo::usedMemory() {
    return double(getResidentMemoryBytes()) / kBytesPerMiB;
}

void MemoryUsageInfo::postMemoryWarning() { gPendingWarning.store(true, std::memory_order_relaxed); }

bool MemoryUsageInfo::installSignalHandler(int signo) {
    if (signo == SIGUSR1) {
        VELMO_LOGE("memory warning signal: SIGUSR1 belongs to JavaScriptCore");
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onWarningSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(signo, &action, nullptr) == 0;
}

}  // namespace velmo
