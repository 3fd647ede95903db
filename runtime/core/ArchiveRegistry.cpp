/*
 * Keeps the opened zip packages in a list and answers every lookup by scanning that list in
 * opening order. `open` builds a Package without holding the lock, either by opening the file by
 * path or by reading the whole file into the package's own buffer, deciphering it there and
 * opening the zip over that memory. Only then is the package appended under the mutex. `closeAll`
 * swaps the list out, so the packages are destroyed only after the mutex has been released.
 */
#include "runtime/core/ArchiveRegistry.h"

#include "runtime/core/FileHelpers.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Rc4.h"

namespace velmo {

bool ArchiveRegistry::open(const std::string& path, const std::string& key) {
    auto package = std::make_unique<Package>();
    bool opened;
    // A keyed package always goes through memory, even with an absolute path, because the bytes
    // must be deciphered before the zip reader sees them.
    if (key.empty() && isAbsolutePath(path)) {
        opened = package->archive.open(path);
    } else {
        package->bytes = FileUtils::shared().readFileWithCharset(path, true, std::string());
        if (package->bytes.isNull())
            return false;
        // rc4Crypt deciphers the bytes in place. The archive then reads straight from
        // package->bytes, which is why the buffer lives in the same Package as the archive and is
        // freed with it.
        if (!key.empty())
            rc4Crypt(reinterpret_cast<const uint8_t*>(key.data()), key.size(),
                     package->bytes.data(), package->bytes.size());
        opened = package->archive.openMemory(package->bytes.data(), package->bytes.size());
    }
    if (!opened)
        return false;
    // The lock covers only the append, so pool workers' lookups are not held up while a large file
    // is read and deciphered.
    std::lock_guard<std::mutex> lock(mutex);
    packages.push_back(std::move(package));
    return true;
}

void ArchiveRegistry::closeAll() {
    std::vector<std::unique_ptr<Package>> closing;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // After the swap, `closing` owns the packages and destroys them at the end of the
        // function, outside the lock.
        closing.swap(packages);
    }
}

bool ArchiveRegistry::contains(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& package : packages)
        if (package->archive.contains(name))
            return true;
    return false;
}

uint8_t* ArchiveRegistry::read(const std::string& name, uint64_t* outSize) {
    // Zeroed before any lookup, so a caller that gets null back also sees size 0.
    if (outSize)
        *outSize = 0;
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& package : packages) {
        if (!package->archive.contains(name))
            continue;
        if (uint8_t* bytes = package->archive.read(name, outSize))
            return bytes;
    }
    return nullptr;
}

void ArchiveRegistry::getEntryInfo(const std::string& name, ZipEntryStat* out) {
    if (!out)
        return;
    *out = ZipEntryStat{};
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& package : packages) {
        // Unlike `read`, this stops at the first package that indexes the name, whatever its
        // getEntryInfo reports.
        if (package->archive.contains(name)) {
            package->archive.getEntryInfo(name, out);
            return;
        }
    }
}

size_t ArchiveRegistry::packageCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return packages.size();
}

}  // namespace velmo
