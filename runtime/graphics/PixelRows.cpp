/*
 * Implements the row helpers for client pixel buffers that GL reads or writes. Stride and extent
 * share one rounding, with the last row left unpadded. Premultiplication walks the buffer as one
 * run when rows carry no padding, or row by row otherwise, so padding bytes are skipped. Flipping
 * copies rows in reverse between distinct buffers, or swaps row pairs through a temporary row when
 * working in place.
 */
#include "runtime/graphics/PixelRows.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace velmo {

uint64_t alignedRowStride(uint64_t rowBytes, int alignment) {
    uint64_t a = alignment < 1 ? 1 : uint64_t(alignment);
    // Example: 10 bytes at alignment 4 gives (10 + 3) / 4 × 4 = 12.
    return (rowBytes + a - 1) / a * a;
}

uint64_t pixelExtent(uint64_t rowBytes, uint64_t height, int alignment) {
    if (rowBytes == 0 || height == 0)
        return 0;
    // Only the last row goes unpadded: 3 rows of 10 bytes at alignment 4 touch 12 × 2 + 10 = 34
    // bytes.
    return alignedRowStride(rowBytes, alignment) * (height - 1) + rowBytes;
}

void clampSpan(int64_t start, int64_t length, int64_t limit, int64_t& outStart,
               int64_t& outLength) {
    int64_t from = std::max<int64_t>(start, 0);
    // Example: start −5, length 20, limit 10 gives from 0 and to 10, so length 10; a span wholly
    // outside gives length 0.
    int64_t to = std::min<int64_t>(start + length, limit);
    outStart = from;
    outLength = std::max<int64_t>(to - from, 0);
}

void premultiplyAlpha(const uint8_t* source, uint8_t* destination, int width, int height,
                      int alignment) {
    if (width <= 0 || height <= 0)
        return;
    size_t rowBytes = size_t(width) * 4;
    size_t stride = alignedRowStride(rowBytes, alignment);
    // Without padding the rows form one run.
    size_t runs = stride == rowBytes ? 1 : size_t(height);
    size_t pixelsPerRun = stride == rowBytes ? size_t(width) * size_t(height) : size_t(width);
    // Padding bytes between rows are never written to the destination.
    for (size_t run = 0; run < runs; ++run) {
        const uint8_t* s = source + run * stride;
        uint8_t* d = destination + run * stride;
        for (size_t i = 0; i < pixelsPerRun; ++i, s += 4, d += 4) {
            // Adding 1 keeps an opaque colour intact, since 255 × 256 >> 8 = 255, while alpha 0
            // gives c >> 8 = 0.
            uint32_t a = s[3] + 1u;
            d[0] = uint8_t((s[0] * a) >> 8);
            d[1] = uint8_t((s[1] * a) >> 8);
            d[2] = uint8_t((s[2] * a) >> 8);
            d[3] = s[3];
        }
    }
}

void flipRows(uint8_t* destination, const uint8_t* source, size_t rowSize, size_t rows) {
    // Empty rows or fewer than two rows need no reversal; a single row is only copied across
    // buffers.
    if (rowSize == 0 || rows < 2) {
        if (destination != source && rows == 1)
            std::memcpy(destination, source, rowSize);
        return;
    }
    if (destination != source) {
        for (size_t i = 0; i < rows; ++i)
            std::memcpy(destination + i * rowSize, source + (rows - 1 - i) * rowSize, rowSize);
        return;
    }
    // In place, each swap goes through a temporary row, held on the stack up to 8192 bytes and on
    // the heap beyond that.
    uint8_t stackRow[8192];
    std::unique_ptr<uint8_t[]> heapRow;
    uint8_t* temp = stackRow;
    if (rowSize > sizeof(stackRow)) {
        heapRow.reset(new uint8_t[rowSize]);
        temp = heapRow.get();
    }
    // i and j meet in the middle; with an odd count the middle row stays put.
    for (size_t i = 0, j = rows - 1; i < j; ++i, --j) {
        std::memcpy(temp, destination + i * rowSize, rowSize);
        std::memcpy(destination + i * rowSize, destination + j * rowSize, rowSize);
        std::memcpy(destination + j * rowSize, temp, rowSize);
    }
}

}  // namespace velmo
