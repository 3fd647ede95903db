#pragma once
// Stands for the saved-photos album (UIImageWriteToSavedPhotosAlbum). A desktop has no shared
// photo library an application may write into, so the album is a folder of the application's
// own, "Photos" in its documents folder. Images are kept as the encoded bytes they arrive in;
// bytes that are not a PNG, JPEG, GIF, BMP or WebP image are refused, as the platform refused
// data it could not make an image of.

#include <cstddef>
#include <string>

namespace velmo::platform {

class PhotoAlbum {
public:
    // <Documents>/Photos, made on first save.
    static std::string folder();
    // Stores the image as the next free "IMG_<n>.<ext>" and returns its path; empty (with a log
    // line) when the bytes are no image or the file cannot be written.
    static std::string saveImage(const void* bytes, size_t size);
};

}  // namespace velmo::platform
