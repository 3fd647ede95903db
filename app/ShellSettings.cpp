/*
 * Builds ShellSettings from the platform settings: seven required strings are read through one
 * table and each empty one is logged, then the optional preload folder and loading time-out follow
 * without that log.
 */
#include "app/ShellSettings.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemLog.h"

namespace velmo {

ShellSettings ShellSettings::load() {
    ShellSettings s;
    struct Field {
        const char* key;
        std::string ShellSettings::*member;
    };
    // Pointers to members let one loop read and check all seven required strings.
    static constexpr Field fields[] = {
        {"shell.entryUrl", &ShellSettings::entryUrl},
        {"shell.productKey", &ShellSettings::productKey},
        {"shell.productCode", &ShellSettings::productCode},
        {"shell.agentWord", &ShellSettings::agentWord},
        {"shell.gameShortName", &ShellSettings::gameShortName},
        {"shell.gameHost", &ShellSettings::gameHost},
        {"shell.paymentCallbackUrl", &ShellSettings::paymentCallbackUrl},
    };
    for (const Field& f : fields) {
        s.*f.member = platform::Settings::getString(f.key);
        // An empty value and an absent key are treated the same.
        if (s.*f.member == "")
            platform::systemLog("ShellSettings: no value for %s", f.key);
    }
    s.preloadPath = platform::Settings::getString("shell.preloadPath");
    std::string timeout = platform::Settings::getString("shell.loadingTimeout");
    // At most nine digits keeps the value below 10^9, so stoull can neither overflow nor throw:
    // "30" gives 30, while "1.5", "+5", "-3" or "1234567890" are logged and leave 0.
    if (!timeout.empty() && timeout.size() <= 9 && timeout.find_first_not_of("0123456789") == std::string::npos)
        s.loadingTimeoutSeconds = std::stoull(timeout);
    else if (!timeout.empty())
        platform::systemLog("ShellSettings: shell.loadingTimeout is whole seconds; %s ignored", timeout.c_str());
    return s;
}

}  // namespace velmo
