#pragma once
// One zip package, read through minizip from a file or from a block of memory, with an index of
// its entries by name built once at open. Directory entries are not indexed, and of several
// entries with one name the first in the central directory wins.
//
// The package is outside input, so nothing in it is trusted: an entry's declared size must be
// plausible for the archive (no larger than its compressed size allows, no larger than 1 GiB)
// before any memory is allocated, and a read must deliver exactly that size with a matching CRC,
// else it fails. Entry names that are absolute or climb with ".." are left out of the index, so
// whoever extracts entries to disk never writes outside the target folder.
//
// No lock of its own: use it through ArchiveRegistry or from a single owner.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmo {

struct ZipSource;

// Takes one inflated piece of an entry; false stops the read.
using ZipSink = std::function<bool(const uint8_t* bytes, size_t count)>;

struct ZipEntryInfo {
    // Where minizip finds the entry again: its central directory record and entry number.
    uint64_t directoryOffset = 0;
    uint64_t entryNumber = 0;
    uint64_t uncompressedSize = 0;
    uint64_t compressedSize = 0;
    // The entry's modification time in seconds since the epoch, from its DOS date and time read
    // as local time; 0 when the date is not valid.
    uint64_t time = 0;
    uint32_t dosTime = 0;  // the same stamp as stored: date in the upper 16 bits, time below
    int method = 0;        // 0 stored, 8 deflated
};

// What getEntryInfo reports: uncompressed size and time, in that order, and the stored stamp.
struct ZipEntryStat {
    uint64_t size = 0;
    uint64_t time = 0;
    uint32_t dosTime = 0;
};

class ZipArchive {
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Closes any previous archive, opens the file and builds the index. False when the file is
    // missing or not a readable zip.
    bool open(const std::string& path);
    // The same over `size` bytes at `data`, which the caller keeps alive while the archive is open.
    bool openMemory(const uint8_t* data, uint64_t size);
    void close();
    bool isOpen() const { return handle != nullptr; }

    bool contains(const std::string& name) const;
    // The entry's bytes in a block from malloc with a NUL after the last byte (the caller frees
    // it), and its size in outSize. Null on any failure: unknown name, implausible size, inflate
    // error, short read or CRC mismatch.
    uint8_t* read(const std::string& name, uint64_t* outSize);
    // Hands the entry's bytes to `sink` piece by piece as they inflate, so no entry stands whole
    // in memory. False on any failure of read (the sink may have had pieces by then) or when
    // the sink answers false, which stops the read.
    bool readTo(const std::string& name, const ZipSink& sink);
    // Size and time of the entry; all zero for an unknown name or a closed archive.
    void getEntryInfo(const std::string& name, ZipEntryStat* out) const;

    size_t entryCount() const { return entries.size(); }
    // The indexed names (file entries that stay inside the package), in no particular order.
    std::vector<std::string> entryNames() const;

    // No entry of a package may be larger than this: far beyond any game resource, and small
    // enough that a forged size cannot exhaust memory.
    static constexpr uint64_t kMaxEntrySize = uint64_t(1) << 30;

private:
    bool openSource();
    bool buildIndex();
    bool plausibleSize(const ZipEntryInfo& info) const;

    ZipSource* source = nullptr;  // the file or memory minizip reads, null when closed
    std::unordered_map<std::string, ZipEntryInfo> entries;
    void* handle = nullptr;  // minizip's unzFile
};

// True for a relative path that stays inside its root: not empty, not starting with "/", without
// a ".." component and without a NUL byte.
bool isContainedRelativePath(const std::string& path);

}  // namespace velmo
