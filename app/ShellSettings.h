#pragma once
// The values the shell was built with, read from the bundle's settings file (and the program's
// --setting overrides): where the game lives, how the aggregation client is started, and what the
// shell reports to the game about itself.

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

    // Reads every value; an absent one is empty and logged.
    static ShellSettings load();
};

}  // namespace velmo
