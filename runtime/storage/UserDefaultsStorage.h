#pragma once
// The default localStorage backend: the user-defaults suite named by the game's storage
// identifier, every key and value a string entry of the suite. The suites live in one store file
// in the work folder (platform/foundation/UserDefaultsSuite.h), so a storage identifier is a value
// in a table and never a file name.
//
// Its key list is the same document as SqliteStorage's: the suite's keys, and as "currentSize" the
// bytes of its keys and values in KiB (truncated).

#include <string>

#include "platform/foundation/UserDefaultsSuite.h"
#include "runtime/storage/LocalStorage.h"

namespace velmo {

class UserDefaultsStorage final : public LocalStorage {
public:
    // The suite `suiteName` in the store file at storePath.
    UserDefaultsStorage(const std::string& storePath, const std::string& suiteName);

    std::string getItemKeyList() override;
    void setItem(const std::string& key, const std::string& value) override;
    std::string getItem(const std::string& key, bool& absent) override;
    void removeItem(const std::string& key) override;
    void clear() override;
    uint64_t storedBytes() override;

    // The store file's name inside the work folder.
    static constexpr const char* kStoreFileName = "UserDefaults.sqlite";

private:
    platform::UserDefaultsSuite suite;
};

}  // namespace velmo
