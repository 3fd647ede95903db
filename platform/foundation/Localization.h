#pragma once
// Stands for the two localisation sources the runtime reads: the user's preferred languages (the
// user defaults array "AppleLanguages") and the system's own user-interface strings (the
// ".lproj" folders of UIKit's bundle).
//
// Languages: "AppleLanguages" in the standard user defaults when the application stored one;
// otherwise the POSIX locale of the session (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, first set
// wins) as a language tag in the platform's form: "zh_CN.UTF-8" becomes "zh-Hans-CN", "zh_TW"
// "zh-Hant-TW", "fr_FR" "fr-FR"; "C", "POSIX" or nothing gives "en".
//
// System strings: a small table of the button titles the runtime shows ("Cancel", "OK",
// "Done"), in the localisation folders UIKit shipped under these names: "English", "French",
// "German", "Italian", "Japanese", "Spanish", "zh_CN", "zh_TW". Any other folder does not exist.

#include <optional>
#include <string>
#include <vector>

namespace velmo::platform {

class Localization {
public:
    // The preferred languages, most preferred first; never empty.
    static std::vector<std::string> preferredLanguages();
    // A POSIX locale name as a language tag (see the top of this file).
    static std::string languageTagOfLocale(const std::string& locale);

    // Whether the system strings have a localisation folder of this name.
    static bool hasSystemLocalization(const std::string& folder);
    // The system's string for the key in the folder; nothing when the folder does not exist or
    // has no such key.
    static std::optional<std::string> systemString(const std::string& folder, const std::string& key);
};

}  // namespace velmo::platform
