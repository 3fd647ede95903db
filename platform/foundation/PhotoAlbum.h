#pragma once
// Stands for the saved-photos album (UIImageWriteToSavedPhotosAlbum). A desktop has no shared
// photo library an application may write into, so the album is a folder of the application's
// own, "Photos" in its documents folder, private to the user (0700, each picture 0600: a new
// account's picture holds its password). Images are kept as the encoded bytes they arrive in;
// bytes that are not a PNG, JPEG, GIF, BMP or WebP image are refused, as the platform refused
// data it could not make an image of.
//
// Whether the user let the application write there is the setting "photos.access": "granted"
// (the default) or "denied"; another value is taken as denied, with a log line. Nothing is written
// while access is denied.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace velmo::platform {

class PhotoAlbum {
public:
    // <Documents>/Photos, made on first save.
    static std::string folder();
    // Stores the image as the next free "IMG_<n>.<ext>" and returns its path; empty (with a log
    // line) when the bytes are no image or the file cannot be written.
    // Empty too while access is denied.
    static std::string saveImage(const void* bytes, size_t size);

    static bool accessGranted();
    // The error text a save reports when access is denied.
    static constexpr const char* kAccessDenied = "photo library access denied";
    // UIImageWriteToSavedPhotosAlbum with its completion: saves the image's encoded bytes and
    // then, on the main queue, runs the completion with an error text when access is denied or
    // the image could not be written, none when it was saved.
    using Completion = std::function<void(const std::optional<std::string>& error)>;
    static void saveImageToSavedPhotosAlbum(const std::string& bytes, Completion completion);
};

}  // namespace velmo::platform
