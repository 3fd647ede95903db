#include "runtime/core/Options.h"

#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/core/Logger.h"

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

int Options::getCount(const std::string& key, int defaultValue) const {
    int value = getInt(key, defaultValue);
    if (value >= 0)
        return value;
    VELMO_LOGW("%s %d is no count or size; %d it is", key.c_str(), value, defaultValue);
    return defaultValue;
}

bool Options::isSecret(const std::string& key) {
    // The name is read as words: split at anything not a letter or digit and where a lower-case
    // letter meets an upper-case one ("encKey" is enc|key, "API_KEY" api|key). A word that ends
    // in a secret's name marks the option ("apikey", "userPassword"); a word that only begins
    // with one does not ("keyboardHeight").
    static const char* const markers[] = {"key", "password", "passwd", "pwd", "secret", "token"};
    auto wordIsSecret = [](const std::string& word) {
        for (const char* m : markers) {
            size_t n = strlen(m);
            if (word.size() >= n && word.compare(word.size() - n, n, m) == 0)
                return true;
        }
        return false;
    };
    std::string word;
    char previous = 0;
    for (char c : key) {
        bool upper = c >= 'A' && c <= 'Z';
        bool alnum = upper || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        bool boundary = !alnum || (upper && previous >= 'a' && previous <= 'z');
        if (boundary && !word.empty()) {
            if (wordIsSecret(word))
                return true;
            word.clear();
        }
        if (alnum)
            word.push_back(upper ? char(c - 'A' + 'a') : c);
        previous = c;
    }
    return wordIsSecret(word);
}

}  // namespace velmo
