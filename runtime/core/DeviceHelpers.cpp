/*
 * Forwards the runtime's device queries to the platform foundation calls; the platform name is the
 * one constant. Only the architecture name is cached, and every other call asks the platform
 * again. `addVendorIdJson` and `setCurrentThreadName` adapt the platform's answers to rapidjson
 * documents and to pthreads.
 */
#include "runtime/core/DeviceHelpers.h"

#include <pthread.h>

#include <rapidjson/document.h>

#include <cstring>

#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/PhotoAlbum.h"
#include "platform/foundation/Settings.h"

namespace velmo {

std::string getDeviceBrand() {
    return platform::DeviceInfo::vendor();
}

std::string getDeviceModel() {
    return platform::DeviceInfo::model();
}

std::string getSystemNameAndVersion() {
    return platform::DeviceInfo::systemName() + " " + platform::DeviceInfo::systemVersion();
}

std::string getPlatformName() {
    return "linux";
}

const char* getArchitectureName() {
    // Asked once: the answer is fixed for the process and callers keep the pointer.
    static const std::string machine = platform::DeviceInfo::machine();
    return machine.c_str();
}

uint64_t getPhysicalMemoryBytes() {
    return platform::DeviceInfo::physicalMemoryBytes();
}

uint64_t getResidentMemoryBytes() {
    return platform::DeviceInfo::residentMemoryBytes();
}

void addVendorIdJson(rapidjson::Document& document) {
    if (!document.IsObject())
        return;
    std::string id = platform::DeviceInfo::identifierForVendor();
    // This rapidjson constructor copies the text into the document's allocator, so the member
    // stays valid after `id` is destroyed.
    rapidjson::Value value(id.c_str(), rapidjson::SizeType(id.size()), document.GetAllocator());
    document.AddMember("idfv", value, document.GetAllocator());
}

bool saveImageToPhotosAlbum(const void* bytes, size_t size) {
    // The platform call returns a string, and success is taken to mean that string is non-empty.
    return !platform::PhotoAlbum::saveImage(bytes, size).empty();
}

bool isDevelopmentBuild() {
    return platform::Settings::getBool("developmentBuild", false);
}

void setCurrentThreadName(const char* name) {
    if (!name)
        return;
    char shortName[16];  // the kernel keeps 15 bytes and refuses longer names outright
    // Copies at most 15 bytes and then terminates, so "rendering-worker-1" (18 bytes) is stored as
    // "rendering-worke" rather than being refused.
    strncpy(shortName, name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}

}  // namespace velmo
