/*
 * Serves the runtime's file access through one shared object. A read tries an absolute path on
 * disk, or otherwise the opened packages and then the bundle. Text reads then pass the bytes
 * through decodeText to get UTF-8. Existence and directory tests split absolute and relative paths
 * the same way. Writes, removals and folder creation go straight to the free file helpers.
 * Packages opened by loadArchive take the key stored at that moment, so setArchiveKey must come
 * before the load it applies to.
 */
#include "runtime/core/FileUtils.h"

#include <strings.h>

#include "runtime/core/FileHelpers.h"
#include "runtime/core/Logger.h"
#include "runtime/core/TextCodecs.h"

namespace velmo {

namespace {

// Matches the names case-insensitively, so "UTF-8" and "utf8" pass, while "utf_8" goes on to
// conversion.
bool isUtf8Name(const std::string& charset) {
    return strcasecmp(charset.c_str(), "utf-8") == 0 || strcasecmp(charset.c_str(), "utf8") == 0;
}

}  // namespace

// A function-local static, built once on first use even when threads reach it together.
FileUtils& FileUtils::shared() {
    static FileUtils instance;
    return instance;
}

void FileUtils::reset() {
    workDirectory.clear();
    archiveKey.clear();
}

void FileUtils::setWorkDirectory(const std::string& path) {
    VELMO_LOGW("work directory: %s", path.c_str());
    workDirectory = path;
    // The trailing "/" lets callers append a file name directly: "cache" becomes "cache/".
    if (workDirectory.empty() || workDirectory.back() != '/')
        workDirectory += '/';
}

ByteBuffer FileUtils::readFromArchives(const std::string& path) {
    ByteBuffer result;
    uint64_t size = 0;
    if (uint8_t* bytes = archiveRegistry.read(path, &size))
        result.fastSet(bytes, size);
    return result;
}

ByteBuffer FileUtils::readFileWithCharset(const std::string& path, bool binary,
                                          const std::string& charset) {
    ByteBuffer bytes;
    if (isAbsolutePath(path)) {
        bytes = readWholeFile(path);
    } else {
        // A package's file is returned exactly as stored, whatever the mode.
        bytes = readFromArchives(path);
        if (!bytes.isNull())
            return bytes;
        if (isContainedRelativePath(path))
            bytes = readBundleFile(path);
    }
    if (binary)
        return bytes;
    return decodeText(std::move(bytes), path, charset);
}

ByteBuffer FileUtils::decodeText(ByteBuffer bytes, const std::string& path,
                                 const std::string& charset) {
    const uint64_t n = bytes.size();
    const uint8_t* b = bytes.data();
    // The UTF-8 mark wins over any charset passed in: the rest is returned as UTF-8 without
    // conversion.
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        bytes.shift(3);  // keeps the NUL after the last byte; empties the buffer when nothing is left
        return bytes;
    }
    const bool littleEndian = n >= 2 && b[0] == 0xFF && b[1] == 0xFE;
    const bool bigEndian = n >= 2 && b[0] == 0xFE && b[1] == 0xFF;
    // A file that holds only a UTF-16 mark has no text and gives an empty buffer.
    if (n == 2 && (littleEndian || bigEndian))
        return ByteBuffer();
    if (n >= 3 && (littleEndian || bigEndian)) {
        // The units after the mark; an odd last byte is ignored.
        const uint64_t unitCount = (n & ~uint64_t(1)) / 2 - 1;
        uint16_t* units = reinterpret_cast<uint16_t*>(bytes.data() + 2);  // malloc'd: aligned
        // Swaps the two bytes of each unit in place, so both marks reach utf16ToUtf8String in the
        // same byte order.
        if (bigEndian) {
            for (uint64_t i = 0; i < unitCount; ++i)
                units[i] = uint16_t((units[i] >> 8) | (units[i] << 8));
        }
        std::string text = utf16ToUtf8String(units, int64_t(unitCount));
        ByteBuffer result;
        result.copy(text.data(), text.size());
        return result;
    }
    // The charset applies only to text without any mark.
    const std::string name = charset.empty() ? std::string("utf-8") : charset;
    if (n == 0)
        return ByteBuffer();
    // UTF-8 text is returned as read, with no check of its bytes.
    if (isUtf8Name(name))
        return bytes;
    size_t length = 0;
    char* converted = convertCharset(bytes.data(), size_t(n), &length, name.c_str());
    // On a failed conversion the unconverted bytes are returned, so the caller still gets the
    // file's text, just not as UTF-8.
    if (!converted) {
        VELMO_LOGE("File %s Covert to charset \"%s\" failed", path.c_str(), name.c_str());
        return bytes;
    }
    ByteBuffer result;
    result.fastSet(reinterpret_cast<uint8_t*>(converted), length);
    return result;
}

bool FileUtils::exists(const std::string& path) {
    if (path.empty())
        return false;
    if (isAbsolutePath(path))
        return isRegularFile(path);
    if (archivesContain(path))
        return true;
    // Relative paths check the packages before the bundle, the same order as reads; absolute paths
    // never consult the packages.
    return isContainedRelativePath(path) && bundleFileExists(path);
}

bool FileUtils::archivesContain(const std::string& path) { return archiveRegistry.contains(path); }

bool FileUtils::isDirectory(const std::string& path) {
    if (path.empty())
        return false;
    if (isAbsolutePath(path))
        return isDirectoryPath(path);
    // Package entries are never reported as directories.
    return isContainedRelativePath(path) && isDirectoryInBundle(path);
}

bool FileUtils::writeFile(const std::string& path, const void* bytes, uint64_t size) {
    return writeFileBytes(path, bytes, size);
}

bool FileUtils::appendFile(const std::string& path, const void* bytes, uint64_t size) {
    return appendFileBytes(path, bytes, size);
}

bool FileUtils::removeFile(const std::string& path) { return velmo::removeFile(path); }

bool FileUtils::renameFile(const std::string& from, const std::string& to) {
    return renameFilePath(from, to);
}

bool FileUtils::createDirectory(const std::string& path) { return createDirectories(path); }

bool FileUtils::createParentDirectory(const std::string& path) {
    // Unlike createParentDirectories, a path without "/" gives false here, and "/a" yields the
    // empty parent, which createDirectories refuses.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    std::string parent = path.substr(0, slash);
    return createDirectories(parent);  // which looks for the folder first
}

bool FileUtils::loadArchive(const std::string& path) { return archiveRegistry.open(path, archiveKey); }

void FileUtils::closeArchives() { archiveRegistry.closeAll(); }

// The result stays as default-constructed when no package holds the entry.
ZipEntryStat FileUtils::getArchiveEntryInfo(const std::string& path) {
    ZipEntryStat stat;
    archiveRegistry.getEntryInfo(path, &stat);
    return stat;
}

}  // namespace velmo
