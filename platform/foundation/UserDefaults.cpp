/*
 * Keeps one in-memory dictionary per named preference store and saves it as a JSON file under the
 * application's library folder. Lookups go through a process-wide registry with its own mutex,
 * which creates each store on first request; the constructor loads that store's file once. Getters
 * and setters work on the dictionary under the store's mutex, and changes mark it dirty.
 * synchronize writes the whole dictionary back only when it is dirty.
 */
#include "platform/foundation/UserDefaults.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

// Keyed by the resolved file name rather than the caller's name; unique_ptr keeps each store at a
// fixed address, so returned references stay valid as the map grows.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<UserDefaults>> suites;
};

Registry& registry() {
    static Registry* r = new Registry();  // the stores live for the process, as on iOS
    return *r;
}

// Letters, digits, "-", "_" and "." stay; every other byte (and a leading ".") becomes %XX, so
// a suite name can neither leave the folder nor name a hidden or special file.
std::string escapedFileName(const std::string& name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Example: "a/b" becomes "a%2Fb", and ".x" becomes "%2Ex" because a dot passes unescaped only
    // after the first byte.
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || (c == '.' && i > 0);
        if (plain) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    return suite(std::string());
}

UserDefaults& UserDefaults::suite(const std::string& name) {
    // The empty name becomes the application identifier before lookup, so standard() and
    // suite(appIdentifier()) return the same object.
    std::string fileName = name.empty() ? Settings::appIdentifier() : name;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The store is built while the registry lock is held, so two threads asking for a new name get
    // one object.
    auto& slot = r.suites[fileName];
    if (!slot)
        slot = std::make_unique<UserDefaults>(filePathForSuite(fileName));
    return *slot;
}

bool UserDefaults::synchronizeAll() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    bool ok = true;
    for (auto& [name, store] : r.suites)
        ok = store->synchronize() && ok;
    return ok;
}

std::string UserDefaults::filePathForSuite(const std::string& name) {
    return AppFolders::library() + "/Preferences/" + escapedFileName(name) + ".json";
}

UserDefaults::UserDefaults(std::string filePath) : path(std::move(filePath)) {
    load();
}

void UserDefaults::load() {
    std::string text;
    bool missing = false;
    // A missing file is the normal first-run case and is not logged; the store stays empty and
    // clean.
    if (!readFileText(path, text, &missing)) {
        if (!missing)
            systemLog("UserDefaults: cannot read %s; starting empty", path.c_str());
        return;
    }
    Value parsed;
    // JSON that parses to anything but an object, such as an array, is handled like unparsable
    // text.
    if (Value::fromJson(text, parsed) && parsed.dictionary()) {
        values = *parsed.dictionary();
        return;
    }
    // Keep the unreadable file for whoever wants to look at it, instead of overwriting it.
    std::string aside = path + ".corrupt";
    systemLog("UserDefaults: %s is not a JSON object; moved to %s, starting empty", path.c_str(), aside.c_str());
    std::rename(path.c_str(), aside.c_str());
}

Value UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = values.find(key);
    return it == values.end() ? Value() : it->second;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    // The lock is taken inside objectForKey; this function must not hold it too, since std::mutex
    // is not recursive.
    Value v = objectForKey(key);
    if (v.string() || v.isNumber())
        return v.asString();
    return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    return objectForKey(key).asBool();
}

int64_t UserDefaults::integerForKey(const std::string& key) const {
    return objectForKey(key).asInteger();
}

double UserDefaults::doubleForKey(const std::string& key) const {
    return objectForKey(key).asDouble();
}

std::optional<Value::Dictionary> UserDefaults::dictionaryForKey(const std::string& key) const {
    Value v = objectForKey(key);
    if (const Value::Dictionary* d = v.dictionary())
        return *d;
    return std::nullopt;
}

Value::Dictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard<std::mutex> lock(mutex);
    return values;
}

void UserDefaults::setObject(const std::string& key, Value value) {
    if (value.isNull()) {
        // Checked before locking because removeObjectForKey takes the same mutex.
        removeObjectForKey(key);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    values.insert_or_assign(key, std::move(value));
    dirty = true;
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex);
    // Erasing an absent key leaves dirty unchanged, so it causes no write.
    if (values.erase(key))
        dirty = true;
}

bool UserDefaults::synchronize() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!dirty)
        return true;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string text = Value(values).toJson();
    if (!writeFileAtomically(path, text.data(), text.size(), 0600))
        return false;
    dirty = false;
    return true;
}

}  // namespace velmo::platform
