#pragma once
// Image encoding and data URLs.
//
// Canvas pictures leave the runtime as PNG data URLs (toDataURL of the WebGL and 2D contexts and
// of the native API), as JPEG or PNG files (toTempFilePathSync) and as pictures in the photo
// album (the native API's saveToFile); images come in as data URLs (Image.loadByBase64). Pixel
// input is 8-bit RGBA, top row first unless a flip is asked for; sizes are computed in 64 bits.
// Main thread (the JPEG writer's flip switch is process-wide).

#include <cstdint>
#include <functional>
#include <string>

namespace velmo {

// The prefix of every data URL the runtime makes.
inline constexpr const char* kPngDataUrlPrefix = "data:image/png;base64,";

// "data:image/png;base64," and the base64 of a PNG of the pixels. An output size below 1 means
// the input's; the pixels are resized only when both the output width and the output height
// differ from the input's. A failed encode gives the prefix alone.
std::string encodeDataUrl(const uint8_t* pixels, int32_t width, int32_t height, bool flip,
                          int32_t outWidth, int32_t outHeight);

// Reads rows [first, first + count) of a picture, top row first, as width × 4 RGBA bytes a row
// into `out` (zeroed by the caller); false when it cannot.
using PictureStrips = std::function<bool(int32_t first, int32_t count, uint8_t* out)>;
// "data:image/png;base64," and the PNG of the width × height picture `read` gives a strip of about
// a mebibyte at a time, from the top: the picture is never held whole. The prefix alone when a
// read or the encode fails.
std::string encodeDataUrlInStrips(int32_t width, int32_t height, const PictureStrips& read);

// Writes the pixels (`channels` per pixel, 1 to 4) to `path` as a JPEG (quality truncated to an
// integer, 0 meaning 90, clamped to 1..100) or as a PNG (always read as RGBA). The pixels are
// resized first when either output side differs from the input's. Nothing is written (and false
// returned) for channels outside 1 to 4, an empty output size, no pixels, or a file that cannot
// be opened.
bool saveImageFile(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                   bool flip, int32_t outWidth, int32_t outHeight, int channels, bool isJpeg,
                   float quality);

// Whether a toTempFilePathSync picture may be made: the part read (`width` × `height`) and the
// file (`destWidth` × `destHeight`) each 1 to `limit` (the context's maximum texture size) on
// every side, as a bad value would hold the game for minutes and gigabytes. Logs one line when not.
bool tempPictureSizeFits(int32_t width, int32_t height, int32_t destWidth, int32_t destHeight,
                         int64_t limit);

// Whether the copies a toTempFilePathSync picture needs, the part read (`width` × `height`) and
// its resized form when the file's size differs, are within what one call may allocate
// (AllocationBudget.h). Logs one line when not.
bool tempPictureWithinBudget(int32_t width, int32_t height, int32_t destWidth, int32_t destHeight);

// saveImageFile for toTempFilePathSync: the script's path of the file, or "" with one log line
// when nothing was written, so that a script is never handed a path to no file.
std::string writeTempPicture(const std::string& diskPath, const std::string& scriptPath,
                             const uint8_t* pixels, int32_t width, int32_t height, bool flip,
                             int32_t destWidth, int32_t destHeight, bool isJpeg, float quality);

// The base64 payload of a data URL: the text after ";base64," (more exactly, 8 characters after
// the first ";" that follows the first "/" at or after index 10). A text without "data:image"
// gives the part before its first "?", or the empty text when it has none.
std::string decodeDataUrl(const std::string& text);

// The native API's saveToFile: adds the picture in the data URL to the photo album. The path is
// not used. False when the payload decodes to no picture the album takes.
bool saveDataUrlToFile(const std::string& path, const std::string& dataUrl);

}  // namespace velmo
