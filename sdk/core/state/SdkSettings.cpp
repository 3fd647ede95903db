#include "sdk/core/state/SdkSettings.h"

#include <atomic>

#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::sdk {

namespace {

// The text of a required setting. Says once that it is missing, and again only after it was
// found in between (a host that reloads its settings).
std::optional<std::string> requiredText(const char* key, std::atomic<bool>& missingLogged) {
    platform::Value v = platform::Settings::get(key);
    if (const std::string* s = v.string(); s && !s->empty()) {
        missingLogged = false;
        return *s;
    }
    if (!missingLogged.exchange(true))
        platform::systemLog("SDK: the setting %s is missing or not a text; what needs it is unavailable", key);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> SdkSettings::signAppKey() {
    static std::atomic<bool> logged{false};
    return requiredText(kSignAppKey, logged);
}

std::optional<std::string> SdkSettings::deviceIdKeychainKey() {
    static std::atomic<bool> logged{false};
    return requiredText(kDeviceIdKeychainKey, logged);
}

size_t SdkSettings::maxReplyBytes() {
    int64_t limit = platform::Settings::getInteger(kMaxReplyBytes, 0);
    return limit > 0 ? size_t(limit) : kDefaultMaxReplyBytes;
}

int64_t SdkSettings::requestDeadlineSeconds() {
    int64_t seconds = platform::Settings::getInteger(kRequestDeadline, 0);
    return seconds > 0 ? seconds : kDefaultRequestDeadlineSeconds;
}

}  // namespace velmo::sdk
