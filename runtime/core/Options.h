#pragma once
// The runtime's one process-wide table of settings: option name to text value. The shell writes
// it through the facade, the player adds the application's identity, and every part of the
// runtime (and the scripts, through getOption) reads it through three typed getters. Main thread.

#include <string>
#include <unordered_map>

namespace velmo {

class Options {
public:
    static Options& shared();

    // The value under key, inserting an empty value when the key is new.
    std::string& operator[](const std::string& key);
    void set(const std::string& key, const std::string& value);
    bool has(const std::string& key) const;
    void remove(const std::string& key);
    void clear();

    std::string getString(const std::string& key, const std::string& defaultValue) const;
    // "YES" or "TRUE" in any case, or exactly "1", is true; any other present value is false.
    bool getBool(const std::string& key, bool defaultValue) const;
    // Decimal with leading blanks and one sign; reading stops at the first other character and
    // no digits at all gives 0 (not the default).
    int getInt(const std::string& key, int defaultValue) const;
    // A count or a size (0 often meaning "no bound"): getInt, with a negative value logged and
    // read as the default.
    int getCount(const std::string& key, int defaultValue) const;

    const std::unordered_map<std::string, std::string>& all() const { return values; }

    // Option names that hold keys or passwords; scripts never see them.
    static bool isSecret(const std::string& key);

private:
    Options();
    std::unordered_map<std::string, std::string> values;
};

}  // namespace velmo
