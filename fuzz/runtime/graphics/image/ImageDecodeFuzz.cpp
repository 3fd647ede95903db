// Any bytes must decode (or fail) without a crash, a leak, an out-of-bounds access or undefined
// behaviour: as an image through stb with the libpng fallback, through libpng alone, and as a
// data URL whose base64 payload is probed and decoded. A picture that decodes is encoded as a
// PNG again and must decode to the same pixels. The first byte picks the way and the request
// (channels, premultiply, flip, 16-bit type); the rest is the input.

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/TextCodecs.h"
#include "runtime/graphics/image/ImageDecoder.h"
#include "runtime/graphics/image/ImageEncoder.h"
#include "runtime/graphics/image/PngCodec.h"

namespace {

using namespace velmo;

// Small pictures only go round the encoder: the fuzzer's time is better spent on decoding.
constexpr int64_t kRoundTripPixels = 4096;

void roundTrip(const ByteBuffer& rgba, int32_t width, int32_t height) {
    if (int64_t(width) * height > kRoundTripPixels)
        return;
    ByteBuffer png = PngWriter::encode(false, rgba.data(), width, height);
    if (png.isNull())
        abort();
    int32_t w = 0, h = 0;
    ByteBuffer again = PngReader::decode(png.data(), png.size(), 4, w, h);
    if (again.isNull() || w != width || h != height || again.size() != rgba.size() ||
        memcmp(again.data(), rgba.data(), size_t(rgba.size())) != 0)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    uint8_t selector = data[0];
    const uint8_t* bytes = data + 1;
    size_t length = size - 1;
    int channels = 1 + (selector >> 2) % 4;
    bool premultiply = selector & 0x10;
    bool flip = selector & 0x20;
    GLenum type = (selector & 0x40) ? (channels == 3 ? GL_UNSIGNED_SHORT_5_6_5
                                                     : GL_UNSIGNED_SHORT_4_4_4_4)
                                    : GL_UNSIGNED_BYTE;
    int32_t width = 0, height = 0;
    switch (selector % 3) {
    case 0:
    case 1: {
        PixelDecoder decoder = selector % 3 == 0 ? PixelDecoder::ByKind : PixelDecoder::PngOnly;
        ByteBuffer pixels = decodeImagePixels(bytes, length, width, height, type, channels,
                                              premultiply, flip, decoder);
        if (pixels.isNull())
            break;
        uint64_t expected = uint64_t(width) * uint64_t(height) *
                            (type == GL_UNSIGNED_BYTE ? uint64_t(channels) : 2);
        if (pixels.size() != expected)
            abort();
        if (channels == 4 && type == GL_UNSIGNED_BYTE && !premultiply)
            roundTrip(pixels, width, height);
        break;
    }
    default: {
        std::string payload = decodeDataUrl(std::string(reinterpret_cast<const char*>(bytes), length));
        std::string decoded = base64Decode(payload.data(), payload.size());
        ImageHeader header;
        std::string reason;
        if (probeImageBytes(decoded.data(), decoded.size(), header, reason))
            decodeImagePixels(decoded.data(), decoded.size(), width, height, GL_UNSIGNED_BYTE,
                              channels, premultiply, flip);
        break;
    }
    }
    return 0;
}
