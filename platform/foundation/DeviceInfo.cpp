#include "platform/foundation/DeviceInfo.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"

namespace velmo::platform {

namespace {

// The first line of a small system file without its line break and surrounding blanks; empty
// when the file cannot be read.
std::string firstLine(const char* path) {
    FILE* f = fopen(path, "r");
    if (!f)
        return std::string();
    char buf[256];
    std::string line = fgets(buf, sizeof buf, f) ? std::string(buf) : std::string();
    fclose(f);
    size_t end = line.find_last_not_of(" \t\r\n");
    size_t begin = line.find_first_not_of(" \t");
    return end == std::string::npos ? std::string() : line.substr(begin, end - begin + 1);
}

// One key of os-release (freedesktop.org's format: KEY=value, the value optionally quoted).
std::string osRelease(const char* key) {
    FILE* f = fopen("/etc/os-release", "r");
    if (!f)
        f = fopen("/usr/lib/os-release", "r");
    if (!f)
        return std::string();
    std::string value;
    size_t keyLength = strlen(key);
    char buf[512];
    while (fgets(buf, sizeof buf, f)) {
        if (strncmp(buf, key, keyLength) != 0 || buf[keyLength] != '=')
            continue;
        std::string v = buf + keyLength + 1;
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r'))
            v.pop_back();
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) {
            std::string unquoted;
            for (size_t i = 1; i + 1 < v.size(); ++i) {
                if (v[i] == '\\' && i + 2 < v.size())
                    ++i;
                unquoted.push_back(v[i]);
            }
            v = unquoted;
        }
        value = v;
        break;
    }
    fclose(f);
    return value;
}

utsname systemUname() {
    utsname u;
    if (uname(&u) != 0)
        memset(&u, 0, sizeof u);
    return u;
}

// DMI tables hold "To be filled by O.E.M." and similar where the maker wrote nothing.
bool meaningful(const std::string& s) {
    return !s.empty() && s.find("O.E.M.") == std::string::npos && s != "Default string";
}

}  // namespace

std::string DeviceInfo::vendor() {
    std::string v = firstLine("/sys/devices/virtual/dmi/id/sys_vendor");
    return meaningful(v) ? v : "unknown";
}

std::string DeviceInfo::model() {
    std::string v = firstLine("/sys/devices/virtual/dmi/id/product_name");
    return meaningful(v) ? v : machine();
}

std::string DeviceInfo::systemName() {
    std::string v = osRelease("NAME");
    return v.empty() ? std::string(systemUname().sysname) : v;
}

std::string DeviceInfo::systemVersion() {
    std::string v = osRelease("VERSION_ID");
    return v.empty() ? std::string(systemUname().release) : v;
}

std::string DeviceInfo::machine() {
    std::string v = systemUname().machine;
    return v.empty() ? "unknown" : v;
}

uint64_t DeviceInfo::physicalMemoryBytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

// The script engine reads this as every script turn begins: one read of a file kept open costs a
// fifth of an open, read and close. A forked child opens its own (the kept one names the parent).
namespace {

std::atomic<int> gStatmFile{-1};

int statmFile() {
    static const bool forkHandled = pthread_atfork(nullptr, nullptr, [] { gStatmFile.store(-1); }) == 0;
    (void)forkHandled;
    int fd = gStatmFile.load(std::memory_order_acquire);
    if (fd >= 0)
        return fd;
    fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int expected = -1;
    if (!gStatmFile.compare_exchange_strong(expected, fd, std::memory_order_acq_rel)) {
        close(fd);  // another thread's is kept
        return expected;
    }
    return fd;
}

}  // namespace

uint64_t DeviceInfo::residentMemoryBytes() {
    int fd = statmFile();
    if (fd < 0)
        return 0;
    char text[128];
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    unsigned long long size = 0, resident = 0;
    int fields = sscanf(text, "%llu %llu", &size, &resident);
    long pageSize = sysconf(_SC_PAGESIZE);
    return fields == 2 && pageSize > 0 ? uint64_t(resident) * uint64_t(pageSize) : 0;
}

std::string DeviceInfo::identifierForVendor() {
    static constexpr const char* kKey = "velmo.identifierForVendor";
    static std::mutex mutex;  // two first callers must not make two identifiers
    std::lock_guard<std::mutex> lock(mutex);
    UserDefaults& defaults = UserDefaults::standard();
    if (std::optional<std::string> id = defaults.stringForKey(kKey); id && !id->empty())
        return *id;
    std::string id = makeUuidString();
    defaults.setObject(kKey, id);
    defaults.synchronize();
    return id;
}

}  // namespace velmo::platform
