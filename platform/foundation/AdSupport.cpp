/*
 * Reads the tracking flag and the identifier from the settings. It answers the zero UUID unless
 * tracking is on and the stored text has the 8-4-4-4-12 hexadecimal shape.
 */
#include "platform/foundation/AdSupport.h"

#include <cctype>

#include "platform/foundation/Settings.h"

namespace velmo::platform {

namespace {

// 8-4-4-4-12 hexadecimal digits.
bool isUuidText(const std::string& s) {
    if (s.size() != 36)
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        // Hyphens sit at 8, 13, 18 and 23; every other place must be a hex digit of either case.
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? s[i] != '-' : !isxdigit(uint8_t(s[i])))
            return false;
    }
    return true;
}

}  // namespace

bool ASIdentifierManager::isAdvertisingTrackingEnabled() {
    return Settings::getBool(kTrackingEnabledSetting, false);
}

std::string ASIdentifierManager::advertisingIdentifier() {
    if (!isAdvertisingTrackingEnabled())
        return kZeroIdentifier;
    std::string id = Settings::getString(kAdvertisingIdentifierSetting, "");
    if (!isUuidText(id))
        return kZeroIdentifier;
    // Stored lower-case text answers the same as upper-case.
    for (char& c : id)
        c = char(toupper(uint8_t(c)));
    return id;
}

}  // namespace velmo::platform
