#pragma once
// The SDK's keychain entries: generic-password items whose service and account are both the
// entry's key text, holding a Value (the device archived the object; here the platform keychain
// keeps it as JSON). Entries: the device id under the "sdk.deviceIdKeychainKey" setting, and the
// signed-in account's "Qx_pwd", "Qx_sid" and "Qx_loginToken" (ShareVale).
//
// Unlike the device build, a save replaces the item in one step and reports whether it was
// stored; a failure is logged by key name (never with the value) and leaves the earlier item.
// Main thread.

#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/security/Keychain.h"

namespace velmo::sdk {

class QxKeyChain {
public:
    // The item's identity for the key (service = account = key).
    static platform::KeychainQuery getKeychainQuery(const std::string& key);
    // save:data:. True when the item now holds the data.
    static bool save(const std::string& key, const platform::Value& data);
    // load:. The stored object; none when there is no item or it cannot be read ("Unarchive of
    // <key> failed: ..." in the log for an item that is not readable).
    static std::optional<platform::Value> load(const std::string& key);
    // deleteKeyData:. True when no item remains.
    static bool deleteKeyData(const std::string& key);
};

}  // namespace velmo::sdk
