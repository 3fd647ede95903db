// The parsers of what scripts and input files hand the text boxes, the keyboard bar and the
// headless host: the box's show and bound options, the keyboard bar's options and the input
// file's events. The first byte picks the parser; the rest is its text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/host/InputEvents.h"
#include "runtime/overlays/InputBoxOptions.h"
#include "runtime/overlays/TextInputConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0: {
        velmo::InputBoxOptions options = velmo::InputBoxOptions::parse(text);
        (void)options;
        break;
    }
    case 1: {
        velmo::BoundOptions bound = velmo::BoundOptions::parse(text);
        (void)bound;
        break;
    }
    case 2: {
        velmo::TextInputConfig config;
        velmo::TextInputConfig::parse(text, config);
        break;
    }
    default: {
        std::vector<velmo::host::InputEvent> events;
        std::string error;
        velmo::host::parseInputEvents(text, events, error);
        break;
    }
    }
    return 0;
}
