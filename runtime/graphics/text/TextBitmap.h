#pragma once
// The one bitmap canvas text is rasterised into before its upload: premultiplied RGBA, top row
// first, reused by every draw (it grows to the largest text drawn and never shrinks until the
// font cache is cleared), and the rasterisation of a shaped line into it.
//
// A line's bitmap holds its typographic box plus the stroke width: the pen starts half the
// stroke width from the left edge and the baseline lies `baselineOffset` rows below the top
// (the ascent plus half the stroke width). Ink beyond that box (a glyph reaching above the
// ascent, the lean of oblique text past the advance) is cut off, as it was where canvas text was
// first drawn this way.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text/ShapedLine.h"

namespace velmo {

struct TextBitmap {
    TextBitmap() = default;
    ~TextBitmap();
    TextBitmap(const TextBitmap&) = delete;
    TextBitmap& operator=(const TextBitmap&) = delete;

    uint8_t* pixels = nullptr;  // malloc'd, `capacity` bytes
    size_t capacity = 0;
    int32_t width = 0;
    int32_t height = 0;
    float baselineOffset = 0;  // rows from the top row to the baseline
    bool valid = false;
    bool hasBaseline = false;
    // The text's coverage before it is coloured, kept between draws as the pixels are.
    std::vector<uint8_t> coverage;

    // Sets the size and marks the bitmap valid, reallocating only when w × h × 4 bytes (counted
    // in 64 bits) exceed the capacity. False, leaving a 0 × 0 bitmap that is not valid, when a
    // side is negative or beyond INT32_MAX or the memory cannot be had.
    bool resize(int64_t w, int64_t h);
    // Frees the pixels (the cache's clear).
    void release();
};

// A line's bitmap size and baseline for a stroke width, counted in doubles so that no size
// overflows before it is checked: W = ceil(width + sw), H = ceil(top + descent + sw) with
// top = max(ascent, 0), baseline offset = top + sw / 2.
struct TextGeometry {
    double width = 0;
    double height = 0;
    float baselineOffset = 0;
};
TextGeometry textGeometry(const platform::ShapedLine& line, float strokeWidth);

enum class TextRaster {
    Drawn,     // the bitmap holds the text
    Nothing,   // no glyphs: the bitmap is 0 x 0
    TooLarge,  // a side beyond maxSide: 0 x 0, with one warning naming the size
    Failed,    // no memory for the bitmap: 0 x 0, logged
};

// Rasterises the line into the bitmap in the colour (0x00RRGGBB, opaque), filled, or stroked
// `strokeWidth` wide (round caps and joins; a width of 0 strokes the thinnest line, one pixel),
// sheared for italic. Coverage becomes premultiplied RGBA.
TextRaster rasterizeText(const platform::ShapedLine& line, float strokeWidth, bool italic, uint32_t rgb, bool stroke,
                         int64_t maxSide, TextBitmap& bitmap);

}  // namespace velmo
