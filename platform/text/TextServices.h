#pragma once
// The text service: our stand-in for CoreText and CoreGraphics text as the runtime uses them, for
// the 2D canvas's text, the display list's text fields (which measure and draw through the
// canvas) and any view that needs a measure. It keeps what those callers ask of CoreText:
//   - fonts (FontRegistry.h): font files registered under their PostScript and family names,
//     families found by name or CSS-style list with a bold request, the name a look-up resolved
//     to, and a fallback face for characters the chosen face lacks (Chinese first of all);
//   - lines (ShapedLine.h): UTF-8 text shaped into runs of positioned glyphs, one run per face,
//     split where the covering face changes, as a CTLine's glyph runs, with its advance width and
//     its ascent and descent (the largest over its faces);
//   - ink (LineDrawing.h, FontFace::rasterizeGlyph): a line's glyphs as 8-bit coverage, filled or
//     stroked, upright or sheared for synthetic italic.
// It leaves out what no caller uses: vertical and right-to-left layout (runs go left to right in
// text order), line breaking (callers break lines by their own rules), attributed strings
// (one face, size and style per line), colour glyphs and hinting choices.
//
// Stages: a FontSource (the library beneath) gives faces; the FontRegistry adds registered files
// and the fallback order; shapeLine cuts a line into grapheme clusters, gives each cluster a face
// that covers it, and has each run shaped by its face; drawLine places each glyph's coverage.
// Only the source and its faces are per library; splitting, fallback order, measuring and
// placing are written once, here, and tested with the fake source.
//
// The source is chosen in one start-up place with TextServices::install (the hosts), or by a
// test. Until then it is UnavailableFontSource: no fonts, so text measures 0 and draws nothing,
// with a log line. Main thread only, as CoreText is used from the canvas's thread.

#include <cstdint>
#include <memory>

#include "platform/text/FontRegistry.h"
#include "platform/text/FontSource.h"

namespace velmo::platform {

class TextServices {
public:
    // The process's registry, over the installed source (the unavailable one until one is).
    static FontRegistry& fonts();
    // Makes `source` the process's font source, with a registry of its own (no files registered);
    // null installs the unavailable one. Start-up and tests only: faces from the previous source
    // stay valid while held, but its registrations are gone.
    static void install(std::unique_ptr<FontSource> source);
    // Back to the unavailable source (a host's stop does this through the process reset).
    static void reset() { install(nullptr); }
    // Counts installs (and the process reset), so that a cache of faces can tell that the faces
    // it holds came from a source no longer in use.
    static uint64_t generation();
};

}  // namespace velmo::platform
