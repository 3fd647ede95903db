#include "runtime/core/FileHelpers.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"

namespace velmo {

// ---- bundle and folders --------------------------------------------------------------------

std::string getBundleResourcePath() {
    return platform::Bundle::resourcePath();
}

ByteBuffer readBundleFile(const std::string& rel) {
    return readWholeFile(getBundleResourcePath() + "/" + rel);
}

bool bundleFileExists(const std::string& rel) {
    return isRegularFile(getBundleResourcePath() + "/" + rel);
}

bool isDirectoryInBundle(const std::string& rel) {
    return isDirectoryPath(getBundleResourcePath() + "/" + rel);
}

std::string getDocumentsDirectory() {
    return platform::AppFolders::documents();
}

// ---- files ---------------------------------------------------------------------------------

ByteBuffer readWholeFile(const std::string& path) {
    ByteBuffer out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || st.st_size < 0) {
        fclose(f);
        return out;
    }
    uint64_t size = uint64_t(st.st_size);
    uint8_t* block = static_cast<uint8_t*>(malloc(size + 1));
    if (!block) {
        fclose(f);
        return out;
    }
    size_t read = size ? fread(block, 1, size, f) : 0;
    fclose(f);
    block[read] = 0;
    out.fastSet(block, read);
    return out;
}

namespace {

// Opens, writes everything and closes; a short write or a failed close is a failure (a full disk
// shows up in one or the other).
bool writeWhole(const std::string& path, const char* mode, const void* bytes, uint64_t size) {
    FILE* f = fopen(path.c_str(), mode);
    if (!f)
        return false;
    bool wrote = size == 0 || fwrite(bytes, 1, size, f) == size;
    bool closed = fclose(f) == 0;
    return wrote && closed;
}

}  // namespace

bool writeFileBytes(const std::string& path, const void* bytes, uint64_t size) {
    if (!bytes && size != 0)
        return false;
    return writeWhole(path, "wb", bytes, size);
}

bool appendFileBytes(const std::string& path, const void* bytes, uint64_t size) {
    if (path.empty() || (!bytes && size != 0) || !isAbsolutePath(path))
        return false;
    return writeWhole(path, "a+", bytes, size);
}

bool removeFile(const std::string& path) {
    return remove(path.c_str()) == 0;
}

bool renameFilePath(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isDirectoryPath(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t getFileModifiedTime(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
}

bool isAbsolutePath(const std::string& path) {
    return !path.empty() && (path[0] == '/' || path[0] == '~');
}

bool isAbsolutePathC(const char* path) {
    return path && (path[0] == '/' || path[0] == '~');
}

namespace {

// mkdir that also accepts a folder another thread (or process) made in the meantime.
bool makeFolder(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && isDirectoryPath(path));
}

}  // namespace

bool createDirectories(const std::string& path) {
    if (isDirectoryPath(path))
        return true;
    std::string copy = path;
    if (!copy.empty() && copy.back() == '/')
        copy.pop_back();

    // The deepest existing ancestor: creation starts after the "/" that ends it.
    size_t start = copy.size();
    for (;;) {
        size_t slash = start == 0 ? std::string::npos : copy.rfind('/', start - 1);
        if (slash == std::string::npos)
            return false;
        start = slash;
        if (slash == 0 || isDirectoryPath(copy.substr(0, slash)))
            break;
    }
    // Each missing level, top down.
    for (size_t slash = copy.find('/', start + 1); slash != std::string::npos; slash = copy.find('/', slash + 1))
        if (!makeFolder(copy.substr(0, slash)))
            return false;
    return makeFolder(copy);
}

bool createParentDirectories(const std::string& path) {
    if (path.empty())
        return false;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    if (slash == path.size() - 1) {
        slash = path.rfind('/', slash - 1);
        if (slash == std::string::npos || slash == 0)
            return true;
    }
    return createDirectories(path.substr(0, slash));
}

FILE* openFileStream(const std::string& path, const char* mode) {
    return fopen(path.c_str(), mode);
}

}  // namespace velmo
