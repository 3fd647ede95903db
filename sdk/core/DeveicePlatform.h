#pragma once
// The marketing name of the device model (the class keeps the device build's spelling). The
// machine name is the kernel's machine field, which on this platform names the processor
// ("x86_64", "aarch64"); the table's phone codes never match it, so the name is passed through,
// except that "x86_64" reads as "Simulator" as on the device's simulator. Pure; any thread.

#include <string>
#include <string_view>

namespace velmo::sdk {

class DeveicePlatform {
public:
    // The name for this machine.
    static std::string platform();
    // The name for a machine name, rows tried top to bottom; unknown names come back unchanged.
    static std::string platformForMachine(std::string_view machine);
};

}  // namespace velmo::sdk
