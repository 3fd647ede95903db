#pragma once
// Disk access confined to one root folder. Every path a script names arrives here as a root and a
// list of plain components (no "", "." or ".."; the mapper has removed or refused them), and every
// call opens what it touches beneath a directory descriptor of the root: openat2 with
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it, else one openat per component
// with O_NOFOLLOW. A symlink planted anywhere inside a root is therefore never followed, and no
// name can reach a file outside it; mkdir, rename, unlink and stat act on the parent's descriptor.
// Thread-safe: no state but the probe of openat2, made once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/ByteBuffer.h"

namespace velmo {

// A descriptor of a root folder kept open by whoever made the roots, so that a call starts
// beneath it instead of walking the root's own path again. It keeps naming the folder it opened:
// a root replaced from outside afterwards is not seen until the roots are made again.
class RootHandle {
public:
    // Null when `root` is no absolute path or cannot be opened as a folder.
    static std::shared_ptr<const RootHandle> open(const std::string& root);
    ~RootHandle();
    RootHandle(const RootHandle&) = delete;
    RootHandle& operator=(const RootHandle&) = delete;
    int descriptor() const { return fd; }

private:
    explicit RootHandle(int fd) : fd(fd) {}
    int fd;
};

struct RootedPath {
    std::string root;                     // the root folder's absolute path; empty: no root
    std::vector<std::string> components;  // beneath it; empty names the root itself
    // The root's open handle when its owner keeps one; shared so that a path copied into a
    // worker's task keeps the descriptor alive after the roots are reset.
    std::shared_ptr<const RootHandle> handle = nullptr;
};

struct DiskStat {
    uint64_t mode = 0;
    uint64_t size = 0;
    uint64_t accessTime = 0;
    uint64_t modifyTime = 0;
};

namespace rooted {

enum class Walk { Auto, PerComponent };
// Tests and the benchmark choose the fallback walk; Auto uses openat2 when the kernel has it.
void setWalk(Walk walk);
bool kernelHasOpenat2();

// An open descriptor of the named file (flags as for open; O_NOFOLLOW and O_NONBLOCK are added),
// or -1 with errno. A FIFO with no peer fails to open for writing (ENXIO) and opens at once for
// reading: callers that want file contents check S_ISREG on the descriptor.
int open(const RootedPath& path, int flags, int mode = 0644);

bool stat(const RootedPath& path, DiskStat& out);
bool isRegularFile(const RootedPath& path);
bool isDirectory(const RootedPath& path);

bool readFile(const RootedPath& path, ByteBuffer& out);
// Creates or truncates; false also when the parent folder is missing.
bool writeFile(const RootedPath& path, const void* bytes, uint64_t size);
// Appends to an existing regular file; never creates one.
bool appendFile(const RootedPath& path, const void* bytes, uint64_t size);

// Makes the folder (and its missing parents when `parents`); false when it cannot.
bool makeDirectory(const RootedPath& path, bool parents);
// Unlinks a file (or symlink); false for a directory.
bool removeFile(const RootedPath& path);
// A file is unlinked; a directory is removed when empty, or with its contents when `recursive`
// (symlinks inside are removed as links, never followed).
bool removePath(const RootedPath& path, bool recursive);
bool rename(const RootedPath& from, const RootedPath& to);
// The names in a folder, without "." and ".."; false when it is no folder.
bool listDirectory(const RootedPath& path, std::vector<std::string>& names);

}  // namespace rooted
}  // namespace velmo
