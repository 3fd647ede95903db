/*
 * Manages the reused text bitmap's memory and rasterises a shaped line into it. textGeometry sizes
 * the box, and rasterizeText checks that box against the texture limit, sizes the bitmap, draws
 * coverage with platform::drawLine and colours it into premultiplied RGBA. The pixel block only
 * grows from draw to draw; release frees it.
 */
#include "runtime/graphics/text/TextBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/text/LineDrawing.h"
#include "runtime/core/Logger.h"

namespace velmo {

namespace {

// What a stroke of width 0 draws: the thinnest line a bitmap shows.
constexpr float kHairlineWidth = 1;

// Coverage as premultiplied RGBA in one colour, one table entry per coverage value (the bytes of
// an entry in memory order R, G, B, A).
void colourCoverage(const uint8_t* coverage, size_t count, uint32_t rgb, uint8_t* pixels) {
    const uint32_t red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    uint32_t table[256];
    // A 256-entry table colours each pixel with one copy. (c × alpha + 127) / 255 rounds to
    // nearest: red 200 at alpha 128 gives 25727 / 255 = 100.
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        const uint8_t bytes[4] = {uint8_t((red * alpha + 127) / 255), uint8_t((green * alpha + 127) / 255),
                                  uint8_t((blue * alpha + 127) / 255), uint8_t(alpha)};
        std::memcpy(&table[alpha], bytes, 4);
    }
    for (size_t i = 0; i < count; ++i)
        std::memcpy(pixels + i * 4, &table[coverage[i]], 4);
}

}  // namespace

TextBitmap::~TextBitmap() {
    std::free(pixels);
}

bool TextBitmap::resize(int64_t w, int64_t h) {
    // The byte count is checked by division so that w × h × 4 cannot overflow size_t. A width of 0
    // skips the check, since any height then needs no bytes.
    if (w < 0 || h < 0 || w > INT32_MAX || h > INT32_MAX || (w > 0 && uint64_t(h) > (SIZE_MAX / 4) / uint64_t(w))) {
        width = height = 0;
        valid = false;
        return false;
    }
    size_t bytes = size_t(w) * size_t(h) * 4;
    // A smaller size keeps the old block, so drawing texts of varied sizes reallocates only for a
    // text larger than any before.
    if (bytes > capacity) {
        void* grown = std::realloc(pixels, bytes);
        // A failed realloc leaves the old block in place and still owned by pixels, so capacity
        // stays correct.
        if (!grown) {
            width = height = 0;
            valid = false;
            return false;
        }
        pixels = static_cast<uint8_t*>(grown);
        capacity = bytes;
    }
    width = int32_t(w);
    height = int32_t(h);
    valid = true;
    return true;
}

void TextBitmap::release() {
    // Swapping with an empty vector frees the coverage memory, which clear() would keep.
    std::vector<uint8_t>().swap(coverage);
    std::free(pixels);
    pixels = nullptr;
    capacity = 0;
    width = height = 0;
    valid = hasBaseline = false;
    baselineOffset = 0;
}

TextGeometry textGeometry(const platform::ShapedLine& line, float strokeWidth) {
    // The line's typographic bounds: origin y at -descent, height ascent + descent.
    double originY = -double(line.descent);
    double boundsHeight = double(line.ascent) + double(line.descent);
    double top = std::max(originY + boundsHeight, 0.0);
    TextGeometry geometry;
    geometry.width = std::ceil(double(line.width) + strokeWidth);
    geometry.height = std::ceil(top - originY + strokeWidth);
    geometry.baselineOffset = float(top + strokeWidth * 0.5);
    return geometry;
}

TextRaster rasterizeText(const platform::ShapedLine& line, float strokeWidth, bool italic, uint32_t rgb, bool stroke,
                         int64_t maxSide, TextBitmap& bitmap) {
    // Emptying the bitmap first makes every early return leave it 0 × 0 with no baseline.
    bitmap.resize(0, 0);
    bitmap.hasBaseline = false;
    if (line.runs.empty())
        return TextRaster::Nothing;
    TextGeometry geometry = textGeometry(line, strokeWidth);
    // The check is negated so that a NaN width or height also fails it.
    if (!(geometry.width <= double(maxSide) && geometry.height <= double(maxSide))) {
        VELMO_LOGW("TextDrawCommand::draw: a text bitmap of %.0f x %.0f exceeds the largest texture (%lld); not drawn",
                   geometry.width, geometry.height, static_cast<long long>(maxSide));
        return TextRaster::TooLarge;
    }
    int64_t w = int64_t(geometry.width);
    int64_t h = int64_t(geometry.height);
    if (!bitmap.resize(w, h)) {
        VELMO_LOGE("TextDrawCommand::draw: no memory for a text bitmap of %lld x %lld", static_cast<long long>(w),
                   static_cast<long long>(h));
        bitmap.resize(0, 0);
        return TextRaster::Failed;
    }
    bitmap.hasBaseline = true;
    bitmap.baselineOffset = geometry.baselineOffset;
    if (w == 0 || h == 0)
        return TextRaster::Nothing;
    size_t count = size_t(w) * size_t(h);
    std::vector<uint8_t>& coverage = bitmap.coverage;
    coverage.assign(count, 0);
    platform::CoverageMask mask{coverage.data(), int32_t(w), int32_t(h), size_t(w)};
    platform::GlyphStyle style;
    // A stroke width of 0 still strokes at the hairline width, and filled text passes 0. The pen
    // offset uses the unclamped width.
    style.strokeWidth = stroke ? std::max(strokeWidth, kHairlineWidth) : 0;
    style.oblique = italic;
    // A glyph that cannot be rasterised was logged by its face; the others still show.
    platform::drawLine(line, style, strokeWidth * 0.5f, geometry.baselineOffset, mask);
    colourCoverage(coverage.data(), count, rgb, bitmap.pixels);
    return TextRaster::Drawn;
}

}  // namespace velmo
