#pragma once
// The values the shell was built with, read from the bundle's settings file (and the program's
// --setting overrides): where the game lives, how the aggregation client is started, and what the
// shell reports to the game about itself.

#include <cstdint>
#include <string>

namespace velmo {

struct ShellSettings {
    std::string entryUrl;            // "shell.entryUrl": the game's index page
    std::string productKey;          // "shell.productKey": 8 decimal digits
    std::string productCode;         // "shell.productCode": 32 decimal digits
    std::string agentWord;           // "shell.agentWord": names the aggregation service
    std::string gameShortName;       // "shell.gameShortName": four lower-case letters
    std::string gameHost;            // "shell.gameHost": the game's server
    std::string paymentCallbackUrl;  // "shell.paymentCallbackUrl": the order's callback URL
    // Optional (empty when absent, not logged): a folder that answers the game's URLs before the
    // network ("shell.preloadPath"), and the entry page's time-out in whole seconds, 0 for the
    // network's default ("shell.loadingTimeout").
    std::string preloadPath;
    uint64_t loadingTimeoutSeconds = 0;

    // Reads every value; an absent one is empty and logged.
    static ShellSettings load();
};

}  // namespace velmo
