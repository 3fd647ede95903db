/*
 * Keeps keychain items as one JSON file each, named by the SHA-256 of the item's service and
 * account. Every public call holds the object's mutex for its whole file work, so calls from
 * different threads never interleave on the same store. A write first makes sure the folder
 * exists, is a real folder and is narrowed to its owner, then replaces the item file in one step.
 * A read accepts a file only if its stored service and account equal the query's, so a file under
 * another item's name reads as DecodeFailed.
 */
#include "platform/security/Keychain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/SystemLog.h"
#include "platform/security/Digest.h"

namespace velmo::platform {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kItemMode = 0600;

}  // namespace

Keychain& Keychain::standard() {
    // Allocated and never deleted, so no destructor runs at exit and callers during static
    // destruction still find it.
    static Keychain* keychain = new Keychain(AppFolders::library() + "/Keychain");  // for the process
    return *keychain;
}

Keychain::Keychain(std::string folderPath) : folder(std::move(folderPath)) {}

// The name is always 64 hex digits plus ".json", whatever the service and account hold, so neither
// can add a path separator or "..".
std::string Keychain::itemPath(const KeychainQuery& query) const {
    // The NUL keeps ("ab", "c") and ("a", "bc") apart.
    std::string identity = query.service;
    identity.push_back('\0');
    identity += query.account;
    return folder + "/" + Sha256::hex(identity) + ".json";
}

bool Keychain::makeFolder() const {
    // EEXIST is accepted because the folder normally exists after the first write; the checks
    // below decide whether what exists is usable.
    if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
        systemLog("Keychain: cannot make %s: %s", folder.c_str(), strerror(errno));
        return false;
    }
    struct stat st;
    // lstat does not follow links, so a symbolic link in the folder's place is refused rather than
    // written through.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        systemLog("Keychain: %s is not a folder; nothing is stored", folder.c_str());
        return false;
    }
    // A folder made earlier by something else (or with a wider umask) is narrowed to its owner.
    if ((st.st_mode & 0777) != kFolderMode && chmod(folder.c_str(), kFolderMode) != 0) {
        systemLog("Keychain: cannot restrict %s to its owner: %s", folder.c_str(), strerror(errno));
        return false;
    }
    return true;
}

KeychainStatus Keychain::addOrReplace(const KeychainQuery& query, const Value& data) {
    // The JSON is built before the lock is taken, keeping the locked part to the file work.
    std::string text = Value(Value::Dictionary{{"service", Value(query.service)},
                                               {"account", Value(query.account)},
                                               {"data", data}})
                           .toJson();
    std::lock_guard<std::mutex> lock(mutex);
    if (!makeFolder())
        return KeychainStatus::IOFailed;
    // writeFileAtomically logs a failure with the file's name, which tells nothing of the item.
    if (!writeFileAtomically(itemPath(query), text.data(), text.size(), kItemMode))
        return KeychainStatus::IOFailed;
    return KeychainStatus::Success;
}

KeychainStatus Keychain::copy(const KeychainQuery& query, Value& out) const {
    std::string text;
    bool missing = false;
    std::lock_guard<std::mutex> lock(mutex);
    // readFileText sets missing for an absent file, which is an ordinary ItemNotFound, not an I/O
    // failure.
    if (!readFileText(itemPath(query), text, &missing))
        return missing ? KeychainStatus::ItemNotFound : KeychainStatus::IOFailed;
    Value item;
    if (!Value::fromJson(text, item) || !item.dictionary())
        return KeychainStatus::DecodeFailed;
    const Value::Dictionary& fields = *item.dictionary();
    auto service = fields.find("service");
    auto account = fields.find("account");
    auto data = fields.find("data");
    if (service == fields.end() || account == fields.end() || data == fields.end() ||
        service->second != Value(query.service) || account->second != Value(query.account))
        return KeychainStatus::DecodeFailed;
    // out is assigned only here, after every check passed, so any failure leaves the caller's
    // value as it was.
    out = data->second;
    return KeychainStatus::Success;
}

KeychainStatus Keychain::remove(const KeychainQuery& query) {
    std::lock_guard<std::mutex> lock(mutex);
    if (unlink(itemPath(query).c_str()) == 0)
        return KeychainStatus::Success;
    // An absent item is reported without a log line; only other unlink errors are logged.
    if (errno == ENOENT)
        return KeychainStatus::ItemNotFound;
    systemLog("Keychain: cannot remove an item from %s: %s", folder.c_str(), strerror(errno));
    return KeychainStatus::IOFailed;
}

}  // namespace velmo::platform
