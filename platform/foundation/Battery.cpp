/*
 * Finds the first power supply under a sysfs-style root whose type is Battery, and turns its
 * status and capacity attributes into a BatteryStatus, reading the files again on each call.
 */
#include "platform/foundation/Battery.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace velmo::platform {

namespace {

// The first line of a sysfs attribute, without its line break; empty when unreadable.
std::string readAttribute(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (in)
        std::getline(in, line);
    // getline has already dropped the newline; this also strips a trailing CR or spaces.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

BatteryState stateOf(const std::string& status) {
    if (status == "Charging")
        return BatteryState::Charging;
    if (status == "Full")
        return BatteryState::Full;
    if (status == "Discharging" || status == "Not charging")
        return BatteryState::Unplugged;
    // Any other status, including the empty string of an unreadable file, stays Unknown.
    return BatteryState::Unknown;
}

}  // namespace

BatteryStatus Battery::read(const std::string& root) {
    std::vector<std::string> supplies;
    if (DIR* dir = opendir(root.c_str())) {
        while (dirent* entry = readdir(dir)) {
            // Skips ".", ".." and any hidden entry.
            if (entry->d_name[0] != '.')
                supplies.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    // Directory order is arbitrary; "BAT0" before "BAT1" keeps the answer stable.
    std::sort(supplies.begin(), supplies.end());
    for (const std::string& name : supplies) {
        std::string folder = root + "/" + name + "/";
        if (readAttribute(folder + "type") != "Battery")
            continue;
        BatteryStatus status;
        status.state = stateOf(readAttribute(folder + "status"));
        std::string capacity = readAttribute(folder + "capacity");
        char* end = nullptr;
        long percent = std::strtol(capacity.c_str(), &end, 10);
        // The whole attribute must be a number from 0 to 100, so "57" gives 0.57, while "", "57%"
        // or "120" leave the level at -1.
        if (!capacity.empty() && end && *end == '\0' && percent >= 0 && percent <= 100)
            status.level = float(percent) / 100.0f;
        // The first battery answers even when its attributes are unreadable; later supplies are
        // not consulted.
        return status;
    }
    return BatteryStatus{};
}

}  // namespace velmo::platform
