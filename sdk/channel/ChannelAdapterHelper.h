#pragma once

#include <optional>
#include <string>

namespace velmo::sdk {

// The adapter's two flags: the login window is open; the real-name status of the last login
// (none before any, "0" after a logout).
class ChannelAdapterHelper {
public:
    static ChannelAdapterHelper& sharedInstance();

    bool hasShowLogin = false;
    std::optional<std::string> rzStatus;
};

}  // namespace velmo::sdk
