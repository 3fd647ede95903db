#pragma once
// The system's fonts through fontconfig, read by FreeType and shaped by HarfBuzz: the font
// source the hosts install (TextServices::install) in place of CoreText's font descriptors,
// CGFont files and cascade.
//   - match: the family list becomes one fontconfig pattern (each name a family value, in order),
//     with the regular or bold weight (FC_WEIGHT) and the upright slant; the best match's file
//     and face index (FC_INDEX: collections such as Noto Sans CJK hold several faces) give the
//     face, and FreeType's family name of that face is the name the look-up resolved to. A
//     family the system lacks becomes its default family, as fontconfig decides. No bold is
//     synthesised: a family without a bold face answers with its regular one.
//   - loadFile: the first face of the file (FT_New_Face), its PostScript name from
//     FT_Get_Postscript_Name; a file FreeType cannot read, or one without outlines, gives null
//     and FreeType's reason in the system log.
//   - fallback: the fonts fontconfig sorts for a pattern asking for the character
//     (FcFontSort), the first whose character set has it; Han characters, Bopomofo and the CJK
//     punctuation and full-width forms ask with lang=zh-cn, so that they take Simplified Chinese
//     glyph shapes instead of the Japanese ones fontconfig would prefer. Answers are remembered.
//   - faces: one object per file and face index for as long as anyone holds it; shaped at the
//     face's own units per em and scaled (HarfBuzz's OpenType functions, kerning and standard
//     ligatures on, no hinting), so that widths scale exactly with the size; ascent and descent
//     are HarfBuzz's horizontal font extents (the typographic metrics when the font asks for
//     them, else hhea); glyphs are FreeType outlines without hinting, sheared by FT_Set_Transform
//     for oblique, stroked by FT_Stroker (round caps and joins) and rendered as 8-bit coverage.
//     Pen positions are rounded to a quarter pixel before rasterising, and rasterised glyphs are
//     kept in a cache bounded in bytes (a hit is the same coverage a fresh rasterisation gives).
// Colour glyphs (emoji fonts with bitmaps only) are left out: such a font gives no face.
//
// Configuration is the source's own: the system's fontconfig files (when asked) plus the given
// ones (the bundle's aliases), and font files made known to it; nothing user-wide is written. It
// is read at the first look-up by name or character, not at start: reading the system's takes
// some 50 ms, which a game that draws no text would wait for at every start. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/FontSource.h"

namespace velmo::platform {

class FreeTypeFontSource final : public FontSource {
public:
    struct Setup {
        // The system's fontconfig configuration and the fonts it lists.
        bool systemFonts = true;
        // More configuration files read after it (aliases); a file that cannot be read is logged
        // and skipped.
        std::vector<std::string> configFiles;
        // Font files known besides the system's (tests and tools that want a fixed set).
        std::vector<std::string> fontFiles;
    };

    // Null, with a line in the system log, when FreeType cannot start. A configuration that cannot
    // be read is logged at the first look-up, which then finds no font.
    static std::unique_ptr<FreeTypeFontSource> create(const Setup& setup);
    // The work that builds, ahead and on the thread that runs it (a worker of the start), the
    // configuration a source of this setup reads at its first look-up: reading the system's
    // takes tens of milliseconds, which the first frame that draws text would otherwise pay. A
    // source of an equal setup takes it then, waiting for the work if it has not finished, so
    // the caller must see that the work runs. Once per process: later calls give no work.
    static std::function<void()> prepareConfiguration(const Setup& setup);
    ~FreeTypeFontSource() override;

    std::shared_ptr<FontFace> loadFile(const std::string& path) override;
    std::shared_ptr<FontFace> match(std::string_view families, bool bold) override;
    std::shared_ptr<FontFace> fallback(char32_t codePoint, bool bold) override;

    // The face of a file at a face index (a collection's other faces), or null as loadFile.
    std::shared_ptr<FontFace> loadFace(const std::string& path, int index);

    struct State;

private:
    explicit FreeTypeFontSource(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

}  // namespace velmo::platform
