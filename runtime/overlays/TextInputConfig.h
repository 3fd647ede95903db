#pragma once
// The options of one keyboard-bar show, parsed from the scripts' JSON text. Pure.

#include <cstdint>
#include <string>

namespace velmo {

struct TextInputConfig {
    // Confirm types: the return key or confirm button the bar shows.
    enum Confirm : int32_t { kDone = 0, kNext = 1, kSearch = 2, kGo = 3, kSend = 4 };

    std::string defaultValue;
    int32_t confirmType = kDone;
    int32_t maxLength = -1;
    bool confirmHold = false;
    bool multiple = false;

    // False for a missing or empty text (the bar is removed then). Any other text that is no
    // JSON object gives the defaults.
    static bool parse(const std::string& text, TextInputConfig& config);
};

// The system's word for a confirm type: "Next", "Search", "Go", "Send", else "Done".
const char* confirmWord(int32_t confirmType);

}  // namespace velmo
