/*
 * Serves settings from one process-wide store behind a mutex, filled lazily from the bundle's JSON
 * file on the first read that needs it. A read checks the overrides first, then the file's table,
 * and gives a null Value when neither has the key. Every load, override and clearing of overrides
 * bumps a shared generation counter. The typed getters and appIdentifier are built on get.
 */
#include "platform/foundation/Settings.h"

#include <atomic>
#include <mutex>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

struct Store {
    std::mutex mutex;
    bool loaded = false;
    Value::Dictionary file;
    Value::Dictionary overrides;
};

// Starts at 1 and only grows; it is read atomically without taking the store's mutex.
std::atomic<uint64_t> gGeneration{1};

Store& store() {
    static Store* s = new Store();  // lives for the process; read from any thread until exit
    return *s;
}

// The caller holds s.mutex. The table is cleared and marked loaded before reading, so a missing or
// bad file leaves it empty and is not retried on each get, only on reload.
void loadLocked(Store& s) {
    ++gGeneration;
    s.file.clear();
    s.loaded = true;
    std::string path = Bundle::resourcePath() + "/" + Settings::kFileName;
    std::string text;
    if (!readFileText(path, text)) {
        systemLog("Settings: cannot read %s; using no settings", path.c_str());
        return;
    }
    Value parsed;
    if (!Value::fromJson(text, parsed) || !parsed.dictionary()) {
        systemLog("Settings: %s is not a JSON object; using no settings", path.c_str());
        return;
    }
    s.file = *parsed.dictionary();
}

}  // namespace

Value Settings::get(const std::string& key) {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Overrides are checked before any load, so reading an overridden key never touches the file.
    if (auto it = s.overrides.find(key); it != s.overrides.end())
        return it->second;
    if (!s.loaded)
        loadLocked(s);
    if (auto it = s.file.find(key); it != s.file.end())
        return it->second;
    return Value();
}

bool Settings::has(const std::string& key) {
    // A key stored with a JSON null counts as absent, since get returns a null Value either way.
    return !get(key).isNull();
}

std::string Settings::getString(const std::string& key, const std::string& fallback) {
    Value v = get(key);
    return v.isNull() ? fallback : v.asString();
}

bool Settings::getBool(const std::string& key, bool fallback) {
    Value v = get(key);
    return v.isNull() ? fallback : v.asBool();
}

int64_t Settings::getInteger(const std::string& key, int64_t fallback) {
    Value v = get(key);
    return v.isNull() ? fallback : v.asInteger();
}

void Settings::override(const std::string& key, const std::string& value) {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.overrides.insert_or_assign(key, Value(value));
    ++gGeneration;
}

void Settings::clearOverrides() {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.overrides.clear();
    ++gGeneration;
}

void Settings::reload() {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    loadLocked(s);
}

uint64_t Settings::generation() {
    return gGeneration;
}

std::string Settings::appIdentifier() {
    std::string id = getString("CFBundleIdentifier", "");
    // Bytes below 0x20 and 0x7F are control characters; "my.game" passes, while "a/b" or "" falls
    // back to "velmo".
    bool safe = !id.empty() && id != "." && id != "..";
    for (unsigned char c : id)
        if (c == '/' || c < 0x20 || c == 0x7F)
            safe = false;
    if (!safe) {
        systemLog("Settings: CFBundleIdentifier \"%s\" cannot name a folder; using \"velmo\"", id.c_str());
        return "velmo";
    }
    return id;
}

}  // namespace velmo::platform
