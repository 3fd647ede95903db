#include "platform/uikit/PremultipliedPixels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// One pixel of source-over, any destination.
static inline void blendPixel(uint32_t word, uint8_t* out) {
    uint32_t a = word >> 24;
    if (a == 0)
        return;
    uint32_t source[3] = {(word >> 16) & 0xffu, (word >> 8) & 0xffu, word & 0xffu};
    if (a == 255) {
        out[0] = uint8_t(source[0]);
        out[1] = uint8_t(source[1]);
        out[2] = uint8_t(source[2]);
        out[3] = 255;
        return;
    }
    uint32_t da = out[3];
    uint32_t keep = 255 - a;
    if (da == 255) {
        // Over an opaque pixel no division is needed.
        for (int c = 0; c < 3; ++c)
            out[c] = uint8_t(source[c] + multiply(out[c], keep));
        return;
    }
    // Both premultiplied, blended, and back to straight colour.
    uint32_t oa = a + multiply(da, keep);
    for (int c = 0; c < 3; ++c) {
        uint32_t premultiplied = source[c] + multiply(multiply(out[c], da), keep);
        out[c] = uint8_t(oa ? divide(premultiplied, oa) : 0);
    }
    out[3] = uint8_t(oa);
}

// Where the blended words come from: a picture, each pixel its own word, or one plain colour for
// every pixel (a view's background), which the vector loops then read from no memory and convert
// once instead of per block.
namespace {
struct PictureWords {
    const uint32_t* argb;
    uint32_t at(size_t i) const { return argb[i]; }
    PictureWords from(size_t i) const { return {argb + i}; }
};
struct PlainWord {
    uint32_t word;
    uint32_t at(size_t) const { return word; }
    PlainWord from(size_t) const { return *this; }
};
}  // namespace

// One pixel at a time: what the vector loops leave, and the blocks they cannot take (some screen
// pixel not opaque).
template <typename Words>
static inline void blendPixels(Words words, uint8_t* rgba, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k)
        blendPixel(words.at(k), rgba + k * 4);
}

#if defined(__SSE2__)
// Source-over of premultiplied words onto opaque screen pixels is, per channel, the source's byte
// plus the screen's scaled by what the source leaves (255 − alpha), rounded as multiply() rounds:
// ((x · keep + 128) · 257) >> 16 is multiply()'s (t + (t >> 8)) >> 8 in one high multiply.
// Premultiplied colours never exceed their alpha, so no byte carries. The words' alpha, red,
// green and blue (from the high byte down) become the screen's red, green, blue and alpha bytes.

// Four pixels in 16-bit lanes.
static inline __m128i blendOverOpaque(__m128i source, __m128i screen) {
    const __m128i lowBytes = _mm_set1_epi32(0xff), redBlue = _mm_set1_epi32(int(0xff00ff00u));
    __m128i bytes = _mm_or_si128(_mm_and_si128(source, redBlue),
                                 _mm_or_si128(_mm_and_si128(_mm_srli_epi32(source, 16), lowBytes),
                                              _mm_slli_epi32(_mm_and_si128(source, lowBytes), 16)));
    __m128i alpha = _mm_srli_epi32(source, 24);
    __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16)));
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128), scale = _mm_set1_epi16(257);
    __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(screen, zero), _mm_unpacklo_epi32(keep, keep));
    __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(screen, zero), _mm_unpackhi_epi32(keep, keep));
    low = _mm_mulhi_epu16(_mm_add_epi16(low, half), scale);
    high = _mm_mulhi_epu16(_mm_add_epi16(high, half), scale);
    return _mm_add_epi8(bytes, _mm_packus_epi16(low, high));
}

static inline __m128i loadFour(PictureWords words, size_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(words.argb + i));
}
static inline __m128i loadFour(PlainWord plain, size_t) { return _mm_set1_epi32(int(plain.word)); }

// Blocks of four: clear ones leave the screen as it is; over opaque pixels (the game's picture,
// the common case) without a branch; any other one pixel at a time. Returns the pixels done.
template <typename Words>
static size_t blendFours(Words words, uint8_t* rgba, size_t pixels) {
    const __m128i opaque = _mm_set1_epi32(int(kOpaqueBits));
    size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        __m128i source = loadFour(words, i);
        // Alpha alone says clear, as blendPixel reads it: a clear word may keep colour bits.
        __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(source, 24), _mm_setzero_si128());
        if (_mm_movemask_epi8(clear) == 0xffff)
            continue;
        source = _mm_andnot_si128(clear, source);
        __m128i* out = reinterpret_cast<__m128i*>(rgba + i * 4);
        __m128i screen = _mm_loadu_si128(out);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(screen, opaque), opaque)) == 0xffff)
            _mm_storeu_si128(out, blendOverOpaque(source, screen));
        else
            blendPixels(words, rgba, i, i + 4);
    }
    return i;
}
#endif

