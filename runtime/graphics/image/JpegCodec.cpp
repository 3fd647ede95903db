#include "runtime/graphics/image/JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "runtime/core/Logger.h"
#include "runtime/graphics/image/PixelFormats.h"

namespace velmo {

namespace {

// libjpeg reports errors through a function that must not return: it jumps back to the call that
// set `escape`. Nothing with a destructor lives between the two (the decoder's blocks are malloc'd
// and freed by the caller of the jump's target).
struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf escape;
};

[[noreturn]] void onError(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    VELMO_LOGE("JpegReader: %s", message);
    longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

void ignoreMessage(j_common_ptr, int) {}

struct ReadState {
    jpeg_decompress_struct decoder{};
    ErrorManager errors{};
    uint8_t* pixels = nullptr;  // malloc'd; the caller's to free
    int32_t width = 0;
    int32_t height = 0;
    int channels = 0;
};

// Reads the header, and with `pixels` the whole picture, into state. False after a libjpeg error
// or for a picture too large.
bool readImage(ReadState& state, const void* bytes, uint64_t length, bool pixels) {
    if (setjmp(state.errors.escape))
        return false;
    jpeg_mem_src(&state.decoder, static_cast<const unsigned char*>(bytes), static_cast<unsigned long>(length));
    jpeg_read_header(&state.decoder, TRUE);
    const jpeg_decompress_struct& d = state.decoder;
    state.width = int32_t(d.image_width);
    state.height = int32_t(d.image_height);
    state.channels = d.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
    if (!pixels)
        return true;
    if (uint64_t(d.image_width) * uint64_t(d.image_height) > kMaxImagePixels) {
        VELMO_LOGE("JpegReader: %ux%u is over the pixel limit", unsigned(d.image_width), unsigned(d.image_height));
        return false;
    }
    // Four-channel files (CMYK, YCCK) have no RGB conversion of libjpeg's; they are read as they
    // are stored and turned to RGB below.
    bool inverted = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
    state.decoder.out_color_space = state.channels == 1 ? JCS_GRAYSCALE : inverted ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&state.decoder);
    const size_t rowBytes = size_t(d.output_width) * size_t(d.output_components);
    state.pixels = static_cast<uint8_t*>(malloc(rowBytes * size_t(d.output_height ? d.output_height : 1)));
    if (!state.pixels) {
        VELMO_LOGE("JpegReader: out of memory for %ux%u", unsigned(d.output_width), unsigned(d.output_height));
        return false;
    }
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = state.pixels + size_t(d.output_scanline) * rowBytes;
        jpeg_read_scanlines(&state.decoder, &row, 1);
    }
    jpeg_finish_decompress(&state.decoder);
    if (inverted) {
        // Adobe's CMYK JPEGs store the inks inverted: each colour is the ink times black.
        const size_t count = size_t(d.output_width) * size_t(d.output_height);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* cmyk = state.pixels + i * 4;
            uint8_t* rgb = state.pixels + i * 3;
            const unsigned k = cmyk[3];
            const uint8_t r = uint8_t(cmyk[0] * k / 255), g = uint8_t(cmyk[1] * k / 255), b = uint8_t(cmyk[2] * k / 255);
            rgb[0] = r;
            rgb[1] = g;
            rgb[2] = b;
        }
    }
    return true;
}

// Runs readImage on a decoder made and destroyed around it.
bool read(ReadState& state, const void* bytes, uint64_t length, bool pixels) {
    if (!bytes || length == 0 || length > uint64_t(~0UL))
        return false;
    state.decoder.err = jpeg_std_error(&state.errors.base);
    state.errors.base.error_exit = onError;
    state.errors.base.emit_message = ignoreMessage;
    jpeg_create_decompress(&state.decoder);
    bool ok = readImage(state, bytes, length, pixels);
    jpeg_destroy_decompress(&state.decoder);
    return ok;
}

}  // namespace

bool JpegReader::isJpeg(const void* bytes, uint64_t length) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    return b && length >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

bool JpegReader::probe(const void* bytes, uint64_t length, int32_t& width, int32_t& height, int& channels) {
    ReadState state;
    if (!read(state, bytes, length, false))
        return false;
    width = state.width;
    height = state.height;
    channels = state.channels;
    return true;
}

ByteBuffer JpegReader::decode(const void* bytes, uint64_t length, int channels, int32_t& width,
                              int32_t& height) {
    ReadState state;
    bool ok = read(state, bytes, length, true);
    ByteBuffer out;
    if (ok) {
        if (channels == state.channels) {
            out.fastSet(state.pixels, uint64_t(state.width) * uint64_t(state.height) * uint64_t(channels));
            state.pixels = nullptr;
        } else {
            out = convertChannels(state.pixels, state.width, state.height, state.channels, channels);
        }
        width = state.width;
        height = state.height;
    }
    free(state.pixels);
    return out;
}

}  // namespace velmo
