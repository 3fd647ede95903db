#pragma once
// A line of text shaped into runs of positioned glyphs, one run per face, as a CTLine made from
// an attributed string in one font: its glyph runs, its advance width and its typographic bounds
// (the bounds' origin is at -descent, their height ascent + descent). Measuring and drawing use
// the same shaped line, so a measured width is always the drawn advance.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/text/FontFace.h"
#include "platform/text/FontRegistry.h"

namespace velmo::platform {

enum class ShapeStatus {
    Shaped,       // runs, width and bounds are the text's (an empty text has none and measures 0)
    InvalidUtf8,  // not well-formed UTF-8 (or 2 GiB or longer): nothing shaped, as NSString refuses it
    InvalidSize,  // the size is not finite and positive: nothing shaped
    NoFont,       // no face was given (no font installed): nothing shaped
};

// Glyphs of one face, covering text[begin, end).
struct TextRun {
    std::shared_ptr<FontFace> face;
    size_t begin = 0;
    size_t end = 0;
    std::vector<ShapedGlyph> glyphs;
    float width = 0;  // the sum of its advances
};

struct ShapedLine {
    ShapeStatus status = ShapeStatus::Shaped;
    float size = 0;
    std::vector<TextRun> runs;  // in text order, which is also left-to-right order
    float width = 0;            // the sum of the runs' widths
    float ascent = 0;           // the largest over the runs' faces; 0 without runs
    float descent = 0;
};

// Shapes UTF-8 text as one line in `face` at a pixel size. The text is cut into grapheme clusters
// (a character with its marks, an emoji sequence, a flag) so that a face change never splits
// one; each cluster is drawn by the first of these faces that covers all its characters (those
// that draw nothing, such as joiners and variation selectors, aside):
//   1. `face` itself;
//   2. the fallback faces this line already uses, the most recently used first;
//   3. the registry's fallback for the cluster's first character (asked once per character and
//      line), in the weight of `face`; it is taken when it covers that character, even if not
//      the rest;
//   4. else `face`, which draws its missing-glyph box.
// A cluster that draws nothing at all (control characters, joiners) stays with the face of the
// cluster before it. Consecutive clusters of one face form a run, shaped by that face.
ShapedLine shapeLine(FontRegistry& fonts, const std::shared_ptr<FontFace>& face, std::string_view text, float size);

}  // namespace velmo::platform
