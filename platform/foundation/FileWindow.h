#pragma once
// A file read through a window of it held in memory, for readers that ask for a few bytes at a
// time, often after a seek (a streamed sound ten times a second, minizip walking a package's
// index): the kernel is asked for a whole window at a time, and a caller that only passes the
// bytes on (to OpenAL, which copies them itself) can look at them where they lie instead of having
// them copied once more. Reads are positional (pread), so a file that is shortened or rewritten
// while open reads short or reads its new bytes; nothing is mapped, so no change to the file can
// fault the process.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmo::platform {

class FileWindow {
public:
    // A window of `windowBytes` (reads at least that large go straight to the caller). Null when
    // the file cannot be opened for reading or is no regular file.
    static std::unique_ptr<FileWindow> open(const std::string& path, int64_t windowBytes);
    ~FileWindow();
    FileWindow(const FileWindow&) = delete;
    FileWindow& operator=(const FileWindow&) = delete;

    // The file's size when it was opened.
    int64_t size() const { return fileSize; }
    // Copies up to `count` bytes from `offset`; answers how many (fewer at the end of the file).
    int64_t readAt(int64_t offset, void* out, int64_t count);
    // Up to `count` bytes from `offset`, in the window: `count` answers how many there are (fewer
    // at the end of the file). Valid until the next call.
    const uint8_t* viewAt(int64_t offset, int64_t& count);

private:
    FileWindow(int fd, int64_t size, int64_t windowBytes) : fd(fd), fileSize(size), windowBytes(windowBytes) {}
    // The window holds the bytes from `offset` on, at least `count` of them where the file has
    // them.
    void load(int64_t offset, int64_t count);
    bool holds(int64_t offset, int64_t count) const;

    int fd;
    int64_t fileSize;
    int64_t windowBytes;  // the window's size when refilled
    std::vector<uint8_t> window;
    int64_t windowStart = 0;
    int64_t windowHeld = 0;  // bytes of the file in the window
};

}  // namespace velmo::platform
