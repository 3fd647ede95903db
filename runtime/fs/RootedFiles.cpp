/*
 * Carries out each rooted operation in three steps: get a directory descriptor for the root, reach
 * the target's parent, then act on the last component relative to that parent. The root descriptor
 * is borrowed from the path's RootHandle when it has one, and opened fresh by path otherwise. The
 * parent is reached with a single openat2 call or with one O_NOFOLLOW openat per folder. Fd holds
 * every intermediate descriptor, so each early return closes what it opened, while a borrowed
 * descriptor stays open for its handle. open() resolves the whole path at once; stat, mkdir,
 * unlink and rename stop at the parent.
 */
#include "runtime/fs/RootedFiles.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

namespace velmo::rooted {

namespace {

// Kept as an int in an atomic so setWalk and the walkers may run on different threads; relaxed
// order suffices because no other data is published through it.
std::atomic<int> gWalk{int(Walk::Auto)};

// A descriptor closed when it goes out of scope, unless it is borrowed from a root handle.
class Fd {
public:
    explicit Fd(int fd = -1) : fd(fd) {}
    // A borrowed Fd never closes, and moving it carries owned=false along, so openParent can hand
    // back the root handle's descriptor unchanged when depth is 0.
    static Fd borrow(int fd) {
        Fd borrowed(fd);
        borrowed.owned = false;
        return borrowed;
    }
    ~Fd() { closeOwned(); }
    // owned is declared before fd, so it is copied before release() clears the source; the
    // moved-from Fd holds -1 and closes nothing.
    Fd(Fd&& other) noexcept : owned(other.owned), fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            // The old descriptor is closed first, so `dir = std::move(next)` drops each folder as
            // the walk reaches the next one.
            closeOwned();
            owned = other.owned;
            fd = other.release();
        }
        return *this;
    }
    int get() const { return fd; }
    // Only for an owned descriptor: the caller closes it.
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
    explicit operator bool() const { return fd >= 0; }

private:
    void closeOwned() {
        if (fd >= 0 && owned)
            ::close(fd);
    }
    bool owned = true;
    int fd;
};

long openat2Call(int dirfd, const char* path, uint64_t flags, uint64_t mode) {
    open_how how{};
    how.flags = flags;
    how.mode = mode;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    return syscall(SYS_openat2, dirfd, path, &how, sizeof how);
}

// With Walk::PerComponent the && skips the probe entirely, forcing the openat loop even where
// openat2 exists.
bool useOpenat2() { return gWalk.load(std::memory_order_relaxed) == int(Walk::Auto) && kernelHasOpenat2(); }

