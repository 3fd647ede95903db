#pragma once
// JPEG through libjpeg-turbo, the decoder Debian ships and the wide world fuzzes. Every JPEG a game
// shows, probes or uploads is read here (stb's JPEG reader wrote past its Huffman table on a
// crafted file). Greyscale and YCbCr files come out as 8-bit grey or RGB, CMYK and YCCK as RGB,
// then as the channel count asked for through convertChannels (the conversion stb_image applies).
// libjpeg's errors end the call with an empty result and one ERROR line
// ("JpegReader: <libjpeg's message>"); its warnings are ignored, as the corrupt-data recoveries
// they announce still give a picture. Any thread; calls share nothing.

#include <cstdint>

#include "runtime/core/ByteBuffer.h"

namespace velmo {

class JpegReader {
public:
    // Whether the bytes start as a JPEG file does (an SOI marker, then another marker).
    static bool isJpeg(const void* bytes, uint64_t length);
    // The header's size and channels as stored (1 grey or 3 colour). False on a header libjpeg
    // cannot read.
    static bool probe(const void* bytes, uint64_t length, int32_t& width, int32_t& height, int& channels);
    // Decodes to `channels` (1 to 4) channels. Empty on any failure, including a picture over
    // kMaxImagePixels, which is refused before pixel memory is asked for.
    static ByteBuffer decode(const void* bytes, uint64_t length, int channels, int32_t& width,
                             int32_t& height);
};

}  // namespace velmo
