/*
 * Maps each localStorage operation onto one user-defaults suite. Every write, removal and clear is
 * followed by synchronize, so the change is written to the store file before the call returns. The
 * size and the key list both walk the suite's dictionary and count the bytes of its keys and
 * values.
 */
#include "runtime/storage/UserDefaultsStorage.h"

#include <vector>

namespace velmo {

UserDefaultsStorage::UserDefaultsStorage(const std::string& storePath, const std::string& suiteName)
    : suite(storePath, suiteName) {}

void UserDefaultsStorage::setItem(const std::string& key, const std::string& value) {
    suite.setString(key, value);
    suite.synchronize();
}

std::string UserDefaultsStorage::getItem(const std::string& key, bool& absent) {
    std::optional<std::string> value = suite.stringForKey(key);
    absent = !value;
    return value ? std::move(*value) : std::string();
}

void UserDefaultsStorage::removeItem(const std::string& key) {
    // Removing a key that is not there leaves the suite as it is, and synchronize still runs.
    if (suite.hasObjectForKey(key))
        suite.removeObjectForKey(key);
    suite.synchronize();
}

void UserDefaultsStorage::clear() {
    // Clearing drops the suite's whole persistent domain, so every key goes at once.
    suite.removePersistentDomain();
    suite.synchronize();
}

uint64_t UserDefaultsStorage::storedBytes() {
    uint64_t bytes = 0;
    for (const auto& [key, value] : suite.dictionaryRepresentation())
        bytes += key.size() + value.size();
    return bytes;
}

std::string UserDefaultsStorage::getItemKeyList() {
    std::vector<std::string> keys;
    uint64_t bytes = 0;
    for (auto& [key, value] : suite.dictionaryRepresentation()) {
        bytes += key.size() + value.size();
        keys.push_back(std::move(key));
    }
    // currentSize is in KiB and truncated: 1536 bytes of keys and values give 1, and 1023 bytes
    // give 0.
    return makeLocalStorageKeyList(int32_t(bytes / 1024), keys);
}

}  // namespace velmo
