#include "runtime/core/Options.h"

#include <strings.h>

#include <climits>
#include <cstdlib>

namespace velmo {

Options& Options::shared() {
    static Options* instance = new Options();  // lives for the process, like the rest of the shell
    return *instance;
}

Options::Options() {
    values.max_load_factor(1.0f);
}

std::string& Options::operator[](const std::string& key) {
    return values[key];
}

void Options::set(const std::string& key, const std::string& value) {
    values[key] = value;
}

bool Options::has(const std::string& key) const {
    return values.find(key) != values.end();
}

void Options::remove(const std::string& key) {
    values.erase(key);
}

void Options::clear() {
    values.clear();
}

std::string Options::getString(const std::string& key, const std::string& defaultValue) const {
    auto it = values.find(key);
    return it == values.end() ? defaultValue : it->second;
}

bool Options::getBool(const std::string& key, bool defaultValue) const {
    auto it = values.find(key);
    if (it == values.end())
        return defaultValue;
    const std::string& v = it->second;
    return strcasecmp(v.c_str(), "YES") == 0 || strcasecmp(v.c_str(), "TRUE") == 0 || v == "1";
}

int Options::getInt(const std::string& key, int defaultValue) const {
    auto it = values.find(key);
    if (it == values.end())
        return defaultValue;
    // strtol gives the decimal prefix (blanks, one sign, digits) and 0 without digits; values
    // outside int saturate instead of wrapping.
    long v = strtol(it->second.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

bool Options::isSecret(const std::string& key) {
    if (key == "encKey")
        return true;
    std::string lower;
    lower.reserve(key.size());
    for (char c : key)
        lower.push_back(char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    static const char* const markers[] = {"key", "password", "passwd", "secret", "token"};
    for (const char* m : markers)
        if (lower.find(m) != std::string::npos)
            return true;
    return false;
}

}  // namespace velmo
