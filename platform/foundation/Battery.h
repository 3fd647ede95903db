#pragma once
// Stands for UIDevice's battery state and level. Linux reports batteries under
// /sys/class/power_supply: the first supply whose "type" is "Battery" gives the level from its
// "capacity" (percent) and the state from its "status" ("Charging", "Full", "Discharging",
// "Not charging"). A machine without a battery (a desktop, a server, CI) answers what iOS answers
// when it cannot tell: state unknown and level -1. Monitoring needs no switch here: each read
// asks the kernel. Callable from any thread.

#include <string>

namespace velmo::platform {

enum class BatteryState { Unknown, Unplugged, Charging, Full };

struct BatteryStatus {
    BatteryState state = BatteryState::Unknown;
    float level = -1.0f;  // 0.0 to 1.0; -1 when unknown
};

class Battery {
public:
    static constexpr const char* kPowerSupplyRoot = "/sys/class/power_supply";

    // The battery as the kernel reports it under root (tests pass a folder of their own).
    static BatteryStatus read(const std::string& root = kPowerSupplyRoot);
};

}  // namespace velmo::platform
