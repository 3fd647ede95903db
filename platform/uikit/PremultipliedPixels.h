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

namespace velmo::platform {

// True when every pixel converted had alpha 255.
bool premultiplyRGBA(const uint8_t* rgba, uint32_t* argb, size_t pixels);
void unpremultiplyToRGBA(const uint32_t* argb, uint8_t* rgba, size_t pixels);

// Source-over of premultiplied words onto straight RGBA bytes (the screen's picture), in place.
// Clear words leave their pixel alone and opaque ones replace it.
void blendPremultipliedOverRGBA(const uint32_t* argb, uint8_t* rgba, size_t pixels);

}  // namespace velmo::platform
