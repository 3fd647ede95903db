/*
 * Checks that the advertising identifier is given out only when the tracking setting is "true" and
 * the identifier setting holds a valid UUID, which then comes back in upper case; every other case
 * gives the zero identifier.
 */
#include <gtest/gtest.h>

#include "platform/foundation/AdSupport.h"
#include "platform/foundation/Settings.h"

using namespace velmo::platform;

namespace {

TEST(AdSupport, TheIdentifierIsZeroUnlessTrackingIsAllowed) {
    // Tracking stays enabled even when the identifier is missing or "not a uuid", yet the zero
    // identifier is still returned.
    struct Case {
        const char* tracking;
        const char* identifier;
        bool enabled;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, false, ASIdentifierManager::kZeroIdentifier},
        {"false", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", false, ASIdentifierManager::kZeroIdentifier},
        {"true", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"true", "not a uuid", true, ASIdentifierManager::kZeroIdentifier},
        {"true", nullptr, true, ASIdentifierManager::kZeroIdentifier},
    };
    for (const auto& c : cases) {
        // Clears the overrides before each case, so a setting from an earlier case cannot leak
        // into the next.
        Settings::clearOverrides();
        if (c.tracking)
            Settings::override(ASIdentifierManager::kTrackingEnabledSetting, c.tracking);
        if (c.identifier)
            Settings::override(ASIdentifierManager::kAdvertisingIdentifierSetting, c.identifier);
        EXPECT_EQ(ASIdentifierManager::isAdvertisingTrackingEnabled(), c.enabled);
        EXPECT_EQ(ASIdentifierManager::advertisingIdentifier(), c.expected);
    }
    Settings::clearOverrides();
}

}  // namespace
