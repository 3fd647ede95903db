#pragma once
// Filling request dictionaries without losing keys whose value is missing (the mutable-dictionary
// category "HTTP" of the device build). A missing value (nil) is std::nullopt; a present value is
// set as it is. Pure.

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace velmo::sdk {

struct HTTPDictionary {
    using Dictionary = platform::Value::Dictionary;
    using OptionalValue = std::optional<platform::Value>;

    // setObject:forField: a missing value sets "" (the server receives an empty parameter).
    static void setObjectForField(Dictionary& d, const OptionalValue& value, const std::string& key);
    // setObject:forFKField: a missing value sets null.
    static void setObjectForFKField(Dictionary& d, const OptionalValue& value, const std::string& key);
    // setObject:forTMField: a missing value sets the number 0.
    static void setObjectForTMField(Dictionary& d, const OptionalValue& value, const std::string& key);
    // setObject:forOPField: a missing value leaves the key as it was.
    static void setObjectForOPField(Dictionary& d, const OptionalValue& value, const std::string& key);
};

}  // namespace velmo::sdk
