/*
 * Builds fillText and strokeText commands from the context state and draws them. makeTextCommand
 * validates the size, stroke and transform, then looks up the font in the cache, keyed by the
 * scaled size and the mapped typeface. draw shapes the text through the cache, rasterises it into
 * the shared bitmap, uploads that into the text texture and draws one textured quad.
 * placeTextBitmap computes the quad's corners from the alignment, the baseline shift and the
 * transform.
 */
#include "runtime/graphics/text/TextDrawCommand.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "runtime/core/Logger.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/text/FontCache.h"
#include "runtime/graphics/text/TypefaceMap.h"

namespace velmo {

namespace {

using S = GLStateShadow;

enum BaselineCode : uint32_t { kAlphabetic = 0, kTop = 1, kHanging = 2, kMiddle = 3, kIdeographic = 4, kBottom = 5 };
enum AlignCode : uint32_t { kCenter = 1, kRight = 2 };

// The corners are indexed left-bottom 0, left-top 1, right-bottom 2 and right-top 3, giving
// triangles 2-1-0 and 1-2-3.
const GLushort kQuadIndices[6] = {2, 1, 0, 1, 2, 3};

std::unique_ptr<TextDrawCommand> makeTextCommand(const char* operation, const FontInfo& info, const std::string& text,
                                                 uint32_t colour, bool bold, bool italic, uint32_t baseline,
                                                 uint32_t align, const float transform[6], float x, float y,
                                                 float fontSize, float strokeWidth, bool stroke) {
    // The negated comparisons reject NaN as well as negative values.
    if (!(fontSize >= 0) || !std::isfinite(fontSize) || !(strokeWidth >= 0) || !std::isfinite(strokeWidth)) {
        VELMO_LOGW("%s: font size %g and stroke width %g must be finite and not negative; text not drawn", operation,
                   double(fontSize), double(strokeWidth));
        return nullptr;
    }
    // A zero or near-zero size draws nothing and logs nothing.
    if (text.empty() || fontSize < FLT_EPSILON)
        return nullptr;
    if (!std::all_of(transform, transform + 6, [](float v) { return std::isfinite(v); }) || !std::isfinite(x) ||
        !std::isfinite(y)) {
        VELMO_LOGW("%s: the transform or the position is not finite; text not drawn", operation);
        return nullptr;
    }
    // Only the diagonal a and d set the scale, and it is never below 1. For example, a = 2 and d =
    // 0.5 give scale 2, so a font size of 10 becomes a 20-point key.
    float scale = std::max({transform[0], transform[3], 1.0f});
    FontKey key;
    key.size = scale * fontSize;
    key.strokeWidth = scale * strokeWidth;
    // A finite size times a finite scale can still overflow to infinity, as 1e30 × 1e10 does.
    if (!std::isfinite(key.size) || !std::isfinite(key.strokeWidth)) {
        VELMO_LOGW("%s: font size %g at scale %g is beyond any font; text not drawn", operation, double(fontSize),
                   double(scale));
        return nullptr;
    }
    key.typeface = mapTypeface(info.typeface);
    key.bold = bold ? 1 : 0;
    key.italic = italic ? 1 : 0;

    auto command = std::make_unique<TextDrawCommand>();
    command->font = FontCache::shared().getFont(key);
    // Drops the alpha byte of 0xRRGGBBAA: 0x336699FF becomes 0x336699.
    command->colour = colour >> 8;
    command->x = x;
    command->y = y;
    command->text = text;
    command->stroke = stroke ? 1 : 0;
    std::copy(transform, transform + 6, command->transform);
    command->align = align;
    command->baseline = baseline;
    command->scale = scale;
    return command;
}

// How far the baseline lies below y for the baseline code, in the text's own units (the
// font's metrics are at `scale` times its size). Placed as browsers place canvas text: top and
// bottom at the em box's edges, middle at its middle, hanging at 80 % of the ascent and
// ideographic at the descent.
double baselineShift(const CachedFont* font, uint32_t baseline, double scale) {
    // Without a font, or with a scale that is not positive (NaN included), the shift is 0, as for
    // alphabetic.
    if (!font || !(scale > 0))
        return 0;
    // The font's line ascent and descent in whole pixels, as browsers keep them (fractional only
    // for tiny fonts, whose baselines would otherwise meet).
    double ascent = font->ascent / scale;
    double descent = font->descent / scale;
    // At scale 2, an ascent of 23.4 becomes 11.7 and rounds to 12. An ascent below 3 units stays
    // fractional.
    if (ascent >= 3) {
        ascent = std::round(ascent);
        descent = std::round(descent);
    }
    double emAscent = font->emAscent / scale;
    double emDescent = font->emDescent / scale;
    switch (baseline) {
        case kTop:
            return emAscent;
        case kHanging:
            return ascent * 0.8;
        case kMiddle:
            // Puts y midway between the em box's top and bottom: emAscent 8 and emDescent 2 give a
            // shift of 3.
            return (emAscent - emDescent) * 0.5;
        case kIdeographic:
            return -descent;
        case kBottom:
            return -emDescent;
        default:
            return 0;
    }
}

}  // namespace

std::unique_ptr<TextDrawCommand> makeFillTextCommand(const FontInfo& info, const std::string& text, uint32_t colour,
                                                     bool bold, bool italic, uint32_t baseline, uint32_t align,
                                                     const float transform[6], float x, float y, float fontSize,
                                                     float strokeWidth) {
    return makeTextCommand("fillText", info, text, colour, bold, italic, baseline, align, transform, x, y, fontSize,
                           strokeWidth, false);
}

std::unique_ptr<TextDrawCommand> makeStrokeTextCommand(const FontInfo& info, const std::string& text, uint32_t colour,
                                                       bool bold, bool italic, uint32_t baseline, uint32_t align,
                                                       const float transform[6], float x, float y, float fontSize,
                                                       float strokeWidth) {
    return makeTextCommand("strokeText", info, text, colour, bold, italic, baseline, align, transform, x, y, fontSize,
                           strokeWidth, true);
}

TextQuad placeTextBitmap(const TextDrawCommand& command, const TextBitmap& bitmap) {
    double s = command.scale;
    // The bitmap was rasterised at scale, so dividing by the scale gives the quad's size in the
    // text's own units.
    double w = bitmap.width / s;
    double h = bitmap.height / s;
    double left = command.x;
    if (command.align == kRight)
        left -= w;
    else if (command.align == kCenter)
        left -= w * 0.5;
    // The distance from the quad's top to y.
    double offset = bitmap.baselineOffset / s;
    // For alphabetic text the baseline lands on y, and a shift moves it that far below y. Example:
    // offset 13 with a top baseline of emAscent 10 puts the quad's top 3 units above y.
    double d = offset - baselineShift(command.font.get(), command.baseline, s);
    double top = command.y - d;
    double bottom = top + h;
    double right = left + w;
    const float* m = command.transform;
    // Applies the affine matrix [a c e; b d f]. v is 0 at the top because the bitmap's first row
    // is its top.
    auto corner = [&](double px, double py, float u, float v) {
        return TextQuadVertex{float(m[0] * px + m[2] * py + m[4]), float(m[1] * px + m[3] * py + m[5]), u, v};
    };
    return TextQuad{{corner(left, bottom, 0, 1), corner(left, top, 0, 0), corner(right, bottom, 1, 1),
                     corner(right, top, 1, 0)}};
}

void TextDrawCommand::draw(int, int, bool) {
    if (!font)
        return;
    FontCache& cache = FontCache::shared();
    GLuint texture = cache.prepareTextTexture();
    // Without a texture name nothing can be drawn, so draw returns before the bitmap is touched.
    if (!texture)
        return;
    TextBitmap& bitmap = cache.textBitmap();
    std::shared_ptr<const platform::ShapedLine> line = cache.shape(*font, text);
    // Any result but Drawn, or an empty bitmap, leaves nothing to upload.
    if (rasterizeText(*line, font->strokeWidth, font->italic != 0, colour, stroke != 0, cache.maxTextureSize(),
                      bitmap) != TextRaster::Drawn ||
        bitmap.width < 1 || bitmap.height < 1)
        return;
    cache.uploadTextBitmap();
    // The quad is placed only after rasterising, because its size and baseline offset come from
    // the bitmap.
    TextQuad quad = placeTextBitmap(*this, bitmap);
    constexpr GLsizei kStride = sizeof(TextQuadVertex);
    // These are client-side arrays: the pointers reach into the local quad, which stays alive
    // until drawElements reads it.
    S::vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride, &quad.vertices[0].x);
    S::vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, &quad.vertices[0].u);
    S::bindTexture(GL_TEXTURE_2D, texture);
    S::drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kQuadIndices);
}

}  // namespace velmo
