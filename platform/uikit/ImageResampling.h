#pragma once
// Resizing an image to the whole pixels it covers on the screen, once per size, so that each
// frame only copies it. Cairo's filters are chosen by name (nearest, bilinear, a box average, and
// a cubic of its own picking), and the nearest of them to a Mitchell-Netravali resize still
// differs by up to 14 levels at the sharp edges of the loading picture. Pixman, the pixel library
// under cairo's image surfaces, takes kernels by name: a shrinking axis is filtered with
// Mitchell-Netravali, so nothing aliases or rings; an enlarging one is interpolated linearly, as
// Core Animation magnifies layer contents by default. Pixel centres map onto pixel centres and
// the edges are clamped, so a picture stretched over a frame keeps a full edge.

#include <cstdint>

namespace velmo::platform {

// `source` and `target` are premultiplied words (PremultipliedPixels.h) of the given sizes, rows
// packed; `opaque` says the source has no alpha to keep. Sizes must be above 0. False, with the
// target untouched, when pixman cannot take the sizes.
bool resampleImage(const uint32_t* source, int sourceWidth, int sourceHeight, bool opaque, uint32_t* target,
                   int targetWidth, int targetHeight);

}  // namespace velmo::platform
