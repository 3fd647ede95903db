#pragma once
// Stands for AdSupport's ASIdentifierManager: the advertising identifier and whether the user
// allows tracking with it. No advertising service exists here, so both come from the settings:
// "adSupport.trackingEnabled" (false when absent) and "adSupport.advertisingIdentifier" (a UUID
// text). As on the device when tracking is off, the identifier is then the zero UUID; it is also
// the zero UUID when the setting holds no UUID. Any thread.

#include <string>

namespace velmo::platform {

class ASIdentifierManager {
public:
    static constexpr const char* kTrackingEnabledSetting = "adSupport.trackingEnabled";
    static constexpr const char* kAdvertisingIdentifierSetting = "adSupport.advertisingIdentifier";
    static constexpr const char* kZeroIdentifier = "00000000-0000-0000-0000-000000000000";

    static bool isAdvertisingTrackingEnabled();
    // The identifier as upper-case UUID text.
    static std::string advertisingIdentifier();
};

}  // namespace velmo::platform
