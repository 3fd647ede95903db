#pragma once
// Image decoding: header probes and pixel decoding.
//
// Loading an image is two-stepped. A pool worker reads only the header (probeImageBytes,
// probeImageFile), so that width, height and channel count are known and the image's "onload"
// can fire; the pixels are decoded later, on the main thread, by whoever uploads the image to GL
// (WebGL's texImage2D through the image cache, the 2D canvas's path renderer, the display-list
// renderer, the splash logo). Each kind has its decoder, chosen by the file's first bytes: PNG
// libpng (PngReader), JPEG libjpeg-turbo (JpegReader), GIF and BMP stb_image, built with those two
// formats only. The result has the channel count asked for, optionally premultiplied and flipped,
// and optionally converted to a 16-bit GL pixel type.
//
// A picture over kMaxImagePixels is refused by every function here before pixel memory is asked
// for. Sizes are computed in 64 bits. Failures are logged ("Could not load image " and the
// decoder's reason, at ERROR) and give empty results; nothing here throws or aborts on bad bytes.

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "runtime/core/ByteBuffer.h"

namespace velmo {

struct ImageHeader {
    int32_t width = 0;
    int32_t height = 0;
    int channels = 0;  // as stored: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
};

// Reads the header of an encoded image in memory. False, with the reason, when the bytes are
// empty, unreadable or over the pixel limit. Safe on any thread.
bool probeImageBytes(const void* bytes, uint64_t length, ImageHeader& header,
                     std::string& reason);
// The same for a file: read from disk at the path when it opens there (only the header is read),
// else through FileUtils (opened packages, then the bundle). Safe on any thread.
bool probeImageFile(const std::string& path, ImageHeader& header, std::string& reason);

// Which decoder decodeImagePixels uses: the one of the file's kind, or libpng whatever the bytes
// (tests and fuzzing reach libpng's refusals this way).
enum class PixelDecoder { ByKind, PngOnly };

// Decodes to `channels` (1 to 4) channels of 8 bits; with 4 channels and `premultiply` the colour
// is multiplied by alpha; `flip` reverses the rows; a `type` other than GL_UNSIGNED_BYTE converts
// to that 16-bit type (convertPixels). Fills width and height. Empty on failure.
ByteBuffer decodeImagePixels(const void* bytes, uint64_t length, int32_t& width, int32_t& height,
                             GLenum type, int channels, bool premultiply, bool flip,
                             PixelDecoder decoder = PixelDecoder::ByKind);
// The same for the file at `path` (disk, opened packages, bundle); empty for an empty path.
ByteBuffer decodeImageFile(const std::string& path, int32_t& width, int32_t& height, GLenum type,
                           int channels, bool premultiply, bool flip);

}  // namespace velmo
