// The only translation unit that holds stb's code (see StbCodecs.h).

#include "runtime/graphics/image/StbCodecs.h"

#include <climits>
#include <cstdlib>

// GCC 12 at -O3 takes stb_image's reader context, filled field by field through a callback
// table, for partly uninitialised once inlined here (the fields it names are set before use);
// stb's headers are system headers, but inlined code is warned about where it lands.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// stb_image reads the formats no other decoder here takes: GIF and BMP. PNG goes to libpng and
// JPEG to libjpeg-turbo (stb's JPEG reader wrote past its Huffman table on a crafted file).
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

namespace velmo::stb {

namespace {

// stb addresses its input with an int.
bool fitsStb(uint64_t length) {
    if (length <= uint64_t(INT_MAX))
        return true;
    stbi__err("too large", "Input larger than 2 GiB");
    return false;
}

void writeToFile(void* context, void* data, int size) {
    fwrite(data, 1, size_t(size), static_cast<FILE*>(context));
}

}  // namespace

bool infoFromMemory(const void* bytes, uint64_t length, ImageInfo& info) {
    if (!bytes || !fitsStb(length))
        return false;
    return stbi_info_from_memory(static_cast<const stbi_uc*>(bytes), int(length), &info.width,
                                 &info.height, &info.channels) != 0;
}

uint8_t* loadFromMemory(const void* bytes, uint64_t length, int channels, int& width,
                        int& height) {
    if (!bytes || !fitsStb(length))
        return nullptr;
    int fileChannels = 0;
    return stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), int(length), &width,
                                 &height, &fileChannels, channels);
}

const char* failureReason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown error";
}

bool writeJpeg(FILE* file, int width, int height, int channels, const uint8_t* pixels,
               int quality, bool flip) {
    stbi_flip_vertically_on_write(flip ? 1 : 0);
    int written = stbi_write_jpg_to_func(&writeToFile, file, width, height, channels, pixels,
                                         quality);
    stbi_flip_vertically_on_write(0);
    return written != 0;
}

uint8_t* resize(const uint8_t* pixels, int width, int height, int outWidth, int outHeight,
                int channels) {
    if (!pixels || width < 1 || height < 1 || outWidth < 1 || outHeight < 1 || channels < 1 ||
        channels > 4)
        return nullptr;
    uint64_t inStride = uint64_t(width) * uint64_t(channels);
    uint64_t outStride = uint64_t(outWidth) * uint64_t(channels);
    if (inStride > uint64_t(INT_MAX) || outStride > uint64_t(INT_MAX))
        return nullptr;
    auto* out = static_cast<uint8_t*>(malloc(size_t(outStride * uint64_t(outHeight))));
    if (!out)
        return nullptr;
    if (!stbir_resize_uint8(pixels, width, height, int(inStride), out, outWidth, outHeight,
                            int(outStride), channels)) {
        free(out);
        return nullptr;
    }
    return out;
}

}  // namespace velmo::stb
