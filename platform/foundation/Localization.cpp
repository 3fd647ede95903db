/*
 * Supplies the language list and the built-in button titles. preferredLanguages prefers the stored
 * "AppleLanguages" array and otherwise turns the first set locale variable into a tag through
 * languageTagOfLocale. hasSystemLocalization and systemString scan one fixed table of folder, key
 * and text. The table is searched in order and folder names are compared exactly, so "english" or
 * "en" finds nothing.
 */
#include "platform/foundation/Localization.h"

#include <cstdlib>

#include "platform/foundation/UserDefaults.h"

namespace velmo::platform {

namespace {

struct SystemString {
    const char* folder;
    const char* key;
    const char* text;
};

// The titles of UIKit's standard buttons, as its localisation folders hold them.
constexpr SystemString kSystemStrings[] = {
    {"English", "Cancel", "Cancel"},   {"English", "OK", "OK"},        {"English", "Done", "Done"},
    {"French", "Cancel", "Annuler"},   {"French", "OK", "OK"},         {"French", "Done", "OK"},
    {"German", "Cancel", "Abbrechen"}, {"German", "OK", "OK"},         {"German", "Done", "Fertig"},
    {"Italian", "Cancel", "Annulla"},  {"Italian", "OK", "OK"},        {"Italian", "Done", "Fine"},
    {"Japanese", "Cancel", "キャンセル"}, {"Japanese", "OK", "OK"},      {"Japanese", "Done", "完了"},
    {"Spanish", "Cancel", "Cancelar"}, {"Spanish", "OK", "OK"},        {"Spanish", "Done", "OK"},
    {"zh_CN", "Cancel", "取消"},       {"zh_CN", "OK", "好"},          {"zh_CN", "Done", "完成"},
    {"zh_TW", "Cancel", "取消"},       {"zh_TW", "OK", "好"},          {"zh_TW", "Done", "完成"},
    // The return keys of the keyboard and the keyboard bar's confirm button.
    {"English", "Next", "Next"}, {"English", "Search", "Search"}, {"English", "Go", "Go"}, {"English", "Send", "Send"},
    {"zh_CN", "Next", "下一步"},  {"zh_CN", "Search", "搜索"},     {"zh_CN", "Go", "前往"},   {"zh_CN", "Send", "发送"},
    {"zh_TW", "Next", "下一步"},  {"zh_TW", "Search", "搜尋"},     {"zh_TW", "Go", "前往"},   {"zh_TW", "Send", "傳送"},
};

}  // namespace

std::string Localization::languageTagOfLocale(const std::string& locale) {
    // "language_TERRITORY.codeset@modifier": the codeset and modifier say nothing of the language.
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    // Empty after stripping covers "" and a bare ".UTF-8".
    if (name.empty() || name == "C" || name == "POSIX")
        return "en";
    std::string language = name.substr(0, name.find('_'));
    // Example: "zh_HK.UTF-8" gives name "zh_HK", language "zh", territory "HK", so "zh-Hant-HK";
    // "de" has no territory and stays "de".
    std::string territory = name.find('_') == std::string::npos ? "" : name.substr(name.find('_') + 1);
    if (language == "zh") {
        // Only these three territories choose Traditional; any other territory, or none, gives
        // "zh-Hans".
        bool traditional = territory == "TW" || territory == "HK" || territory == "MO";
        std::string tag = traditional ? "zh-Hant" : "zh-Hans";
        return territory.empty() ? tag : tag + "-" + territory;
    }
    return territory.empty() ? language : language + "-" + territory;
}

std::vector<std::string> Localization::preferredLanguages() {
    Value stored = UserDefaults::standard().objectForKey("AppleLanguages");
    std::vector<std::string> languages;
    if (const Value::Array* array = stored.array()) {
        for (const Value& entry : *array) {
            // Entries that are not strings, or are empty, are skipped; if none remain the
            // environment decides.
            if (const std::string* text = entry.string(); text && !text->empty())
                languages.push_back(*text);
        }
    }
    if (!languages.empty())
        return languages;
    std::string locale;
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset, so the next one is tried.
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // LANGUAGE may list several, separated by colons: the first is the preferred one.
    locale = locale.substr(0, locale.find(':'));
    // Example: LANGUAGE="fr_CA:en" is cut to "fr_CA" and gives "fr-CA"; with no variable set the
    // locale stays "" and gives "en".
    return {languageTagOfLocale(locale)};
}

bool Localization::hasSystemLocalization(const std::string& folder) {
    for (const SystemString& s : kSystemStrings) {
        // Any entry with that folder shows the folder exists, whatever its key.
        if (folder == s.folder)
            return true;
    }
    return false;
}

std::optional<std::string> Localization::systemString(const std::string& folder, const std::string& key) {
    for (const SystemString& s : kSystemStrings) {
        if (folder == s.folder && key == s.key)
            return std::string(s.text);
    }
    return std::nullopt;
}

}  // namespace velmo::platform
