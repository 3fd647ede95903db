/*
 * Provides file helpers: reading a whole file, making a path absolute, checking that a path stays
 * inside a root folder, writing a file by way of a temporary file and a rename, and searching PATH
 * for an executable. The rename step of the write goes through a function pointer that
 * setAtomicRenameStep can replace. A failed write is logged through systemLog with the errno of
 * the step that failed. The path checks are purely lexical: symbolic links are not resolved.
 */
#include "platform/foundation/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {
// Null means ::rename is used.
AtomicRenameStep gRenameStep = nullptr;
}

void setAtomicRenameStep(AtomicRenameStep step) {
    gRenameStep = step;
}

// out is appended to, not cleared. missing is true only when the open fails with ENOENT; a read
// error after a successful open returns false with missing false.
bool readFileText(const std::string& path, std::string& out, bool* missing) {
    FILE* f = fopen(path.c_str(), "rb");
    if (missing)
        *missing = f == nullptr && errno == ENOENT;
    if (!f)
        return false;
    char chunk[8192];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        out.append(chunk, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

std::string absolutePath(const std::string& path) {
    std::string out = path;
    // A relative path is joined to the working directory, or to "/" when that cannot be read.
    // Trailing slashes are trimmed except on the root: in /home, "a/b/" gives "/home/a/b".
    if (out.empty() || out[0] != '/') {
        char buf[PATH_MAX];
        std::string cwd = getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
        out = out.empty() ? cwd : cwd + "/" + out;
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string pathInside(const std::string& root, const std::string& from, const std::string& path) {
    // A path with an embedded NUL is rejected, because C calls given it would stop at the NUL.
    if (path.find('\0') != std::string::npos)
        return std::string();
    std::filesystem::path whole = path.empty() || path[0] != '/'
                                      ? std::filesystem::path(absolutePath(from)) / path
                                      : std::filesystem::path(path);
    // lexically_normal resolves "..", so "/srv/app/../etc" becomes "/srv/etc" before the
    // containment test.
    std::string out = whole.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    std::string folder = std::filesystem::path(absolutePath(root)).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // The prefix must be followed by '/': with the root "/srv/app", "/srv/app/x" is accepted but
    // "/srv/app2" is not. The root "/" accepts every absolute path.
    bool inside = out == folder ||
                  (out.compare(0, folder.size(), folder) == 0 &&
                   (folder == "/" || (out.size() > folder.size() && out[folder.size()] == '/')));
    return inside ? out : std::string();
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size, mode_t mode) {
    if (path.empty() || (size && !bytes))
        return false;
    // mkstemp fills in the six Xs. The temporary file sits beside the target, so the rename stays
    // within one file system.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        systemLog("writeFileAtomically: cannot create a temporary file for %s: %s", path.c_str(), strerror(errno));
        return false;
    }
    const char* p = static_cast<const char*>(bytes);
    size_t left = size;
    // fchmod applies the requested mode, since mkstemp creates the file with owner-only
    // permissions.
    bool ok = fchmod(fd, mode) == 0;
    while (ok && left > 0) {
        ssize_t n = write(fd, p, left);
        // A write interrupted by a signal is retried, and a short write advances p and retries for
        // the rest.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    // errno is saved here because the later calls may overwrite it; it is used only for the log
    // message.
    int savedErrno = errno;
    // fsync before rename: otherwise a crash can leave the new name pointing at empty blocks.
    if (ok && fsync(fd) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    // rename replaces the target in one step, so readers see either the old file or the whole new
    // one.
    if (ok && (gRenameStep ? gRenameStep : ::rename)(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        // The temporary file is removed on any failure, so no file with the XXXXXX suffix is left
        // behind.
        unlink(temp.c_str());
        systemLog("writeFileAtomically: cannot write %s: %s", path.c_str(), strerror(savedErrno));
    }
    return ok;
}

std::string findInPath(const std::string& name) {
    const char* path = getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        std::string_view dir = dirs.substr(0, dirs.find(':'));
        // An empty PATH entry stands for the current directory: "PATH=:/bin" tries "./name" first.
        // The function returns "" when nothing matches or PATH is unset.
        std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        // The min covers the last entry, which has no colon after it.
        dirs.remove_prefix(std::min(dirs.size(), dir.size() + 1));
    }
    return "";
}

}  // namespace velmo::platform
