/*
 * Renders values as line-per-entry text by recursion. Containers go to descriptionWithLocale,
 * which calls description for each element; other values print as null or as their string form.
 */
#include "sdk/core/LogDescription.h"

namespace velmo::sdk {

using platform::Value;

namespace {

// Closes the description and removes the last "," (there is none for an empty container).
std::string closed(std::string text, char close) {
    text.push_back(close);
    // rfind finds the trailing comma after the last entry: "[\n\ta,\n" plus "]" becomes
    // "[\n\ta\n]". An empty array gives "[\n]" with nothing erased.
    if (size_t comma = text.rfind(','); comma != std::string::npos)
        text.erase(comma, 1);
    return text;
}

}  // namespace

std::string LogDescription::descriptionWithLocale(const Value::Dictionary& dictionary) {
    std::string text = "{\n";
    for (const auto& [key, value] : dictionary) {
        text.push_back('\t');
        text += key;
        text += " : ";
        text += description(value);
        text += ",\n";
    }
    return closed(std::move(text), '}');
}

std::string LogDescription::descriptionWithLocale(const Value::Array& array) {
    std::string text = "[\n";
    for (const Value& value : array) {
        text.push_back('\t');
        text += description(value);
        text += ",\n";
    }
    return closed(std::move(text), ']');
}

std::string LogDescription::description(const Value& value) {
    // Containers are checked before null and the string fallback, so a nested dictionary recurses
    // instead of printing as a string.
    if (const Value::Dictionary* d = value.dictionary())
        return descriptionWithLocale(*d);
    if (const Value::Array* a = value.array())
        return descriptionWithLocale(*a);
    if (value.isNull())
        return "<null>";
    return value.asString();
}

}  // namespace velmo::sdk
