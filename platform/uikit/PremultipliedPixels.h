#pragma once
// The two pixel formats the drawing meets: the runtime's pictures are 8-bit RGBA bytes with
// straight (not premultiplied) alpha; the drawing library works on 32-bit words holding
// premultiplied alpha, red, green and blue from the high byte down, in the machine's byte order
// (what CoreGraphics calls premultiplied-first, host order). Both convert in place when source
// and destination are the same memory.
//
// Premultiplying rounds each colour to the nearest of the levels its alpha leaves, so a round trip
// is exact for opaque pixels, loses the colour where alpha is 0, and is off by at most
// 127.5 / alpha + 0.5 levels elsewhere (one level from alpha 128 up).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmo::platform {

// True when every pixel converted had alpha 255.
bool premultiplyRGBA(const uint8_t* rgba, uint32_t* argb, size_t pixels);
void unpremultiplyToRGBA(const uint32_t* argb, uint8_t* rgba, size_t pixels);

// Source-over of premultiplied words onto straight RGBA bytes (the screen's picture), in place.
// Clear words leave their pixel alone and opaque ones replace it. The pixels go as many at a time
// as the processor's widest vectors take (eight with AVX2, else four); narrower ways give the same
// bytes, and tests hold them to it.
enum class BlendWidth { Widest, Four, One };
void blendPremultipliedOverRGBA(const uint32_t* argb, uint8_t* rgba, size_t pixels,
                                BlendWidth width = BlendWidth::Widest);

// The blend of one premultiplied word over every pixel of a run, as blendPremultipliedOverRGBA of
// that many copies of it gives: a plain colour read from no picture.
void blendWordOverRGBA(uint32_t word, uint8_t* rgba, size_t pixels, BlendWidth width = BlendWidth::Widest);

// Where a premultiplied picture is not clear: for each row holding a pixel that is not, the
// pixels from its first to its last such one. A picture that changes seldom and is blended every
// frame finds them once and blends those spans only (the rest would leave the screen alone).
// Long runs of one colour (a view's background) are spans of their own that carry the word, so
// their blend reads no picture; the pieces between them, clear or not, are spans without one.
struct CoveredSpan {
    int row = 0;
    int first = 0;
    int end = 0;  // past the last
    uint32_t word = 0;  // when not clear, the word of every pixel of the span
    bool operator==(const CoveredSpan&) const = default;
};
std::vector<CoveredSpan> findCoveredSpans(const uint32_t* argb, int width, int height);

// A premultiplied picture of the screen's size and the spans it covers.
struct CoveredPicture {
    const uint32_t* argb = nullptr;
    const std::vector<CoveredSpan>* spans = nullptr;
};
// blendPremultipliedOverRGBA of each picture in turn over the screen `rgba` (`width` pixels a
// row), back to front, over their covered spans only.
void composeCoveredOverRGBA(const std::vector<CoveredPicture>& pictures, uint8_t* rgba, int width);

}  // namespace velmo::platform
