#pragma once
// Stands for the Security framework's keychain as the SDK uses it: generic-password items found by
// service and account, added or replaced (SecItemAdd after SecItemDelete, made one step), copied
// (SecItemCopyMatching with one result and its data) and deleted (SecItemDelete). An item's data is
// a Value, where the device held an archived object.
//
// Store: one file per item in <Library>/Keychain/, the folder 0700 and every file 0600, named by
// the hexadecimal SHA-256 of the service and the account (so no service or account text ever
// steers a path), holding one JSON object {"service", "account", "data"}. A write replaces the
// file atomically: a failed write leaves the previous item whole.
//
// Limits, unlike the device's keychain: the items are NOT encrypted at rest. They are protected
// by the file modes alone, so anyone who can read the user's files (the user, root, a backup of
// the home folder) can read them. There is no lock state, so "accessible after first unlock" and
// the other accessibility classes do not exist here; no access groups, no synchronisation between
// devices, and items stay when the application is removed only as far as its home folder does.
// One process owns the store; other processes writing it at the same time are not guarded against.
//
// Thread-safe.

#include <mutex>
#include <string>

#include "platform/foundation/Value.h"

namespace velmo::platform {

// What a keychain call reports (the device's OSStatus codes of the same meaning).
enum class KeychainStatus {
    Success,       // errSecSuccess
    ItemNotFound,  // errSecItemNotFound
    IOFailed,      // errSecIO: the folder or the item file could not be made, written or removed
    DecodeFailed,  // errSecDecode: the item file is not a keychain item (nothing is logged here)
};

// A generic-password item's identity.
struct KeychainQuery {
    std::string service;
    std::string account;
};

class Keychain {
public:
    // The application's keychain, in <Library>/Keychain.
    static Keychain& standard();

    // A keychain in `folder` (made, with mode 0700, at the first write).
    explicit Keychain(std::string folder);
    Keychain(const Keychain&) = delete;
    Keychain& operator=(const Keychain&) = delete;

    // Stores the item's data, replacing the item's earlier data in one step. On IOFailed the
    // earlier item, if any, is still there.
    KeychainStatus addOrReplace(const KeychainQuery& query, const Value& data);
    // The item's data into out (untouched unless Success).
    KeychainStatus copy(const KeychainQuery& query, Value& out) const;
    KeychainStatus remove(const KeychainQuery& query);

    const std::string& folderPath() const { return folder; }
    // The file that holds (or would hold) the item.
    std::string itemPath(const KeychainQuery& query) const;

private:
    bool makeFolder() const;

    std::string folder;
    mutable std::mutex mutex;
};

}  // namespace velmo::platform
