// libpng's errors arrive through a callback that must not return: it long-jumps back to the
// recovery point set in the function that drives libpng. Everything those functions allocate is
// therefore kept in a plain state struct outside them, and freed by their caller, so a jump
// never skips a destructor.

#include "runtime/graphics/image/PngCodec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/core/Logger.h"
#include "runtime/graphics/image/PixelFormats.h"

namespace velmo {

namespace {

constexpr size_t kSignatureBytes = 8;

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    VELMO_LOGE("libpng_user_error_fn : %s.", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp message) {
    VELMO_LOGE("libpng_user_warning_fn : %s.", message);
}

// ---- Reading -----------------------------------------------------------------------------------

struct PngReadState {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
    uint8_t* pixels = nullptr;   // malloc'd, rows × rowBytes
    png_bytep* rows = nullptr;   // malloc'd row pointers into pixels
    png_uint_32 width = 0, height = 0;
    int channels = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (count > state->size - state->offset) {
        // Handing libpng fewer bytes than it asked for would leave it decoding whatever its
        // buffer held: end the decode instead.
        VELMO_LOGE("libpng_user_read_data past buffer");
        png_error(png, "read past the end of the data");
    }
    std::memcpy(out, state->data + state->offset, count);
    state->offset += count;
}

// Reads the header, sets the expansions and reads every row into state. False after a libpng
// error or for a picture too large; state's blocks are the caller's to free either way.
bool readImage(png_structp png, png_infop info, PngReadState& state) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &state, &readFromMemory);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (uint64_t(width) * uint64_t(height) > kMaxImagePixels) {
        VELMO_LOGE("PngReader: %ux%u is over the pixel limit", unsigned(width), unsigned(height));
        return false;
    }
    int colorType = png_get_color_type(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    int channels = png_get_channels(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    if (channels < 1 || channels > 4 || rowBytes != size_t(width) * size_t(channels)) {
        VELMO_LOGE("PngReader: unexpected layout (%d channels, %zu bytes a row)", channels,
                   rowBytes);
        return false;
    }
    state.pixels = static_cast<uint8_t*>(malloc(rowBytes * size_t(height ? height : 1)));
    state.rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * size_t(height ? height : 1)));
    if (!state.pixels || !state.rows) {
        VELMO_LOGE("PngReader: out of memory for %ux%u", unsigned(width), unsigned(height));
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y)
        state.rows[y] = state.pixels + size_t(y) * rowBytes;
    png_read_image(png, state.rows);
    state.width = width;
    state.height = height;
    state.channels = channels;
    return true;
}

// Runs readImage on a read struct made and destroyed around it.
bool readWithLibpng(const void* bytes, uint64_t length, PngReadState& state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &onError, &onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        return false;
    }
    state.data = static_cast<const uint8_t*>(bytes);
    state.size = size_t(length);
    bool read = readImage(png, info, state);
    png_destroy_read_struct(&png, &info, nullptr);
    return read;
}

// ---- Writing -----------------------------------------------------------------------------------

// The piece being filled is a malloc'd block of kPieceBytes outside the pieces list until it is
// full or the encode ends; the caller frees it when a jump leaves it there.
struct WriteState {
    PngWriter::Pieces* out = nullptr;
    uint8_t* filling = nullptr;
    uint64_t used = 0;
    const PngWriter::RowSource* rows = nullptr;
};

void writeToPieces(png_structp png, png_bytep data, png_size_t count) {
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    while (count > 0) {
        if (!state->filling) {
            state->filling = static_cast<uint8_t*>(malloc(PngWriter::kPieceBytes));
            state->used = 0;
            if (!state->filling)  // a PNG missing a chunk would not read back: give none
                png_error(png, "out of memory for the encoded PNG");
        }
        const size_t take = size_t(std::min<uint64_t>(count, PngWriter::kPieceBytes - state->used));
        std::memcpy(state->filling + state->used, data, take);
        state->used += take;
        data += take;
        count -= take;
        if (state->used == PngWriter::kPieceBytes) {
            state->out->pieces.emplace_back().fastSet(std::exchange(state->filling, nullptr),
                                                      state->used);
        }
    }
}

void flushNothing(png_structp) {}

