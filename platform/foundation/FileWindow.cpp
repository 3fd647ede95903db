/*
 * Serves reads of a file through one reusable buffer. readAt copies bytes out and may refill the
 * window several times, while viewAt hands out a pointer into the window itself. Both refill
 * through load, which reads with pread from the requested offset. holds decides whether a request
 * fits the bytes now in memory, and the window's start and held count are the only state shared
 * between calls.
 */
#include "platform/foundation/FileWindow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmo::platform {

namespace {

// Reads until `count` bytes, the end of the file or an error; answers how many were read.
int64_t readFully(int fd, uint8_t* out, int64_t count, int64_t offset) {
    int64_t done = 0;
    while (done < count) {
        // pread reads at an explicit offset and never moves the descriptor's position; EINTR is
        // retried, while end of file (0) or any other error stops with what was read so far.
        ssize_t got = ::pread(fd, out + done, size_t(count - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

}  // namespace

std::unique_ptr<FileWindow> FileWindow::open(const std::string& path, int64_t windowBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || windowBytes <= 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileWindow>(new FileWindow(fd, int64_t(info.st_size), windowBytes));
}

FileWindow::~FileWindow() {
    ::close(fd);
}

bool FileWindow::holds(int64_t offset, int64_t count) const {
    return offset >= windowStart && offset + count <= windowStart + windowHeld;
}

void FileWindow::load(int64_t offset, int64_t count) {
    // The buffer is never smaller than windowBytes and grows when viewAt asks for more; windowHeld
    // may still be less at the end of the file.
    window.resize(size_t(std::max(count, windowBytes)));
    windowStart = offset;
    windowHeld = readFully(fd, window.data(), int64_t(window.size()), offset);
}

int64_t FileWindow::readAt(int64_t offset, void* out, int64_t count) {
    if (offset < 0 || count <= 0)
        return 0;
    uint8_t* to = static_cast<uint8_t*>(out);
    int64_t done = 0;
    while (done < count) {
        int64_t at = offset + done;
        if (!holds(at, 1)) {
            // A read larger than the window goes straight to the caller's memory.
            if (count - done >= windowBytes)
                return done + readFully(fd, to + done, count - done, at);
            // Refills a full window starting at `at`; nothing held means `at` is at or past the
            // end, so the read ends short.
            load(at, 0);
            if (windowHeld == 0)
                break;
        }
        // Example: window from 8192 holding 4096, at=10000, so at most 8192+4096-10000 = 2288
        // bytes come from this fill.
        int64_t take = std::min(count - done, windowStart + windowHeld - at);
        std::memcpy(to + done, window.data() + (at - windowStart), size_t(take));
        done += take;
    }
    return done;
}

const uint8_t* FileWindow::viewAt(int64_t offset, int64_t& count) {
    if (offset < 0 || count < 0)
        offset = count = 0;
    if (!holds(offset, count))
        load(offset, count);
    // Shrinks `count` to what the window holds from `offset`, never below 0, so an offset past the
    // end answers 0.
    count = std::clamp<int64_t>(windowStart + windowHeld - offset, 0, count);
    return window.data() + (offset - windowStart);
}

}  // namespace velmo::platform
