#include "platform/text/LineDrawing.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace velmo::platform {

namespace {

// Whole pixels beyond which a glyph cannot touch any mask (masks are at most INT32_MAX wide).
constexpr double kFarAway = 1e9;

// Source-over of coverage: the ink already there keeps showing through what is added.
uint8_t over(uint8_t below, uint8_t above) {
    return uint8_t(below + above - (below * above + 127) / 255);
}

// The part of a position past its whole pixel, in [0, 1) also where float rounding would make it 1.
float fraction(double position, double whole) {
    return std::min(float(position - whole), std::nextafter(1.0f, 0.0f));
}

void blit(const GlyphBitmap& glyph, int64_t left, int64_t top, CoverageMask& mask) {
    assert(glyph.coverage.size() == size_t(glyph.width) * size_t(glyph.height));
    int64_t firstColumn = std::max<int64_t>(left, 0);
    int64_t endColumn = std::min<int64_t>(left + glyph.width, mask.width);
    int64_t firstRow = std::max<int64_t>(top, 0);
    int64_t endRow = std::min<int64_t>(top + glyph.height, mask.height);
    for (int64_t row = firstRow; row < endRow; ++row) {
        const uint8_t* from = glyph.coverage.data() + (row - top) * glyph.width + (firstColumn - left);
        uint8_t* to = mask.pixels + size_t(row) * mask.stride + size_t(firstColumn);
        for (int64_t column = firstColumn; column < endColumn; ++column, ++from, ++to)
            *to = over(*to, *from);
    }
}

}  // namespace

bool drawLine(const ShapedLine& line, const GlyphStyle& style, float x, float y, CoverageMask& mask) {
    if (line.runs.empty())
        return true;
    if (!(line.size > 0 && line.size <= kMaxGlyphSize) || !(style.strokeWidth >= 0 && style.strokeWidth <= kMaxGlyphSize))
        return false;
    bool drewAll = true;
    GlyphBitmap bitmap;
    double pen = x;
    for (const TextRun& run : line.runs) {
        for (const ShapedGlyph& glyph : run.glyphs) {
            double originX = pen + glyph.offsetX;
            double originY = double(y) + glyph.offsetY;
            pen += glyph.advance;
            if (!std::isfinite(originX) || !std::isfinite(originY)) {
                drewAll = false;
                continue;
            }
            if (std::fabs(originX) > kFarAway || std::fabs(originY) > kFarAway)
                continue;  // nowhere near the mask
            double wholeX = std::floor(originX);
            double wholeY = std::floor(originY);
            if (!run.face->rasterizeGlyph(glyph.glyph, line.size, style, fraction(originX, wholeX),
                                          fraction(originY, wholeY), bitmap)) {
                drewAll = false;
                continue;
            }
            if (bitmap.width > 0 && bitmap.height > 0)
                blit(bitmap, int64_t(wholeX) + bitmap.left, int64_t(wholeY) - bitmap.top, mask);
        }
    }
    return drewAll;
}

}  // namespace velmo::platform
