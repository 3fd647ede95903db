#pragma once
// One face of a font file, at no particular size: what a CGFontRef is, and what a CTFontRef adds
// when a size is passed with each call (its names, its bold trait, which characters it has a
// glyph for, its ascent and descent, shaping a run of text into positioned glyphs, and a glyph's
// coverage). The size is a pixel size (the em), the unit of every length here; no hinting is
// promised, so lengths scale with the size.
//
// Faces come from a FontSource (TextServices.h) and are compared by identity: a source hands out
// the same object for the same face while anyone holds it, so runs can be split where the face
// changes. Not thread-safe; the canvas calls it on the main thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::platform {

// The shear of synthetic italic, tan 10°: a point moves right by this much of its height above
// the baseline. Italic is never a separate face here.
inline constexpr float kObliqueShear = 0.17632698f;

// The largest pixel size and stroke width a glyph is rasterised at: the largest texture size the
// GL drivers here offer (Mesa's 16384), beyond which no glyph could be shown; a larger one would
// only cost memory (a 16384 px glyph already takes 256 MiB of coverage).
inline constexpr float kMaxGlyphSize = 16384;

// At a pixel size; all positive (descents are depths below the baseline). ascent and descent
// bound the face's lines; emAscent and emDescent split the em box (they add up to the size) as
// the face's typographic ascender and descender divide it, or as ascent and descent do when the
// face names none: where text set by the top, middle or bottom of its em box sits.
struct FontMetrics {
    float ascent = 0;
    float descent = 0;
    float emAscent = 0;
    float emDescent = 0;
};

// The share of the em above the baseline when ascent and descent (any unit, descent positive)
// divide it; `fallback` when they cannot (not both usable, or the ascent outside the sum).
inline float emAscentShare(float ascent, float descent, float fallback) {
    float height = ascent + descent;
    if (!(height > 0) || !(ascent >= 0) || ascent > height)
        return fallback;
    return ascent / height;
}

// One glyph of shaped text. Positions are in pixels, x to the right and y down.
struct ShapedGlyph {
    uint32_t glyph = 0;    // the face's glyph id; 0 is its missing-glyph box
    uint32_t cluster = 0;  // byte offset, in the whole shaped text, of the first character it draws
    float advance = 0;     // how far the pen moves after it (kerning included)
    float offsetX = 0;     // where it is drawn, from the pen
    float offsetY = 0;
};

struct GlyphStyle {
    // 0 fills the glyph; above 0 only its outline is drawn, stroked this wide (half on each side,
    // round caps and joins), leaving the inside empty.
    float strokeWidth = 0;
    // Sheared by kObliqueShear about the baseline.
    bool oblique = false;
};

// A glyph's coverage, 0 (none) to 255 (full), width bytes per row, rows top to bottom. For a
// glyph whose origin lies at (ix + fractionX, iy + fractionY) with ix, iy whole, the first byte
// is pixel (ix + left, iy - top): left is the column offset from the origin's column, top the
// number of rows the bitmap starts above the origin's row. A glyph with no ink (a space) is 0 x 0.
struct GlyphBitmap {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> coverage;
};

class FontFace {
public:
    virtual ~FontFace() = default;

    virtual const std::string& familyName() const = 0;
    virtual const std::string& postScriptName() const = 0;
    // The face's own weight is bold (no synthetic bold is made).
    virtual bool isBold() const = 0;

    // The face has a glyph of its own for the code point.
    virtual bool covers(char32_t codePoint) const = 0;
    virtual FontMetrics metrics(float size) const = 0;

    // Appends the glyphs of text[begin, end) in this face at the size, in left-to-right order,
    // with kerning and the face's ligatures; characters it does not cover become glyph 0.
    // `text` is the whole line (valid UTF-8) so that shaping may look at the neighbours;
    // begin and end lie on character boundaries, and every cluster lies in [begin, end).
    virtual void shape(std::string_view text, size_t begin, size_t end, float size,
                       std::vector<ShapedGlyph>& glyphs) const = 0;

    // The coverage of a glyph at the size, moved right and down by fractions in [0, 1) of a pixel
    // before it is rasterised (an implementation may round them to a step it names). Replaces
    // `bitmap`, reusing its storage. False, with `bitmap` empty, when the glyph cannot be
    // rasterised (an id the face does not have, a size not in (0, kMaxGlyphSize] or a stroke
    // width not in [0, kMaxGlyphSize], a failure of the library beneath, which it logs).
    virtual bool rasterizeGlyph(uint32_t glyph, float size, const GlyphStyle& style, float fractionX, float fractionY,
                                GlyphBitmap& bitmap) const = 0;
};

}  // namespace velmo::platform