// A relative or empty root fails with EACCES, so nothing ever resolves against the working
// directory.
Fd openRoot(const RootedPath& path) {
    if (path.root.empty() || path.root[0] != '/') {
        errno = EACCES;
        return Fd();
    }
    if (path.handle)
        return Fd::borrow(path.handle->descriptor());
    // O_PATH suffices: this descriptor only anchors *at calls and is never read.
    return Fd(::open(path.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Joins the first count components with '/', e.g. {"a","b","c"} with count 2 gives "a/b".
std::string joined(const std::vector<std::string>& components, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out += '/';
        out += components[i];
    }
    return out;
}

// The folder that holds the last component, walked from the root without following a link.
Fd openParent(const RootedPath& path) {
    Fd dir = openRoot(path);
    // depth counts the folders between root and leaf: 2 for {"a","b","c"}, and 0 for an empty or
    // one-component path, where the root itself is the parent.
    size_t depth = path.components.empty() ? 0 : path.components.size() - 1;
    if (!dir || depth == 0)
        return dir;
    // O_DIRECTORY makes a file in the middle of the path fail instead of becoming the parent.
    if (useOpenat2()) {
        long fd = openat2Call(dir.get(), joined(path.components, depth).c_str(),
                              O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
        return Fd(int(fd));
    }
    // Each level is opened from the previous one with O_NOFOLLOW and O_DIRECTORY, so a link at any
    // level fails instead of being followed; a failed openat returns the empty Fd with errno set.
    for (size_t i = 0; i < depth; ++i) {
        Fd next(::openat(dir.get(), path.components[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next)
            return next;
        dir = std::move(next);
    }
    return dir;
}

// The name the parent's descriptor acts on: "." for the root itself.
const char* leafOf(const RootedPath& path) {
    return path.components.empty() ? "." : path.components.back().c_str();
}

// write may store fewer bytes than asked, hence the loop; EINTR retries, and any other error
// returns false with part of the data possibly written.
bool writeAll(int fd, const void* bytes, uint64_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= uint64_t(n);
    }
    return true;
}

// Goes through open(), so the rooted walk applies, then refuses anything but a regular file before
// writing a byte.
bool writeWith(const RootedPath& path, int flags, const void* bytes, uint64_t size) {
    Fd fd(open(path, flags));
    if (!fd)
        return false;
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    bool ok = writeAll(fd.get(), bytes, size);
    // close is called explicitly so that its error turns the result false; release keeps ~Fd from
    // closing a second time.
    return ::close(fd.release()) == 0 && ok;
}

// Depth first: removes every entry inside name, recursing into folders, then removes the emptied
// folder itself.
bool removeTree(int parent, const char* name) {
    Fd dir(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir)
        return false;
    // closedir closes the descriptor fdopendir was given, so the listing gets its own dup while
    // dir stays with Fd for fstatat and unlinkat.
    int listFd = ::dup(dir.get());
    DIR* listing = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    bool ok = true;
    while (dirent* entry = readdir(listing)) {
        const char* child = entry->d_name;
        if (!strcmp(child, ".") || !strcmp(child, ".."))
            continue;
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW reports a link as a link, so a link to a folder is unlinked, not
        // recursed into.
        if (fstatat(dir.get(), child, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        // The first failure stops the walk; entries already removed stay removed.
        ok = S_ISDIR(st.st_mode) ? removeTree(dir.get(), child) : unlinkat(dir.get(), child, 0) == 0;
        if (!ok)
            break;
    }
    closedir(listing);
    return ok && unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

}  // namespace

}  // namespace velmo::rooted

namespace velmo {

// The constructor is private, so the shared_ptr is made with new rather than make_shared.
std::shared_ptr<const RootHandle> RootHandle::open(const std::string& root) {
    if (root.empty() || root[0] != '/')
        return nullptr;
    int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::shared_ptr<const RootHandle>(new RootHandle(fd));
}

// Runs when the last RootedPath copy holding the handle lets go.
RootHandle::~RootHandle() { ::close(fd); }

}  // namespace velmo

namespace velmo::rooted {

void setWalk(Walk walk) { gWalk.store(int(walk), std::memory_order_relaxed); }

bool kernelHasOpenat2() {
    // A function-local static is initialised once, and concurrent first callers wait for it, so
    // the probe runs once per process.
    static const bool has = [] {
        long fd = openat2Call(AT_FDCWD, "/", O_PATH | O_CLOEXEC, 0);
        if (fd >= 0)
            ::close(int(fd));
        // RESOLVE_BENEATH refuses the absolute "/" with EXDEV when the call exists.
        return fd >= 0 || errno != ENOSYS;
    }();
    return has;
}

int open(const RootedPath& path, int flags, int mode) {
    // Non-blocking, so that a FIFO (or any other special file) planted in a root cannot hold the
    // opening thread until a peer appears; the callers' fstat then refuses what is not a regular
    // file. Regular files and folders ignore the flag.
    flags |= O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    // openat2 rejects a nonzero mode without O_CREAT, so the mode is passed only when creating.
    uint64_t createMode = (flags & O_CREAT) ? uint64_t(mode) : 0;
    // An empty component list names the root; rather than give openat2 an empty string, that case
    // goes through the parent walk, which opens "." beneath the root.
    if (useOpenat2() && !path.components.empty()) {
        Fd root = openRoot(path);
        if (!root)
            return -1;
        return int(openat2Call(root.get(), joined(path.components, path.components.size()).c_str(),
                               uint64_t(flags), createMode));
    }
    Fd parent = openParent(path);
    if (!parent)
        return -1;
    return ::openat(parent.get(), leafOf(path), flags, mode_t(createMode));
}

// fstatat on the parent with AT_SYMLINK_NOFOLLOW describes a link itself, not its target; only
// whole seconds of the times are kept.
bool stat(const RootedPath& path, DiskStat& out) {
    Fd parent = openParent(path);
    struct stat st {};
    if (!parent || fstatat(parent.get(), leafOf(path), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    out.mode = uint64_t(st.st_mode);
    out.size = uint64_t(st.st_size);
    out.accessTime = uint64_t(st.st_atim.tv_sec);
    out.modifyTime = uint64_t(st.st_mtim.tv_sec);
    return true;
}

bool isRegularFile(const RootedPath& path) {
    DiskStat st;
    return stat(path, st) && S_ISREG(mode_t(st.mode));
}

bool isDirectory(const RootedPath& path) {
    DiskStat st;
    return stat(path, st) && S_ISDIR(mode_t(st.mode));
}

// Reads until end of file rather than trusting st_size, and gathers everything before touching
// out, so a read error leaves out as it was.
bool readFile(const RootedPath& path, ByteBuffer& out) {
    Fd fd(open(path, O_RDONLY));
    struct stat st {};
    if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::string bytes;
    char block[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        bytes.append(block, size_t(n));
    }
    out.clear();
    // An empty file only clears out; otherwise the result is that of out.copy.
    return bytes.empty() || out.copy(bytes.data(), bytes.size());
}

bool writeFile(const RootedPath& path, const void* bytes, uint64_t size) {
    return writeWith(path, O_WRONLY | O_CREAT | O_TRUNC, bytes, size);
}

bool appendFile(const RootedPath& path, const void* bytes, uint64_t size) {
    return writeWith(path, O_WRONLY | O_APPEND, bytes, size);
}

bool makeDirectory(const RootedPath& path, bool parents) {
    if (!parents) {
        Fd parent = openParent(path);
        return parent && mkdirat(parent.get(), leafOf(path), 0755) == 0;
    }
    Fd dir = openRoot(path);
    for (const std::string& component : path.components) {
        if (!dir)
            return false;
        // EEXIST is accepted so existing folders are walked through; the openat after it fails on
        // a file or link of that name, and the loop then returns false.
        if (mkdirat(dir.get(), component.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        dir = Fd(::openat(dir.get(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    // For {"a","b"}: make a, open it, make b inside it, open b; success is b's descriptor opening.
    return bool(dir);
}

bool removeFile(const RootedPath& path) {
    Fd parent = openParent(path);
    // Flag 0 makes unlinkat refuse a directory, and an empty component list is refused so the root
    // is never unlinked.
    return parent && !path.components.empty() && unlinkat(parent.get(), leafOf(path), 0) == 0;
}

bool removePath(const RootedPath& path, bool recursive) {
    if (path.components.empty())
        return false;  // a root itself stays
    Fd parent = openParent(path);
    struct stat st {};
    if (!parent || fstatat(parent.get(), leafOf(path), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // A link to a folder counts as a link here and is unlinked.
    if (!S_ISDIR(st.st_mode))
        return unlinkat(parent.get(), leafOf(path), 0) == 0;
    if (!recursive)
        return unlinkat(parent.get(), leafOf(path), AT_REMOVEDIR) == 0;
    return removeTree(parent.get(), leafOf(path));
}

bool rename(const RootedPath& from, const RootedPath& to) {
    if (from.components.empty() || to.components.empty())
        return false;
    // Each side gets its own rooted parent, so source and destination may sit in different
    // folders.
    Fd a = openParent(from);
    Fd b = openParent(to);
    return a && b && renameat(a.get(), leafOf(from), b.get(), leafOf(to)) == 0;
}

bool listDirectory(const RootedPath& path, std::vector<std::string>& names) {
    // O_DIRECTORY makes open() fail on anything but a folder, after the same rooted walk.
    Fd dir(open(path, O_RDONLY | O_DIRECTORY));
    if (!dir)
        return false;
    DIR* listing = fdopendir(dir.get());
    if (!listing)
        return false;
    // Once fdopendir succeeds the DIR owns the descriptor, so Fd gives it up; names is cleared
    // only after the listing exists.
    dir.release();
    names.clear();
    while (dirent* entry = readdir(listing)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    closedir(listing);
    return true;
}

}  // namespace velmo::rooted
