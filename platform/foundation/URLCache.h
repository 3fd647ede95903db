#pragma once
// Stands for NSURLCache's shared instance as far as the SDK sets it: a memory and a disk capacity
// and a disk path, installed as the application's shared cache. The URL loading here keeps no
// platform cache (URLSession.h), so the values are kept for whoever asks and cache nothing; the
// SDK's traffic is POST requests, which the platform's cache never stored either. Main thread.

#include <cstdint>
#include <string>

namespace velmo::platform {

struct URLCache {
    uint64_t memoryCapacity = 0;
    uint64_t diskCapacity = 0;
    std::string diskPath;

    bool operator==(const URLCache&) const = default;

    static const URLCache& shared();
    static void setShared(URLCache cache);
};

}  // namespace velmo::platform
