#pragma once
// Stands for NSUserDefaults: persistent key-value stores of the application, the standard one
// and suites by name (initWithSuiteName:). Each store is one JSON object in a file
// Library/Preferences/<name>.json under the application's home (the standard store is named by
// the application identifier); names are escaped so that any suite name stays one file in that
// folder. Values are strings, numbers, booleans, arrays and dictionaries (Value).
//
// As on iOS, setters change the store in memory and synchronize writes it; the file is replaced
// atomically, so a failed or interrupted write leaves the previous file whole. Unlike iOS nothing
// writes in the background: callers synchronize (as they did), and the host calls
// synchronizeAll when the application ends. A file that does not hold a JSON object is set aside
// as "<file>.corrupt" with a log line, and the store starts empty. Thread-safe.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace velmo::platform {

class UserDefaults {
public:
    // The application's standard store (one object for the process).
    static UserDefaults& standard();
    // The store of a suite; one object per name for the process. An empty name is the standard
    // store.
    static UserDefaults& suite(const std::string& name);
    // Writes every store made through standard or suite that has unsaved changes; true when all
    // writes succeeded.
    static bool synchronizeAll();
    // The file of a suite: <Library>/Preferences/<escaped name>.json.
    static std::string filePathForSuite(const std::string& name);

    // A store over one file, read at once (tools and tests; the shared stores come from the
    // functions above).
    explicit UserDefaults(std::string filePath);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The value under key; a null Value when there is none.
    Value objectForKey(const std::string& key) const;
    // A string value, or a number as text; nothing for other kinds and absent keys.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Conversions as Value's; false or 0 for absent keys.
    bool boolForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    std::optional<Value::Dictionary> dictionaryForKey(const std::string& key) const;
    Value::Dictionary dictionaryRepresentation() const;

    // Stores the value; a null value removes the key.
    void setObject(const std::string& key, Value value);
    void removeObjectForKey(const std::string& key);
    // Writes the store when it changed since the last write. True when the file holds the store.
    bool synchronize();

    const std::string& filePath() const { return path; }

private:
    void load();

    std::string path;
    mutable std::mutex mutex;
    Value::Dictionary values;
    bool dirty = false;
};

}  // namespace velmo::platform
