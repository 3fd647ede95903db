/*
 * Saves encoded image bytes as new files in a private folder under the documents folder, after
 * checking the access setting and recognising the format from its leading bytes. saveImage does
 * the work and returns the new path, or empty on failure. saveImageToSavedPhotosAlbum wraps it and
 * reports the outcome to a completion on the main queue.
 */
#include "platform/foundation/PhotoAlbum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

struct Signature {
    const char* magic;
    size_t length;
    size_t offset;
    const char* extension;
};
// The first bytes of each image file format (the magic number each format's own standard fixes).
constexpr Signature kSignatures[] = {
    {"\x89PNG\r\n\x1a\n", 8, 0, "png"},
    {"\xFF\xD8\xFF", 3, 0, "jpg"},
    {"GIF87a", 6, 0, "gif"},
    {"GIF89a", 6, 0, "gif"},
    {"BM", 2, 0, "bmp"},
    {"WEBP", 4, 8, "webp"},  // after "RIFF" and the chunk size
};

const char* imageExtension(const unsigned char* bytes, size_t size) {
    // The first signature that matches wins. WebP's tag sits at byte 8, so it also needs "RIFF" at
    // byte 0: "RIFF", four size bytes and then "WEBP" give "webp".
    for (const Signature& s : kSignatures)
        if (size >= s.offset + s.length && memcmp(bytes + s.offset, s.magic, s.length) == 0 &&
            (s.offset == 0 || memcmp(bytes, "RIFF", 4) == 0))
            return s.extension;
    return nullptr;
}

}  // namespace

std::string PhotoAlbum::folder() {
    return AppFolders::documents() + "/Photos";
}

bool PhotoAlbum::accessGranted() {
    std::string access = Settings::getString("photos.access", "granted");
    if (access == "granted")
        return true;
    if (access != "denied")
        systemLog("PhotoAlbum: the setting photos.access is \"%s\", neither \"granted\" nor \"denied\"; taken as denied",
                  access.c_str());
    return false;
}

void PhotoAlbum::saveImageToSavedPhotosAlbum(const std::string& bytes, Completion completion) {
    std::optional<std::string> error;
    if (!accessGranted())
        error = kAccessDenied;
    else if (saveImage(bytes.data(), bytes.size()).empty())
        error = "the image could not be saved";
    // Without a completion the save still happens and nothing is posted. With one, the completion
    // runs later on the main queue even on success, when error is empty.
    if (completion)
        MainQueue::post([completion = std::move(completion), error] { completion(error); });
}

std::string PhotoAlbum::saveImage(const void* bytes, size_t size) {
    if (!accessGranted()) {
        systemLog("PhotoAlbum: photo library access denied; nothing saved");
        return std::string();
    }
    const char* extension = bytes ? imageExtension(static_cast<const unsigned char*>(bytes), size) : nullptr;
    if (!extension) {
        systemLog("PhotoAlbum: the %zu bytes are not an image; nothing saved", bytes ? size : 0);
        return std::string();
    }
    // The pictures are the player's own (a new account's password among them): the folder and
    // each file are the user's alone.
    std::string dir = folder();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Runs on every save, so an existing folder is tightened to 0700 too; if that fails, nothing
    // is written.
    if (chmod(dir.c_str(), 0700) != 0) {
        systemLog("PhotoAlbum: cannot keep %s private: %s; nothing saved", dir.c_str(), strerror(errno));
        return std::string();
    }
    // O_EXCL makes creating the file the claim on its name, so an existing picture is never
    // overwritten. EEXIST moves on to the next number, and any other open error ends the search.
    // Numbers pad to four digits: the first is IMG_0001.png, the ten-thousandth IMG_10000.png.
    for (unsigned n = 1; n < 1000000; ++n) {
        char name[32];
        snprintf(name, sizeof name, "/IMG_%04u.%s", n, extension);
        std::string path = dir + name;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        const char* p = static_cast<const char*>(bytes);
        size_t left = size;
        // write may store fewer bytes than asked, so the loop advances past what was written.
        // EINTR retries; zero or any other error leaves bytes unwritten.
        while (left > 0) {
            ssize_t w = write(fd, p, left);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                break;
            p += w;
            left -= size_t(w);
        }
        // A failing close also counts as a failed save. The partial file is then unlinked and the
        // search stops.
        bool ok = close(fd) == 0 && left == 0;
        if (ok)
            return path;
        unlink(path.c_str());
        break;
    }
    systemLog("PhotoAlbum: cannot save an image in %s", dir.c_str());
    return std::string();
}

}  // namespace velmo::platform
