/*
 * Maps a machine identifier to a model name by scanning a fixed table top to bottom, where each
 * row matches either exactly or by prefix.
 */
#include "sdk/core/DeveicePlatform.h"

#include "platform/foundation/DeviceInfo.h"

namespace velmo::sdk {

namespace {

struct ModelRow {
    std::string_view machine;
    bool prefix;  // the row matches every machine name that starts with `machine`
    std::string_view name;
};

// Row order decides: the first matching row wins, so "iPhone3,1" matches the prefix row "iPhone3"
// and gives "iPhone 4".
constexpr ModelRow kModels[] = {
    {"iPhone3", true, "iPhone 4"},         {"iPhone4,1", false, "iPhone 4S"},
    {"iPhone5,1", false, "iPhone 5"},      {"iPhone5,2", false, "iPhone 5"},
    {"iPhone5,3", false, "iPhone 5C"},     {"iPhone5,4", false, "iPhone 5C"},
    {"iPhone6", true, "iPhone 5S"},        {"iPhone7,1", false, "iPhone 6 Plus"},
    {"iPhone7,2", false, "iPhone 6"},      {"i386", false, "Simulator"},
    {"x86_64", false, "Simulator"},
};

}  // namespace

std::string DeveicePlatform::platform() {
    return platformForMachine(velmo::platform::DeviceInfo::machine());
}

std::string DeveicePlatform::platformForMachine(std::string_view machine) {
    for (const ModelRow& row : kModels)
        if (row.prefix ? machine.substr(0, row.machine.size()) == row.machine : machine == row.machine)
            return std::string(row.name);
    // No row matched, so the name comes back as given, e.g. "aarch64".
    return std::string(machine);
}

}  // namespace velmo::sdk
