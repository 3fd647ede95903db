#pragma once
// PNG through libpng: the decoder of every PNG, and the PNG encoder of data URLs and image files.
//
// PngReader expands every layout (palette, palette with transparency, grey below 8 bits, 16-bit
// channels, interlaced) to 8-bit grey, grey and alpha, RGB or RGBA, then to the channel count
// asked for with the same conversion stb_image applies (convertChannels), so callers always get
// width × height × channels bytes. libpng's errors and warnings are logged as
// "libpng_user_error_fn : %s." and "libpng_user_warning_fn : %s." at ERROR; an error ends the
// call with an empty result. Both run on any one thread at a time per call; they share nothing.

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/core/ByteBuffer.h"

namespace velmo {

class PngReader {
public:
    // Whether the bytes start with the PNG signature.
    static bool isPng(const void* bytes, uint64_t length);
    // The header's size and the channels the picture decodes to (a palette or a transparent
    // colour counted as the alpha it becomes), read from the signature and the chunks before the
    // pixels: the first bytes of a file are enough. False when they hold no PNG header.
    static bool probe(const void* bytes, uint64_t length, int32_t& width, int32_t& height, int& channels);
    // Decodes the PNG in `bytes` (which must start with the PNG signature) to `channels` (1 to 4)
    // channels. Empty on any failure, including a picture over kMaxImagePixels.
    static ByteBuffer decode(const void* bytes, uint64_t length, int channels, int32_t& width,
                             int32_t& height);
};

class PngWriter {
public:
    // The encoded PNG as the encoder wrote it: pieces of kPieceBytes but the last, never one
    // block, so that a large picture's PNG needs no block of its size and is never copied to
    // grow. The piece size is a multiple of 3: each piece but the last base64-encodes alone.
    static constexpr uint64_t kPieceBytes = uint64_t(3) << 18;
    struct Pieces {
        std::vector<ByteBuffer> pieces;
        uint64_t size() const;
    };
    // Row `row` of the picture, asked for once each from the top: width × 4 RGBA bytes that stay
    // valid until the next call. Null ends the encode as failed.
    using RowSource = std::function<const uint8_t*(int32_t row)>;

    // Encodes the width × height picture the rows give as an 8-bit RGBA PNG, not interlaced.
    // False (no pieces) on failure.
    static bool encodeRows(int32_t width, int32_t height, const RowSource& rows, Pieces& out);
    // The same of width × height RGBA pixels (top row first; with `flip` the last row is written
    // first), joined into one block. Empty on failure.
    static ByteBuffer encode(bool flip, const uint8_t* pixels, int32_t width, int32_t height);
};

}  // namespace velmo
