#pragma once
// Stands for what UIDevice, NSProcessInfo, the sysctl "hw.machine" and the mach task information
// told the runtime about the device: who made it, what it is, which system runs on it, how much
// memory it has and how much the process holds. On Linux the answers are the machine's own, not
// an imitation of a phone: the vendor and product from the firmware's DMI table when the kernel
// exposes it, the system from /etc/os-release, the processor from uname. A value the machine
// does not give is "unknown" (or 0), never made up. The identifier for the vendor is a UUID made
// once and kept in the application's standard user defaults.

#include <cstdint>
#include <string>

namespace velmo::platform {

class DeviceInfo {
public:
    // DMI sys_vendor, else "unknown".
    static std::string vendor();
    // DMI product_name, else the processor architecture (uname machine).
    static std::string model();
    // os-release NAME ("Debian GNU/Linux"), else uname sysname ("Linux").
    static std::string systemName();
    // os-release VERSION_ID ("12"), else the kernel release (uname release).
    static std::string systemVersion();
    // uname machine: "x86_64", "aarch64", ...
    static std::string machine();
    // Physical memory in bytes; 0 when unknown.
    static uint64_t physicalMemoryBytes();
    // The process's resident memory in bytes (/proc/self/statm); 0 when it cannot be read.
    static uint64_t residentMemoryBytes();
    // The vendor identifier's UUID text, made on first use and kept under the standard user
    // defaults key "velmo.identifierForVendor".
    static std::string identifierForVendor();
};

}  // namespace velmo::platform
