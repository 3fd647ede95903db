#pragma once
// Row operations on 8-bit pixel buffers and the extent GL reads or writes for a rectangle.
//
// GL walks a client pixel buffer row by row, each row padded to the pack or unpack alignment
// (1, 2, 4 or 8) except the last: a rectangle of `height` rows of `rowBytes` bytes touches
// stride × (height − 1) + rowBytes bytes, where stride is rowBytes rounded up to the alignment.
// Every copy between script memory and GL checks that extent first.

#include <cstddef>
#include <cstdint>

namespace velmo {

// rowBytes rounded up to a multiple of `alignment` (values below 1 count as 1).
uint64_t alignedRowStride(uint64_t rowBytes, int alignment);
// The bytes GL touches for `height` rows of `rowBytes`: 0 for an empty rectangle.
uint64_t pixelExtent(uint64_t rowBytes, uint64_t height, int alignment);

// The part of [start, start + length) inside [0, limit): its start and length (0: none). In
// 64-bit arithmetic, so no sum of two 32-bit coordinates wraps.
void clampSpan(int64_t start, int64_t length, int64_t limit, int64_t& outStart,
               int64_t& outLength);

// Multiplies the colour of each RGBA pixel by its alpha, c' = (c × (a + 1)) >> 8, alpha kept.
// Rows are `width` pixels padded to `alignment`; source and destination may be the same buffer.
void premultiplyAlpha(const uint8_t* source, uint8_t* destination, int width, int height,
                      int alignment);
// Reverses the order of `rows` rows of `rowSize` bytes; in place when destination == source.
void flipRows(uint8_t* destination, const uint8_t* source, size_t rowSize, size_t rows);

}  // namespace velmo
