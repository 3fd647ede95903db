#pragma once
// Pixel layouts of decoded images and their GL names.
//
// A decoded image has 1 to 4 channels of 8 bits (grey, grey and alpha, RGB, RGBA). Its pixel
// format id follows from the channel count (4 → 1, 3 → 2, 1 → 3, 2 → 4, anything else 0) and
// PixelFormatTable gives the GL internal format, format and type of each id. Uploads of 16-bit
// GL types get their pixels from convertPixels. Sizes are computed in 64 bits throughout.

#include <GLES2/gl2.h>

#include <cstdint>

#include "runtime/core/ByteBuffer.h"

namespace velmo {

// The largest picture the runtime decodes, in pixels: 2^26 (8192 × 8192), the limit the UIImage
// stand-in keeps too. A header over it is refused before any pixel memory is asked for.
inline constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;

class PixelFormatTable {
public:
    struct Entry {
        GLenum internalFormat;
        GLenum format;
        GLenum type;
    };
    // 0 for a channel count outside 1 to 4.
    static uint32_t idForChannels(int channels);
    // The entry of ids 1 to 4; null for any other id.
    static const Entry* find(uint32_t id);
};

// Channels of a GL pixel format: GL_ALPHA and GL_LUMINANCE 1, GL_LUMINANCE_ALPHA 2, GL_RGB 3,
// GL_RGBA 4; 0 for any other value.
int channelsOfFormat(GLenum format);
// The same for an image upload, where any other value also logs "Image: unhandled format %x" at
// WARNING.
int componentsOfFormat(GLenum format);

// 8-bit pixels of `channels` channels (RGBA or RGB) as width × height 16-bit values of `type`:
// GL_UNSIGNED_SHORT_4_4_4_4 and GL_UNSIGNED_SHORT_5_5_5_1 need 4 channels, GL_UNSIGNED_SHORT_5_6_5
// needs 3. A wrong channel count logs "convert_pixels failed: <type> with %d components" at
// ERROR; that and any other type give an empty buffer.
ByteBuffer convertPixels(const uint8_t* pixels, int32_t width, int32_t height, int channels,
                         GLenum type);

// Converts 8-bit pixels between channel counts as stb_image does (grey from colour is
// (77 r + 150 g + 29 b) >> 8, an added alpha is 255, a dropped one is lost), so that a decoder
// that keeps the file's layout gives the same bytes as one that converts while decoding.
// Empty when either count is outside 1 to 4 or memory runs out; a copy when they are equal.
ByteBuffer convertChannels(const uint8_t* pixels, int32_t width, int32_t height,
                           int fromChannels, int toChannels);

}  // namespace velmo