#if defined(__x86_64__)
// Eight pixels at a time where the processor has AVX2 (chosen when the program runs): the same
// blocks and arithmetic as blendFours, with byte shuffles moving the colours and spreading each
// pixel's remaining share over its four 16-bit lanes.
__attribute__((target("avx2"))) static inline __m256i blendEightOverOpaque(__m256i source, __m256i screen) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi16(128), scale = _mm256_set1_epi16(257);
    // Per pixel, bytes blue, green, red, alpha to red, green, blue, alpha; and its alpha byte into
    // the low byte of four 16-bit lanes, for the lower and the upper two pixels of each 128 bits.
    const __m256i toScreen = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,
                                              2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const __m256i lowAlpha = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,
                                              3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i highAlpha = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1,
                                               11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
    // 255 − alpha is the alpha byte's complement.
    __m256i left = _mm256_xor_si256(source, _mm256_set1_epi8(-1));
    __m256i low = _mm256_mullo_epi16(_mm256_unpacklo_epi8(screen, zero), _mm256_shuffle_epi8(left, lowAlpha));
    __m256i high = _mm256_mullo_epi16(_mm256_unpackhi_epi8(screen, zero), _mm256_shuffle_epi8(left, highAlpha));
    low = _mm256_mulhi_epu16(_mm256_add_epi16(low, half), scale);
    high = _mm256_mulhi_epu16(_mm256_add_epi16(high, half), scale);
    __m256i bytes = _mm256_shuffle_epi8(source, toScreen);
    return _mm256_add_epi8(bytes, _mm256_packus_epi16(low, high));
}

__attribute__((target("avx2"))) static inline __m256i loadEight(PictureWords words, size_t i) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words.argb + i));
}
__attribute__((target("avx2"))) static inline __m256i loadEight(PlainWord plain, size_t) {
    return _mm256_set1_epi32(int(plain.word));
}

template <typename Words>
__attribute__((target("avx2"))) static size_t blendEights(Words words, uint8_t* rgba, size_t pixels) {
    const __m256i zero = _mm256_setzero_si256(), opaque = _mm256_set1_epi32(int(kOpaqueBits));
    size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        __m256i source = loadEight(words, i);
        __m256i clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(source, 24), zero);
        if (_mm256_movemask_epi8(clear) == -1)
            continue;
        source = _mm256_andnot_si256(clear, source);
        __m256i* out = reinterpret_cast<__m256i*>(rgba + i * 4);
        __m256i screen = _mm256_loadu_si256(out);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(screen, opaque), opaque)) == -1)
            _mm256_storeu_si256(out, blendEightOverOpaque(source, screen));
        else
            blendPixels(words, rgba, i, i + 8);
    }
    return i;
}

// Asked once; the processor's features are read before any static initialiser runs only if asked
// for first.
static const bool kHasEights = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

template <typename Words>
static void blendOver(Words words, uint8_t* rgba, size_t pixels, BlendWidth width) {
    size_t i = 0;
#if defined(__x86_64__)
    if (width == BlendWidth::Widest && kHasEights)
        i = blendEights(words, rgba, pixels);
#endif
#if defined(__SSE2__)
    if (width != BlendWidth::One)
        i += blendFours(words.from(i), rgba + i * 4, pixels - i);
#endif
    blendPixels(words, rgba, i, pixels);
}

void blendPremultipliedOverRGBA(const uint32_t* argb, uint8_t* rgba, size_t pixels, BlendWidth width) {
    blendOver(PictureWords{argb}, rgba, pixels, width);
}

void blendWordOverRGBA(uint32_t word, uint8_t* rgba, size_t pixels, BlendWidth width) {
    blendOver(PlainWord{word}, rgba, pixels, width);
}

// A run of one colour is a span of its own from this many pixels, counted in whole blocks of the
// widest blend from the row's first covered pixel: the spans between then start on a block too,
// and only a row's last span leaves pixels to blend one at a time (each is far slower than a
// block, and shorter runs save too little reading of the picture to pay for their own span).
constexpr int kWidestBlock = 8;
constexpr int kPlainRun = 2 * kWidestBlock;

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
        int piece = first;  // where the next span without a word begins
        for (int x = first; x < end;) {
            int run = x + 1;
            while (run < end && row[run] == row[x])
                ++run;
            int from = first + (x - first + kWidestBlock - 1) / kWidestBlock * kWidestBlock;
            int to = first + (run - first) / kWidestBlock * kWidestBlock;
            if (to - from >= kPlainRun && (row[x] >> 24) != 0) {
                if (piece < from)
                    spans.push_back(CoveredSpan{y, piece, from});
                spans.push_back(CoveredSpan{y, from, to, row[x]});
                piece = to;
            }
            x = run;
        }
        if (piece < end)
            spans.push_back(CoveredSpan{y, piece, end});
    }
    return spans;
}

void composeCoveredOverRGBA(const std::vector<CoveredPicture>& pictures, uint8_t* rgba, int width) {
    for (const CoveredPicture& picture : pictures) {
        for (const CoveredSpan& span : *picture.spans) {
            size_t at = size_t(span.row) * size_t(width) + size_t(span.first);
            size_t pixels = size_t(span.end - span.first);
            if (span.word >> 24)
                blendWordOverRGBA(span.word, rgba + at * 4, pixels);
            else
                blendPremultipliedOverRGBA(picture.argb + at, rgba + at * 4, pixels);
        }
    }
}

}  // namespace velmo::platform
