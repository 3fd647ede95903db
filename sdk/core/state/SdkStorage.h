#pragma once
// Where the SDK keeps what outlives it: the application's standard user defaults (session values
// under "Qx_" keys) and its keychain (the device id, the password and the session secrets). Both
// are the platform's standard stores unless a test installs its own. Main thread, as the SDK is.

#include "platform/foundation/UserDefaults.h"
#include "platform/security/Keychain.h"

namespace velmo::sdk {

class SdkStorage {
public:
    static platform::UserDefaults& defaults();
    static platform::Keychain& keychain();
    // Other stores (not owned; they must outlive their use); null goes back to the standard one.
    static void use(platform::UserDefaults* defaults, platform::Keychain* keychain);
};

}  // namespace velmo::sdk
