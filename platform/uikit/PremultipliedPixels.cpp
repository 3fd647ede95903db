#include "platform/uikit/PremultipliedPixels.h"

#include <bit>
#include <cstring>

namespace velmo::platform {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// x · a / 255 rounded to the nearest integer, exactly, for x and a in 0..255.
inline uint32_t multiply(uint32_t x, uint32_t a) {
    uint32_t t = x * a + 128;
    return (t + (t >> 8)) >> 8;
}

// x · 255 / a rounded to the nearest integer, for 0 < a; premultiplied colours never exceed their
// alpha, but a picture drawn by someone else might, so the result is clamped.
inline uint32_t divide(uint32_t x, uint32_t a) {
    uint32_t value = (x * 255 + a / 2) / a;
    return value > 255 ? 255 : value;
}

// Opaque pixels need no arithmetic: the four bytes read as a machine word become the drawing's
// word by moving bytes, and back by the opposite move.
constexpr uint32_t kOpaqueBits = kLittleEndian ? 0xff000000u : 0x000000ffu;
inline uint32_t bytesToWord(uint32_t bytes) {
    if constexpr (kLittleEndian)
        return (bytes & 0xff00ff00u) | ((bytes >> 16) & 0xffu) | ((bytes & 0xffu) << 16);
    else
        return std::rotr(bytes, 8);
}
inline uint32_t wordToBytes(uint32_t word) {
    if constexpr (kLittleEndian)
        return bytesToWord(word);  // the same swap of red and blue
    else
        return std::rotl(word, 8);
}

// Pixels go in blocks of this many: a block that is all opaque only moves bytes, in a loop the
// compiler turns into vector instructions.
constexpr size_t kBlock = 8;

}  // namespace

bool premultiplyRGBA(const uint8_t* rgba, uint32_t* argb, size_t pixels) {
    // Each block (and each pixel) is read whole before it is written: source and destination may
    // be the same memory. Words go through memcpy since the caller's memory may be bytes.
    bool allOpaque = true;
    size_t i = 0;
    while (i < pixels) {
        if (i + kBlock <= pixels) {
            uint32_t block[kBlock];
            memcpy(block, rgba + i * 4, sizeof block);
            uint32_t alpha = kOpaqueBits;
            for (uint32_t bytes : block)
                alpha &= bytes;
            if (alpha == kOpaqueBits) {
                for (uint32_t& bytes : block)
                    bytes = bytesToWord(bytes);
                memcpy(argb + i, block, sizeof block);
                i += kBlock;
                continue;
            }
        }
        // A block with some translucent pixel, or the last few pixels: one at a time.
        size_t end = i + kBlock <= pixels ? i + kBlock : pixels;
        for (; i < end; ++i) {
            const uint8_t* p = rgba + i * 4;
            uint32_t r = p[0], g = p[1], b = p[2], a = p[3];
            if (a != 255) {
                allOpaque = false;
                r = multiply(r, a);
                g = multiply(g, a);
                b = multiply(b, a);
            }
            uint32_t word = a << 24 | r << 16 | g << 8 | b;
            memcpy(argb + i, &word, 4);
        }
    }
    return allOpaque;
}

void unpremultiplyToRGBA(const uint32_t* argb, uint8_t* rgba, size_t pixels) {
    size_t i = 0;
    while (i < pixels) {
        if (i + kBlock <= pixels) {
            uint32_t block[kBlock];
            memcpy(block, argb + i, sizeof block);
            uint32_t alpha = 0xff000000u;
            for (uint32_t word : block)
                alpha &= word;
            if (alpha == 0xff000000u) {
                for (uint32_t& word : block)
                    word = wordToBytes(word);
                memcpy(rgba + i * 4, block, sizeof block);
                i += kBlock;
                continue;
            }
        }
        // A block with some translucent pixel, or the last few pixels: one at a time.
        size_t end = i + kBlock <= pixels ? i + kBlock : pixels;
        for (; i < end; ++i) {
            uint32_t word;
            memcpy(&word, argb + i, 4);
            uint32_t a = word >> 24, r = (word >> 16) & 0xff, g = (word >> 8) & 0xff, b = word & 0xff;
            if (a == 0) {
                r = g = b = 0;
            } else if (a != 255) {
                r = divide(r, a);
                g = divide(g, a);
                b = divide(b, a);
            }
            uint8_t* p = rgba + i * 4;
            p[0] = uint8_t(r);
            p[1] = uint8_t(g);
            p[2] = uint8_t(b);
            p[3] = uint8_t(a);
        }
    }
}

