#pragma once
// The opened zip packages, in opening order, behind one mutex: the main thread opens, closes and
// reads them while pool workers read them too. A lookup holds the mutex for its whole length,
// inflate included, so reads of different packages are serialised as well.
//
// A package opens from its file directly when it is plain and has an absolute path. Otherwise
// the whole file is read first (a relative path from the packages already open, then from the
// bundle, so a package may come out of another package), deciphered in memory with RC4 when a
// key is given, and kept in memory with the package. The file is read before the mutex is taken.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/ByteBuffer.h"
#include "runtime/core/ZipArchive.h"

namespace velmo {

class ArchiveRegistry {
public:
    ArchiveRegistry() = default;
    ~ArchiveRegistry() { closeAll(); }
    ArchiveRegistry(const ArchiveRegistry&) = delete;
    ArchiveRegistry& operator=(const ArchiveRegistry&) = delete;

    // Opens the package and appends it. `key` is the RC4 key, byte for byte; empty means plain.
    // False, with nothing added, when the file cannot be read or is no zip (as one deciphered
    // with the wrong key is not). The same package opened twice is listed twice.
    bool open(const std::string& path, const std::string& key);
    bool openPlain(const std::string& path) { return open(path, std::string()); }
    void closeAll();

    bool contains(const std::string& name);
    // The entry from the first package, in opening order, that reads it (a damaged copy falls
    // through to the next package): a block from malloc with a NUL after the last byte, which
    // the caller frees. Null when none does.
    uint8_t* read(const std::string& name, uint64_t* outSize);
    // Size and time of the entry in the first package that indexes it; zero when none does.
    void getEntryInfo(const std::string& name, ZipEntryStat* out);

    size_t packageCount();

private:
    struct Package {
        ZipArchive archive;
        ByteBuffer bytes;  // the (deciphered) file when opened from memory
    };
    std::mutex mutex;
    std::vector<std::unique_ptr<Package>> packages;
};

}  // namespace velmo
