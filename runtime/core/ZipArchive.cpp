#include "runtime/core/ZipArchive.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

// Included by its folder: the package's own include dir holds a crypt.h that shadows glibc's.
#include <minizip/unzip.h>

#include "platform/foundation/FileWindow.h"
#include "runtime/core/Logger.h"

namespace velmo {

namespace {

// The first name buffer; longer names grow it.
constexpr size_t kNameBufferSize = 2048;
// Deflate cannot expand data by more than about 1,032 to 1 (a 258-byte match per 2 bits at
// best), so a deflated entry that claims more is forged.
constexpr uint64_t kMaxDeflateRatio = 1032;
// The piece an entry is inflated into before it is handed on: large entries never stand whole
// in memory a second time (unzReadCurrentFile takes an unsigned length anyway).
constexpr uint64_t kStreamPiece = uint64_t(1) << 20;

unzFile asUnz(void* handle) { return static_cast<unzFile>(handle); }

}  // namespace

// What minizip reads through the callbacks below: a block of memory (Debian's minizip has no
// memory I/O of its own), or a file read with pread through a read-ahead window. minizip walks
// the central directory in many small reads with a seek before each; through stdio every seek
// drops the buffer and costs system calls, five times the whole index in a measured package.
struct ZipSource {
    const uint8_t* data = nullptr;               // memory: the caller's block
    std::unique_ptr<platform::FileWindow> file;  // file: read through its window
    uint64_t size = 0;
    uint64_t position = 0;
};

namespace {

constexpr int64_t kWindowSize = 64 * 1024;

voidpf sourceOpen(voidpf opaque, const void*, int mode) {
    if (mode & ZLIB_FILEFUNC_MODE_WRITE)
        return nullptr;
    static_cast<ZipSource*>(opaque)->position = 0;
    return opaque;
}

uLong sourceRead(voidpf, voidpf stream, void* buf, uLong size) {
    ZipSource* s = static_cast<ZipSource*>(stream);
    uint64_t left = s->position < s->size ? s->size - s->position : 0;
    uint64_t count = size < left ? size : left;
    if (!s->data) {
        int64_t got = s->file->readAt(int64_t(s->position), buf, int64_t(count));
        s->position += uint64_t(got);
        return uLong(got);
    }
    if (count)
        memcpy(buf, s->data + s->position, count);
    s->position += count;
    return uLong(count);
}

uLong sourceWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T sourceTell(voidpf, voidpf stream) { return static_cast<ZipSource*>(stream)->position; }

long sourceSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    ZipSource* s = static_cast<ZipSource*>(stream);
    uint64_t base;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->size; break;
    default: return -1;
    }
    if (offset > s->size || base > s->size - offset)
        return -1;
    s->position = base + offset;
    return 0;
}

int sourceClose(voidpf, voidpf) { return 0; }
int sourceError(voidpf, voidpf) { return 0; }

uint64_t dosTimeToSeconds(const tm_unz& date) {
    struct tm t {};
    t.tm_sec = int(date.tm_sec);
    t.tm_min = int(date.tm_min);
    t.tm_hour = int(date.tm_hour);
    t.tm_mday = int(date.tm_mday);
    t.tm_mon = int(date.tm_mon);
    t.tm_year = int(date.tm_year) - 1900;  // minizip gives the full year
    t.tm_isdst = -1;
    if (t.tm_mday < 1 || t.tm_mon < 0 || t.tm_mon > 11 || t.tm_year < 70)
        return 0;
    time_t seconds = mktime(&t);
    return seconds < 0 ? 0 : uint64_t(seconds);
}

}  // namespace

ZipArchive::~ZipArchive() { close(); }

bool ZipArchive::open(const std::string& path) {
    close();
    std::unique_ptr<platform::FileWindow> file = platform::FileWindow::open(path, kWindowSize);
    if (!file)
        return false;
    source = new ZipSource;
    source->size = uint64_t(file->size());
    source->file = std::move(file);
    return openSource();
}

bool ZipArchive::openMemory(const uint8_t* data, uint64_t size) {
    close();
    if (!data || size == 0)
        return false;
    source = new ZipSource;
    source->data = data;
    source->size = size;
    return openSource();
}

bool ZipArchive::openSource() {
    zlib_filefunc64_def io{};
    io.zopen64_file = sourceOpen;
    io.zread_file = sourceRead;
    io.zwrite_file = sourceWrite;
    io.ztell64_file = sourceTell;
    io.zseek64_file = sourceSeek;
    io.zclose_file = sourceClose;
    io.zerror_file = sourceError;
    io.opaque = source;
    handle = unzOpen2_64(source, &io);
    if (!handle || !buildIndex()) {
        close();
        return false;
    }
    return true;
}

void ZipArchive::close() {
    entries.clear();
    if (handle) {
        unzClose(asUnz(handle));
        handle = nullptr;
    }
    if (source) {
        delete source;
        source = nullptr;
    }
}

