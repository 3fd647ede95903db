#pragma once
// The device and application values the runtime reports (system information, the user agent,
// the version log line), the photo album, the development-build switch and thread names. On
// Linux the values are the machine's own (platform/foundation/DeviceInfo): the platform name is
// "linux", the architecture the processor's (uname), the model the firmware's product name.

#include <rapidjson/fwd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmo {

// The machine's maker (firmware DMI vendor), "unknown" when the machine does not say.
std::string getDeviceBrand();
// The machine's product name (firmware DMI), else its processor architecture.
std::string getDeviceModel();
// System name, one blank, system version: "Debian GNU/Linux 12".
std::string getSystemNameAndVersion();
// "linux".
std::string getPlatformName();
// The processor architecture, e.g. "x86_64" or "aarch64".
const char* getArchitectureName();
// Physical memory and the process's resident memory, in bytes; 0 when unknown.
uint64_t getPhysicalMemoryBytes();
uint64_t getResidentMemoryBytes();
// Adds the member "idfv": the vendor identifier's UUID text (made once, kept by the
// application). Does nothing when the document is not an object.
void addVendorIdJson(rapidjson::Document& document);
// Puts the encoded image into the application's photo album; false when the bytes are no image
// or cannot be stored.
bool saveImageToPhotosAlbum(const void* bytes, size_t size);
// The bundle setting "developmentBuild" (false when absent): the switch that the signing
// profile's get-task-allow entitlement was on iOS.
bool isDevelopmentBuild();
// Names the calling thread (at most 15 bytes are kept, the kernel's limit).
void setCurrentThreadName(const char* name);

}  // namespace velmo