// dst · keep / 255 for the four bytes of a word at once, rounded as multiply() rounds.
static inline uint32_t scaleBytes(uint32_t dst, uint32_t keep) {
    uint32_t rb = (dst & 0x00ff00ffu) * keep + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    uint32_t ag = ((dst >> 8) & 0x00ff00ffu) * keep + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

void blendPremultipliedOverRGBA(const uint32_t* argb, uint8_t* rgba, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) {
        uint32_t word = argb[i];
        uint32_t a = word >> 24;
        if (a == 0)
            continue;
        uint8_t* out = rgba + i * 4;
        if constexpr (kLittleEndian) {
            // Over an opaque pixel (the game's picture, the common case) the whole word at once:
            // the source's bytes plus the destination's scaled by what the source leaves.
            uint32_t dst;
            memcpy(&dst, out, 4);
            if ((dst >> 24) == 0xffu) {
                uint32_t blended = wordToBytes(word) + scaleBytes(dst, 255 - a);
                memcpy(out, &blended, 4);
                continue;
            }
        }
        uint32_t source[3] = {(word >> 16) & 0xffu, (word >> 8) & 0xffu, word & 0xffu};
        if (a == 255) {
            out[0] = uint8_t(source[0]);
            out[1] = uint8_t(source[1]);
            out[2] = uint8_t(source[2]);
            out[3] = 255;
            continue;
        }
        uint32_t da = out[3];
        uint32_t keep = 255 - a;
        if (da == 255) {
            // Over an opaque picture (the game's, the common case) no division is needed.
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t(source[c] + multiply(out[c], keep));
            continue;
        }
        // Both premultiplied, blended, and back to straight colour.
        uint32_t oa = a + multiply(da, keep);
        for (int c = 0; c < 3; ++c) {
            uint32_t premultiplied = source[c] + multiply(multiply(out[c], da), keep);
            out[c] = uint8_t(oa ? divide(premultiplied, oa) : 0);
        }
        out[3] = uint8_t(oa);
    }
}

std::vector<CoveredSpan> findCoveredSpans(const uint32_t* argb, int width, int height) {
    std::vector<CoveredSpan> spans;
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = argb + size_t(y) * size_t(width);
        // Alpha alone says clear, as the blend reads it.
        int first = 0;
        while (first < width && (row[first] >> 24) == 0)
            ++first;
        if (first == width)
            continue;
        int end = width;
        while ((row[end - 1] >> 24) == 0)
            --end;
        spans.push_back(CoveredSpan{y, first, end});
    }
    return spans;
}

namespace {

// Eight pixels in vector registers: 32-bit words and their bytes widened to 16 bits.
using Words8 = uint32_t __attribute__((vector_size(32)));
using Bytes32 = uint8_t __attribute__((vector_size(32)));
using Shorts32 = uint16_t __attribute__((vector_size(64)));

// Source-over of a span, eight pixels at a time where the eight screen pixels are opaque (the
// game's picture, the common case): per byte src + dst · (255 − a) / 255 in 16-bit lanes,
// exactly what blendPremultipliedOverRGBA computes for such pixels, which blends the rest. Built
// for AVX2 as well, taken when the processor has it.
__attribute__((target_clones("avx2", "default"))) void blendSpan(const uint32_t* argb, uint8_t* rgba,
                                                                  size_t pixels) {
    size_t i = 0;
    if constexpr (kLittleEndian) {
        for (; i + 8 <= pixels; i += 8) {
            Words8 dst;
            memcpy(&dst, rgba + i * 4, sizeof dst);
            Words8 opaque = (dst >> 24) == 255;
            bool allOpaque = true;
            for (int lane = 0; lane < 8; ++lane)
                allOpaque &= opaque[lane] != 0;
            if (!allOpaque) {
                blendPremultipliedOverRGBA(argb + i, rgba + i * 4, 8);
                continue;
            }
            Words8 word;
            memcpy(&word, argb + i, sizeof word);
            Words8 a = word >> 24;
            Words8 clear = a == 0;
            // The word's bytes in the screen's order: red and blue change places.
            Words8 bytes = (word & 0xff00ff00u) | ((word >> 16) & 0xffu) | ((word & 0xffu) << 16);
            Words8 keep = (255 - a) * 0x01010101u;  // in every byte of its pixel
            Shorts32 t = __builtin_convertvector(__builtin_bit_cast(Bytes32, dst), Shorts32) *
                             __builtin_convertvector(__builtin_bit_cast(Bytes32, keep), Shorts32) +
                         128;
            t = (t + (t >> 8)) >> 8;
            Bytes32 scaled = __builtin_convertvector(t, Bytes32);
            Words8 blended = bytes + __builtin_bit_cast(Words8, scaled);
            // A clear word leaves its pixel alone.
            blended = (clear & dst) | (~clear & blended);
            memcpy(rgba + i * 4, &blended, sizeof blended);
        }
    }
    blendPremultipliedOverRGBA(argb + i, rgba + i * 4, pixels - i);
}

}  // namespace

void blendSpansOverRGBA(const uint32_t* argb, uint8_t* rgba, int width, const std::vector<CoveredSpan>& spans) {
    for (const CoveredSpan& span : spans) {
        size_t at = size_t(span.row) * size_t(width) + size_t(span.first);
        blendSpan(argb + at, rgba + at * 4, size_t(span.end - span.first));
    }
}

}  // namespace velmo::platform
