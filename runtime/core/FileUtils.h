#pragma once
// How the runtime reaches files. One process-wide object keeps the work directory (the writable
// folder for the game's cache, storage and logs), the opened zip packages and their key.
//
// A read looks in three places in a fixed order: an absolute path on disk; otherwise the opened
// packages, then the application bundle. Text reads drop a UTF-8 byte-order mark, decode UTF-16
// by its mark, and convert other charsets to UTF-8; a file from a package is returned exactly as
// stored. Relative paths never leave the bundle: one with a ".." component is not read there.
//
// Reads run on the main thread and on pool workers at once; the packages are guarded by their
// registry's mutex, and the work directory and key are written only while a context starts.

#include <cstdint>
#include <string>

#include "runtime/core/ArchiveRegistry.h"
#include "runtime/core/ByteBuffer.h"

namespace velmo {

class FileUtils {
public:
    static FileUtils& shared();

    // The work directory and the package key become empty.
    void reset();
    // Stores the path with a trailing "/" (an empty path becomes "/").
    void setWorkDirectory(const std::string& path);
    const std::string& getWorkDirectory() const { return workDirectory; }
    // The RC4 key of packages opened through loadArchive: the option "encKey"; empty for plain.
    void setArchiveKey(const std::string& key) { archiveKey = key; }
    const std::string& getArchiveKey() const { return archiveKey; }

    // The file's bytes (binary), or its text as UTF-8. `charset` names the text's charset when it
    // has no byte-order mark; empty means UTF-8. An empty buffer when the file is nowhere or empty.
    ByteBuffer readFileWithCharset(const std::string& path, bool binary, const std::string& charset);
    ByteBuffer readFromArchives(const std::string& path);

    // A regular file at an absolute path; otherwise an entry of an opened package or a regular
    // file in the bundle.
    bool exists(const std::string& path);
    bool archivesContain(const std::string& path);
    // A directory at an absolute path, or in the bundle for a relative one.
    bool isDirectory(const std::string& path);

    bool writeFile(const std::string& path, const void* bytes, uint64_t size);
    bool appendFile(const std::string& path, const void* bytes, uint64_t size);
    bool removeFile(const std::string& path);
    bool renameFile(const std::string& from, const std::string& to);
    bool createDirectory(const std::string& path);
    // The folder before the last "/" exists afterwards; false for a path without "/".
    bool createParentDirectory(const std::string& path);

    // Opens a package under the package key and appends it to the registry.
    bool loadArchive(const std::string& path);
    void closeArchives();
    // Uncompressed size and time of the entry in the first package that holds it; zero for none.
    ZipEntryStat getArchiveEntryInfo(const std::string& path);
    ArchiveRegistry& archives() { return archiveRegistry; }

    // Text bytes as a text read gives them: the UTF-8 mark dropped, UTF-16 by its mark and
    // other charsets converted to UTF-8. `path` only names the file in log lines.
    ByteBuffer decodeText(ByteBuffer bytes, const std::string& path, const std::string& charset);

private:
    FileUtils() = default;

    std::string workDirectory;
    ArchiveRegistry archiveRegistry;
    std::string archiveKey;
};

}  // namespace velmo
