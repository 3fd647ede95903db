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
        if (s.*f.member == "")
            platform::systemLog("ShellSettings: no value for %s", f.key);
    }
    return s;
}

}  // namespace velmo
