#pragma once
// Stands for the values the iOS build compiled into the application and for the Info.plist keys
// of its main bundle (CFBundleName, CFBundleIdentifier, CFBundleShortVersionString,
// CFBundleVersion). Both live in one JSON file of the bundle, "settings.json": a flat object of
// strings, numbers and booleans. A host may override any value for the run (the program's
// --setting key=value); an override wins over the file. Missing or malformed files give an
// empty table and a line in the system log. Callable from any thread.

#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

namespace velmo::platform {

class Settings {
public:
    static constexpr const char* kFileName = "settings.json";

    // The value under key (overrides first), or a null Value.
    static Value get(const std::string& key);
    static bool has(const std::string& key);
    // Typed reads: fallback when the key is absent; otherwise the value converted as Value's
    // as* functions do.
    static std::string getString(const std::string& key, const std::string& fallback = "");
    static bool getBool(const std::string& key, bool fallback);
    static int64_t getInteger(const std::string& key, int64_t fallback);

    // Sets a value for the rest of the run, above the file's.
    static void override(const std::string& key, const std::string& value);
    static void clearOverrides();
    // Reads the bundle's settings file again (keeps overrides).
    static void reload();
    // A number that changes whenever values may have changed (a reload, an override, clearing
    // them): readers that keep something derived from a setting check it instead of reading the
    // setting again.
    static uint64_t generation();

    // The application identifier (CFBundleIdentifier) made safe as one folder name: a value that
    // is empty, "." or "..", or holds "/" or a control character gives "velmo".
    static std::string appIdentifier();
};

}  // namespace velmo::platform
