/*
 * Maps channel counts to pixel format ids and GL format triples, counts the channels of GL
 * formats, and repacks 8-bit pixels either into 16-bit GL types or into another channel count.
 * kFormats is indexed by id - 1, so idForChannels, find and the table's order must agree. Both
 * converters size their output in 64 bits through allocate and answer an empty buffer on bad input
 * or when memory runs out.
 */
#include "runtime/graphics/image/PixelFormats.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/Logger.h"

namespace velmo {

namespace {

// Row order is id order: id 1 is RGBA (4 channels), id 2 RGB, id 3 luminance, id 4 luminance-alpha
// (2 channels), as idForChannels assigns.
constexpr PixelFormatTable::Entry kFormats[] = {
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
};

// A malloc'd block of `size` bytes owned by the result; empty when size is 0 or memory runs out.
ByteBuffer allocate(uint64_t size) {
    ByteBuffer buffer;
    // Refusing sizes over SIZE_MAX keeps the size_t casts below from truncating where size_t is 32
    // bits.
    if (size == 0 || size > uint64_t(SIZE_MAX))
        return buffer;
    if (auto* block = static_cast<uint8_t*>(malloc(size_t(size))))
        buffer.fastSet(block, size);
    return buffer;
}

inline uint8_t luma(const uint8_t* p) {
    // The weights sum to 256, so white (255, 255, 255) stays 255, while pure red 255 gives 255 ×
    // 77 >> 8 = 76.
    return uint8_t((p[0] * 77u + p[1] * 150u + p[2] * 29u) >> 8);
}

}  // namespace

uint32_t PixelFormatTable::idForChannels(int channels) {
    switch (channels) {
    case 4:
        return 1;
    case 3:
        return 2;
    case 1:
        return 3;
    case 2:
        return 4;
    default:
        return 0;
    }
}

const PixelFormatTable::Entry* PixelFormatTable::find(uint32_t id) {
    // Id 0, which idForChannels gives for an unknown count, and any id over 4 give null.
    return id >= 1 && id <= 4 ? &kFormats[id - 1] : nullptr;
}

int channelsOfFormat(GLenum format) {
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 0;
    }
}

int componentsOfFormat(GLenum format) {
    int channels = channelsOfFormat(format);
    if (channels == 0)
        VELMO_LOGW("Image: unhandled format %x", format);
    return channels;
}

ByteBuffer convertPixels(const uint8_t* pixels, int32_t width, int32_t height, int channels,
                         GLenum type) {
    const char* name = nullptr;
    int needed = 0;
    switch (type) {
    case GL_UNSIGNED_SHORT_4_4_4_4:
        name = "GL_UNSIGNED_SHORT_4_4_4_4";
        needed = 4;
        break;
    case GL_UNSIGNED_SHORT_5_5_5_1:
        name = "GL_UNSIGNED_SHORT_5_5_5_1";
        needed = 4;
        break;
    case GL_UNSIGNED_SHORT_5_6_5:
        name = "GL_UNSIGNED_SHORT_5_6_5";
        needed = 3;
        break;
    default:
        return ByteBuffer();
    }
    // The channel check comes before the pixel and size checks, so a wrong count is logged even
    // for null pixels.
    if (channels != needed) {
        VELMO_LOGE("convert_pixels failed: %s with %d components", name, channels);
        return ByteBuffer();
    }
    if (!pixels || width < 1 || height < 1)
        return ByteBuffer();
    uint64_t count = uint64_t(width) * uint64_t(height);
    ByteBuffer out = allocate(count * 2);
    if (out.isNull())
        return out;
    auto* d = reinterpret_cast<uint16_t*>(out.data());
    const uint8_t* s = pixels;
    for (uint64_t i = 0; i < count; ++i, s += needed) {
        uint32_t r = s[0], g = s[1], b = s[2];
        // The source pointer advances by `needed` bytes per pixel. For 4_4_4_4, (255, 128, 0, 255)
        // packs to 0xF000 | 0x800 | 0 | 0xF = 0xF80F; 5_5_5_1 turns any nonzero alpha into 1;
        // 5_6_5 maps white to 0xF800 | 0x7E0 | 0x1F = 0xFFFF.
        if (type == GL_UNSIGNED_SHORT_4_4_4_4)
            d[i] = uint16_t((r & 0xF0) << 8 | (g >> 4) << 8 | (b & 0xF0) | s[3] >> 4);
        else if (type == GL_UNSIGNED_SHORT_5_5_5_1)
            d[i] = uint16_t((r & 0xF8) << 8 | (g >> 3) << 6 | (b >> 3) << 1 | (s[3] ? 1 : 0));
        else
            d[i] = uint16_t((r & 0xF8) << 8 | (g >> 2) << 5 | b >> 3);
    }
    return out;
}

ByteBuffer convertChannels(const uint8_t* pixels, int32_t width, int32_t height,
                           int fromChannels, int toChannels) {
    if (!pixels || width < 1 || height < 1 || fromChannels < 1 || fromChannels > 4 ||
        toChannels < 1 || toChannels > 4)
        return ByteBuffer();
    uint64_t count = uint64_t(width) * uint64_t(height);
    ByteBuffer out = allocate(count * uint64_t(toChannels));
    if (out.isNull())
        return out;
    // Equal counts need no per-pixel work: the output is exactly count × channels bytes of the
    // source.
    if (fromChannels == toChannels) {
        std::memcpy(out.data(), pixels, size_t(out.size()));
        return out;
    }
    const uint8_t* s = pixels;
    uint8_t* d = out.data();
    for (uint64_t i = 0; i < count; ++i, s += fromChannels, d += toChannels) {
        bool colour = fromChannels >= 3;
        uint8_t grey = colour ? luma(s) : s[0];
        // 2- and 4-channel sources carry alpha in their last byte; others become opaque.
        uint8_t alpha = fromChannels == 2 ? s[1] : fromChannels == 4 ? s[3] : 255;
        switch (toChannels) {
        case 1:
            d[0] = grey;
            break;
        case 2:
            d[0] = grey;
            d[1] = alpha;
            break;
        // For 3 or 4 output channels a colour source passes through unchanged and a grey one is
        // copied to all three.
        default:
            d[0] = colour ? s[0] : grey;
            d[1] = colour ? s[1] : grey;
            d[2] = colour ? s[2] : grey;
            if (toChannels == 4)
                d[3] = alpha;
            break;
        }
    }
    return out;
}

}  // namespace velmo
