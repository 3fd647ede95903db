#pragma once
// Draws a shaped line's glyphs into an 8-bit coverage mask, as CTLineDraw draws a line into a
// bitmap context at the context's text position; the caller turns coverage into colour. Glyphs
// are placed at their exact pen positions (each rasterised at its fraction of a pixel) and
// composed over what the mask holds (a + b - a·b, so overlapping ink never exceeds full).

#include <cstddef>
#include <cstdint>

#include "platform/text/FontFace.h"
#include "platform/text/ShapedLine.h"

namespace velmo::platform {

// Coverage pixels, rows top to bottom, `stride` bytes apart; not owned.
struct CoverageMask {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;
};

// Draws the line with its pen starting at x and its baseline at y (mask pixels, y down), in the
// style; ink outside the mask is clipped. False when some glyph could not be rasterised (its
// face logged why) or a position is not finite; every other glyph is still drawn. False, drawing
// nothing, when the line's size or the stroke width is beyond kMaxGlyphSize (or not a number).
// A line that was not shaped has no glyphs and draws nothing.
bool drawLine(const ShapedLine& line, const GlyphStyle& style, float x, float y, CoverageMask& mask);

}  // namespace velmo::platform
