/*
 * Wraps the SDK's keychain store in three calls that name each item by one key text, used as both
 * service and account. save replaces the item in one step and logs a failure by key. load turns
 * each status into the stored value or none. A delete counts a missing item as done.
 */
#include "sdk/core/state/QxKeyChain.h"

#include "platform/foundation/SystemLog.h"
#include "sdk/core/state/SdkStorage.h"

namespace velmo::sdk {

using platform::KeychainStatus;

platform::KeychainQuery QxKeyChain::getKeychainQuery(const std::string& key) {
    return platform::KeychainQuery{key, key};
}

bool QxKeyChain::save(const std::string& key, const platform::Value& data) {
    if (SdkStorage::keychain().addOrReplace(getKeychainQuery(key), data) == KeychainStatus::Success)
        return true;
    platform::systemLog("QxKeyChain: saving %s failed; the earlier item stays", key.c_str());
    return false;
}

std::optional<platform::Value> QxKeyChain::load(const std::string& key) {
    platform::Value data;
    // Each status is handled by name. Only an absent item returns none without a log line, since
    // having no entry yet is an ordinary answer.
    switch (SdkStorage::keychain().copy(getKeychainQuery(key), data)) {
    case KeychainStatus::Success:
        return data;
    case KeychainStatus::DecodeFailed:
        platform::systemLog("Unarchive of %s failed: %s", key.c_str(), "the item is not a stored object");
        return std::nullopt;
    case KeychainStatus::IOFailed:
        platform::systemLog("QxKeyChain: reading %s failed", key.c_str());
        return std::nullopt;
    case KeychainStatus::ItemNotFound:
        break;
    }
    return std::nullopt;
}

bool QxKeyChain::deleteKeyData(const std::string& key) {
    KeychainStatus status = SdkStorage::keychain().remove(getKeychainQuery(key));
    // Deleting a key that was never saved still returns true, because only the absence of the item
    // matters.
    return status == KeychainStatus::Success || status == KeychainStatus::ItemNotFound;
}

}  // namespace velmo::sdk