bool ZipArchive::buildIndex() {
    unzFile zip = asUnz(handle);
    std::vector<char> name(kNameBufferSize);
    int rc = unzGoToFirstFile(zip);
    // An archive without entries opens fine; one whose directory cannot be walked does not.
    if (rc == UNZ_END_OF_LIST_OF_FILE)
        return true;
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        rc = unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0,
                                     nullptr, 0);
        if (rc == UNZ_OK && info.size_filename >= name.size()) {
            name.resize(info.size_filename + 1);
            rc = unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0,
                                         nullptr, 0);
        }
        if (rc != UNZ_OK)
            break;
        std::string entryName(name.data(), info.size_filename);
        if (!entryName.empty() && entryName.back() != '/') {
            if (!isContainedRelativePath(entryName)) {
                VELMO_LOGW("zip: entry \"%s\" leaves its package; skipped", entryName.c_str());
            } else if (!entries.count(entryName)) {
                unz64_file_pos position{};
                if (unzGetFilePos64(zip, &position) == UNZ_OK) {
                    ZipEntryInfo entry;
                    entry.directoryOffset = position.pos_in_zip_directory;
                    entry.entryNumber = position.num_of_file;
                    entry.uncompressedSize = info.uncompressed_size;
                    entry.compressedSize = info.compressed_size;
                    entry.time = dosTimeToSeconds(info.tmu_date);
                    entry.dosTime = uint32_t(info.dosDate);
                    entry.method = int(info.compression_method);
                    entries.emplace(std::move(entryName), entry);
                }
            }
        }
        rc = unzGoToNextFile(zip);
    }
    return rc == UNZ_END_OF_LIST_OF_FILE || !entries.empty();
}

bool ZipArchive::contains(const std::string& name) const { return entries.count(name) != 0; }

bool ZipArchive::plausibleSize(const ZipEntryInfo& info) const {
    if (info.uncompressedSize > kMaxEntrySize || info.compressedSize > source->size)
        return false;
    if (info.method == 0)
        return info.uncompressedSize == info.compressedSize;
    if (info.method == Z_DEFLATED)
        return info.uncompressedSize / kMaxDeflateRatio <= info.compressedSize;
    return true;  // minizip refuses other methods when the entry is opened
}

bool ZipArchive::readTo(const std::string& name, const ZipSink& sink) {
    auto it = entries.find(name);
    if (!handle || it == entries.end())
        return false;
    const ZipEntryInfo& info = it->second;
    if (!plausibleSize(info)) {
        VELMO_LOGE("zip: entry \"%s\" declares %llu bytes from %llu compressed; refused",
                   name.c_str(), static_cast<unsigned long long>(info.uncompressedSize),
                   static_cast<unsigned long long>(info.compressedSize));
        return false;
    }
    unzFile zip = asUnz(handle);
    unz64_file_pos position{info.directoryOffset, info.entryNumber};
    if (unzGoToFilePos64(zip, &position) != UNZ_OK)
        return false;
    if (unzOpenCurrentFile3(zip, nullptr, nullptr, 0, nullptr) != UNZ_OK)
        return false;
    const uint64_t size = info.uncompressedSize;
    std::vector<uint8_t> piece(size_t(size < kStreamPiece ? size : kStreamPiece));
    uint64_t total = 0;
    bool taken = true;
    while (total < size) {
        uint64_t want = size - total < piece.size() ? size - total : piece.size();
        int got = unzReadCurrentFile(zip, piece.data(), unsigned(want));
        if (got <= 0)
            break;
        total += uint64_t(got);
        if (!sink(piece.data(), size_t(got))) {
            taken = false;
            break;
        }
    }
    // Closing after a complete read reports a CRC mismatch.
    int closed = unzCloseCurrentFile(zip);
    return taken && closed == UNZ_OK && total == size;
}

uint8_t* ZipArchive::read(const std::string& name, uint64_t* outSize) {
    if (outSize)
        *outSize = 0;
    ZipEntryStat stat;
    getEntryInfo(name, &stat);
    // Allocated with the first piece: the declared size is trusted only once readTo found it
    // plausible.
    uint8_t* block = nullptr;
    uint64_t filled = 0;
    auto allocate = [&] {
        block = static_cast<uint8_t*>(malloc(size_t(stat.size) + 1));
        return block != nullptr;
    };
    bool read = readTo(name, [&](const uint8_t* bytes, size_t count) {
        if (!block && !allocate())
            return false;
        memcpy(block + filled, bytes, count);
        filled += count;
        return true;
    });
    if (read && !block && !allocate())
        read = false;
    if (!read) {
        free(block);
        return nullptr;
    }
    block[stat.size] = 0;
    if (outSize)
        *outSize = stat.size;
    return block;
}

void ZipArchive::getEntryInfo(const std::string& name, ZipEntryStat* out) const {
    if (!out)
        return;
    *out = ZipEntryStat{};
    auto it = entries.find(name);
    if (!handle || it == entries.end())
        return;
    out->size = it->second.uncompressedSize;
    out->time = it->second.time;
    out->dosTime = it->second.dosTime;
}

std::vector<std::string> ZipArchive::entryNames() const {
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& entry : entries)
        names.push_back(entry.first);
    return names;
}

bool isContainedRelativePath(const std::string& path) {
    // A NUL ends the name for every file call: "a.png\0/../../x" would be looked up as "a.png"
    // yet checked as something else.
    if (path.empty() || path[0] == '/' || path.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end - start == 2 && path.compare(start, 2, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace velmo
