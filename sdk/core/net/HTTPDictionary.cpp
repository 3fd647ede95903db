/*
 * Four setters that store a request parameter under its key, differing only in what a missing
 * value becomes: an empty string, null, the number 0, or nothing at all.
 */
#include "sdk/core/net/HTTPDictionary.h"

namespace velmo::sdk {

using platform::Value;

void HTTPDictionary::setObjectForField(Dictionary& d, const OptionalValue& value, const std::string& key) {
    // insert_or_assign overwrites a key already present, so when several setters write one key the
    // last call wins.
    d.insert_or_assign(key, value ? *value : Value(""));
}

void HTTPDictionary::setObjectForFKField(Dictionary& d, const OptionalValue& value, const std::string& key) {
    d.insert_or_assign(key, value ? *value : Value());
}

void HTTPDictionary::setObjectForTMField(Dictionary& d, const OptionalValue& value, const std::string& key) {
    d.insert_or_assign(key, value ? *value : Value(0));
}

void HTTPDictionary::setObjectForOPField(Dictionary& d, const OptionalValue& value, const std::string& key) {
    if (value)
        d.insert_or_assign(key, *value);
}

}  // namespace velmo::sdk
