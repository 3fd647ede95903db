#include "runtime/core/FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
    // Plain descriptors: a stream would ask the file's size a second time for its own buffer.
    ByteBuffer out;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0) {
        close(fd);
        return out;
    }
    uint64_t size = uint64_t(st.st_size);
    uint8_t* block = static_cast<uint8_t*>(malloc(size + 1));
    if (!block) {
        close(fd);
        return out;
    }
    uint64_t read = 0;
    while (read < size) {
        ssize_t n = ::read(fd, block + read, size_t(size - read));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        read += uint64_t(n);
    }
    close(fd);
    block[read] = 0;
    out.fastSet(block, read);
    return out;
}

namespace {
// A file created or truncated for writing.
constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
}  // namespace

bool writeAllBytes(int fd, const void* bytes, uint64_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = write(fd, next, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        next += n;
        size -= uint64_t(n);
    }
    return true;
}

ByteBuffer readSmallFile(const std::string& path) {
    // A regular file's read returns fewer bytes than asked only at its end: a read that does not
    // fill the block needs no second read to find the end. The first block is on the stack, so
    // the buffer returned is allocated once at its size (a large request would make the
    // allocator sort its free lists first).
    constexpr uint64_t kFirstBlock = 4096;
    char first[kFirstBlock];
    ByteBuffer out;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    ssize_t n;
    do
        n = ::read(fd, first, kFirstBlock);
    while (n < 0 && errno == EINTR);
    uint64_t read = n > 0 ? uint64_t(n) : 0;
    bool full = read == kFirstBlock;
    uint64_t capacity = full ? 2 * kFirstBlock : read;
    auto* block = static_cast<uint8_t*>(read > 0 ? malloc(capacity + 1) : nullptr);
    if (block)
        memcpy(block, first, read);
    // A file that fills a block goes on into one twice as large.
    while (block && full) {
        do
            n = ::read(fd, block + read, size_t(capacity - read));
        while (n < 0 && errno == EINTR);
        if (n <= 0)
            break;
        read += uint64_t(n);
        full = read == capacity;
        if (!full)
            break;
        capacity *= 2;
        auto* grown = static_cast<uint8_t*>(realloc(block, capacity + 1));
        if (!grown) {
            free(block);
            block = nullptr;
        } else {
            block = grown;
        }
    }
    close(fd);
    if (!block || n < 0) {
        free(block);
        return out;
    }
    block[read] = 0;
    out.fastSet(block, read);
    return out;
}

int openFileForWriting(const std::string& path) {
    int fd = open(path.c_str(), kWriteFlags, 0666);
    // The folder is made only when the open finds it missing: most files go where earlier ones
    // went, and asking first would cost every one of them a call.
    if (fd >= 0 || errno != ENOENT)
        return fd;
    // Most often only the last level is missing (a new query's folder in the cache): one mkdir
    // instead of looking up each level first.
    size_t slash = path.rfind('/');
    bool made = slash != std::string::npos && slash > 0 && mkdir(path.substr(0, slash).c_str(), 0777) == 0;
    if (!made && !createParentDirectories(path))
        return -1;
    return open(path.c_str(), kWriteFlags, 0666);
}

namespace {

// Opens, writes everything and closes; a short write or a failed close is a failure (a full disk
// shows up in one or the other).
bool writeWhole(int fd, const void* bytes, uint64_t size) {
    if (fd < 0)
        return false;
    bool wrote = writeAllBytes(fd, bytes, size);
    bool closed = close(fd) == 0;
    return wrote && closed;
}

}  // namespace

bool writeFileBytes(const std::string& path, const void* bytes, uint64_t size) {
    if (!bytes && size != 0)
        return false;
    return writeWhole(open(path.c_str(), kWriteFlags, 0666), bytes, size);
}

bool writeFileMakingFolder(const std::string& path, const void* bytes, uint64_t size) {
    if (!bytes && size != 0)
        return false;
    return writeWhole(openFileForWriting(path), bytes, size);
}

bool appendFileBytes(const std::string& path, const void* bytes, uint64_t size) {
    if (path.empty() || (!bytes && size != 0) || !isAbsolutePath(path))
        return false;
    return writeWhole(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666), bytes, size);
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