bool writeImage(png_structp png, png_infop info, WriteState& state, int32_t width, int32_t height) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &state, &writeToPieces, &flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t i = 0; i < height; ++i) {
        const uint8_t* row = (*state.rows)(i);
        if (!row)
            png_error(png, "no pixels for a row of the picture");
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

bool PngReader::probe(const void* bytes, uint64_t length, int32_t& width, int32_t& height, int& channels) {
    // Read from the chunks themselves: the header alone must do (the first bytes of a file, a
    // stream still arriving), where libpng's header read wants every chunk up to the pixels.
    const auto* b = static_cast<const uint8_t*>(bytes);
    constexpr uint64_t kIhdrEnd = kSignatureBytes + 8 + 13;
    if (!isPng(bytes, length) || length < kIhdrEnd || bigEndian32(b + 8) != 13 || memcmp(b + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t w = bigEndian32(b + 16), h = bigEndian32(b + 20);
    const uint8_t colourType = b[25];
    static constexpr int kChannelsOfColourType[7] = {1, 0, 3, 3, 2, 0, 4};
    if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX || colourType > 6 || kChannelsOfColourType[colourType] == 0)
        return false;
    channels = kChannelsOfColourType[colourType];
    // A transparent colour or palette entry (tRNS, before the pixels) decodes as alpha.
    for (uint64_t at = kIhdrEnd + 4; channels != 2 && channels != 4 && at + 8 <= length;) {
        const uint8_t* chunk = b + at;
        if (memcmp(chunk + 4, "tRNS", 4) == 0)
            ++channels;
        if (memcmp(chunk + 4, "tRNS", 4) == 0 || memcmp(chunk + 4, "IDAT", 4) == 0 || memcmp(chunk + 4, "IEND", 4) == 0)
            break;
        at += 12 + uint64_t(bigEndian32(chunk));
    }
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

bool PngReader::isPng(const void* bytes, uint64_t length) {
    return bytes && length >= kSignatureBytes &&
           png_sig_cmp(static_cast<png_const_bytep>(bytes), 0, kSignatureBytes) == 0;
}

ByteBuffer PngReader::decode(const void* bytes, uint64_t length, int channels, int32_t& width,
                             int32_t& height) {
    ByteBuffer result;
    if (!isPng(bytes, length) || channels < 1 || channels > 4)
        return result;
    PngReadState state;
    bool read = readWithLibpng(bytes, length, state);
    free(state.rows);
    if (!read) {
        free(state.pixels);
        return result;
    }
    width = int32_t(state.width);
    height = int32_t(state.height);
    if (state.channels == channels) {
        result.fastSet(state.pixels, uint64_t(state.width) * state.height * uint64_t(channels));
        return result;
    }
    result = convertChannels(state.pixels, width, height, state.channels, channels);
    free(state.pixels);
    return result;
}

uint64_t PngWriter::Pieces::size() const {
    uint64_t total = 0;
    for (const ByteBuffer& piece : pieces)
        total += piece.size();
    return total;
}

bool PngWriter::encodeRows(int32_t width, int32_t height, const RowSource& rows, Pieces& out) {
    out.pieces.clear();
    if (width < 1 || height < 1)
        return false;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &onError, &onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        return false;
    }
    WriteState state;
    state.out = &out;
    state.rows = &rows;
    bool written = writeImage(png, info, state, width, height);
    png_destroy_write_struct(&png, &info);
    if (written && state.filling)
        out.pieces.emplace_back().fastSet(std::exchange(state.filling, nullptr), state.used);
    free(state.filling);
    if (!written)
        out.pieces.clear();
    return written;
}

ByteBuffer PngWriter::encode(bool flip, const uint8_t* pixels, int32_t width, int32_t height) {
    ByteBuffer result;
    Pieces pieces;
    if (!pixels)
        return result;
    const size_t rowBytes = size_t(width) * 4;
    auto rowAt = [&](int32_t i) { return pixels + size_t(flip ? height - 1 - i : i) * rowBytes; };
    if (!encodeRows(width, height, rowAt, pieces))
        return result;
    const uint64_t total = pieces.size();
    auto* joined = static_cast<uint8_t*>(malloc(size_t(total)));
    if (!joined)
        return result;
    uint64_t at = 0;
    for (const ByteBuffer& piece : pieces.pieces) {
        std::memcpy(joined + at, piece.data(), size_t(piece.size()));
        at += piece.size();
    }
    result.fastSet(joined, total);
    return result;
}

}  // namespace velmo
