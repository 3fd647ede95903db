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
// Clear words leave their pixel alone and opaque ones replace it.
void blendPremultipliedOverRGBA(const uint32_t* argb, uint8_t* rgba, size_t pixels);

// Where a premultiplied picture is not clear: for each row holding a pixel that is not, the
// pixels from its first to its last such one. A picture that changes seldom and is blended every
// frame finds them once and blends those spans only (the rest would leave the screen alone).
struct CoveredSpan {
    int row = 0;
    int first = 0;
    int end = 0;  // past the last
    bool operator==(const CoveredSpan&) const = default;
};
std::vector<CoveredSpan> findCoveredSpans(const uint32_t* argb, int width, int height);
// blendPremultipliedOverRGBA over the spans only, of pictures `width` pixels wide.
void blendSpansOverRGBA(const uint32_t* argb, uint8_t* rgba, int width, const std::vector<CoveredSpan>& spans);

}  // namespace velmo::platform
