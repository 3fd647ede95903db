/*
 * Wraps one FreeType face together with a HarfBuzz font built on it. load opens and checks the
 * file, and the constructor reads names, weight and per-em metrics once. shape runs HarfBuzz on a
 * reused buffer and scales its font units to pixels. rasterizeGlyph first looks in the library's
 * shared GlyphCache, keyed by face serial, 26.6 size and stroke, obliqueness and quarter-pixel
 * fractions. Only misses reach renderOutline, which changes the FreeType face's char size and
 * transform, so the buffer and that face state are shared by every call on the face.
 */
#include "platform/text/FreeTypeFace.h"

#include FT_GLYPH_H
#include FT_STROKER_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

// kObliqueShear in FreeType's 16.16 fixed point.
const FT_Fixed kObliqueShear16 = FT_Fixed(std::lround(double(kObliqueShear) * 65536.0));

// A weight class from 600 (semi-bold) up is what fonts mean by bold.
constexpr unsigned kBoldWeightClass = 600;

// 26.6 fixed point counts 64 units per pixel: 12.5 px becomes 800.
FT_F26Dot6 to26Dot6(float pixels) {
    return FT_F26Dot6(std::lround(double(pixels) * 64.0));
}

// Copies FreeType's 8-bit coverage (either row flow) into the glyph bitmap.
bool copyCoverage(const FT_Bitmap& source, int left, int top, GlyphBitmap& bitmap) {
    // An empty bitmap of another pixel mode is accepted, since it has nothing to convert.
    if (source.pixel_mode != FT_PIXEL_MODE_GRAY && !(source.width == 0 || source.rows == 0))
        return false;
    bitmap.left = left;
    bitmap.top = top;
    bitmap.width = int32_t(source.width);
    bitmap.height = int32_t(source.rows);
    bitmap.coverage.resize(size_t(source.width) * source.rows);
    // A glyph whose outline is a vertical line on a pixel's edge (a broken font's) renders rows
    // of no width: nothing to copy, and memcpy may not be handed the empty coverage's null
    // pointer.
    if (bitmap.coverage.empty())
        return true;
    // Pitch is bytes per row and may exceed the width, for example width 10 and pitch 12; each row
    // copies only its width bytes.
    unsigned pitch = unsigned(std::abs(source.pitch));
    for (unsigned row = 0; row < source.rows; ++row) {
        // A negative pitch flows up: the buffer starts with the bottom row.
        unsigned from = source.pitch >= 0 ? row : source.rows - 1 - row;
        std::memcpy(bitmap.coverage.data() + size_t(row) * source.width, source.buffer + size_t(from) * pitch,
                    source.width);
    }
    return true;
}

// vector::clear keeps the capacity, so the storage can be reused by the next glyph.
void clearBitmap(GlyphBitmap& bitmap) {
    bitmap.left = bitmap.top = bitmap.width = bitmap.height = 0;
    bitmap.coverage.clear();
}

// FreeType's own messages, built from its error list as its fterrors.h describes.
struct FreeTypeError {
    int code;
    const char* message;
};
#undef FTERRORS_H_
// These macros, together with the undefined include guard, make FreeType's error header expand to
// an initializer of {code, message} pairs ending with {0, nullptr}.
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
const FreeTypeError kFreeTypeErrors[] =
#include FT_ERRORS_H

}  // namespace

FreeTypeLibrary::~FreeTypeLibrary() {
    if (library)
        FT_Done_FreeType(library);
}

std::string freeTypeErrorText(FT_Error error) {
    // The {0, nullptr} terminator is skipped by the message check.
    for (const auto& entry : kFreeTypeErrors)
        if (entry.message && entry.code == error)
            return entry.message;
    return "error " + std::to_string(error);
}

std::shared_ptr<FreeTypeFace> FreeTypeFace::load(const std::shared_ptr<FreeTypeLibrary>& library,
                                                 const std::string& path, long index) {
    FT_Face face = nullptr;
    FT_Error error = FT_New_Face(library->library, path.c_str(), index, &face);
    if (error) {
        systemLog("FreeTypeFontSource: cannot load the font file %s: %s", path.c_str(), freeTypeErrorText(error).c_str());
        return nullptr;
    }
    // HarfBuzz shapes from the font's OpenType tables, and glyphs are drawn from outlines.
    if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        systemLog("FreeTypeFontSource: cannot load the font file %s: not a TrueType or OpenType font with outlines",
                  path.c_str());
        // Nothing owns the face yet, so it is released here.
        FT_Done_Face(face);
        return nullptr;
    }
    hb_face_t* hbFace = hb_ft_face_create_referenced(face);
    hb_font_t* font = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    int upem = int(face->units_per_EM);
    // Scaling to units per em makes HarfBuzz answer in font units. shape multiplies them by size /
    // unitsPerEm: at 1000 units and 24 px, an advance of 500 becomes 12 px.
    hb_font_set_scale(font, upem, upem);
    return std::shared_ptr<FreeTypeFace>(new FreeTypeFace(library, face, font, path));
}

// library is the first member, so it is set before serial increments its counter. Serials are
// unique per library, which keeps cache keys of different faces apart.
FreeTypeFace::FreeTypeFace(std::shared_ptr<FreeTypeLibrary> lib, FT_Face ftFace, hb_font_t* hbFont, std::string file)
    : library(std::move(lib)),
      face(ftFace),
      font(hbFont),
      buffer(hb_buffer_create()),
      path(std::move(file)),
      serial(++library->lastFaceSerial),
      unitsPerEm(float(ftFace->units_per_EM)) {
    hb_font_extents_t extents{};
    hb_font_get_h_extents(font, &extents);
    ascentPerEm = float(extents.ascender) / unitsPerEm;
    // HarfBuzz gives the descender as negative, so it is negated to a positive depth.
    descentPerEm = float(-extents.descender) / unitsPerEm;
    family = face->family_name ? face->family_name : "";
    const char* name = FT_Get_Postscript_Name(face);
    postScript = name ? name : "";
    auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    bool hasOS2 = os2 && os2->version != 0xFFFF;
    // A usable OS/2 table decides boldness by weight class, so 500 (medium) is not bold and 600
    // is. Without the table, FreeType's bold style flag decides.
    bold = hasOS2 ? os2->usWeightClass >= kBoldWeightClass : (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    // Browsers set the em box by the typographic ascender and descender, normalised to the em
    // (most fonts' add up to less or more than it), and by the line's ascent and descent without.
    float lineShare = emAscentShare(ascentPerEm, descentPerEm, 0.8f);
    // A typographic ascender of 800 and descender of -200 give 0.8. When those are unusable, the
    // line share is used instead: an ascent of 0.9 and a descent of 0.3 give 0.75, and unusable
    // line metrics give 0.8.
    emAscentPerEm = hasOS2 ? emAscentShare(float(os2->sTypoAscender), -float(os2->sTypoDescender), lineShare)
                           : lineShare;
}

FreeTypeFace::~FreeTypeFace() {
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    FT_Done_Face(face);
}

bool FreeTypeFace::covers(char32_t codePoint) const {
    // Index 0 is the missing glyph, so any nonzero index means the face has its own glyph.
    return FT_Get_Char_Index(face, FT_ULong(codePoint)) != 0;
}

FontMetrics FreeTypeFace::metrics(float size) const {
    // emDescent is the rest of the em, so the two em values always add up to the size.
    return {ascentPerEm * size, descentPerEm * size, emAscentPerEm * size, (1 - emAscentPerEm) * size};
}

void FreeTypeFace::shape(std::string_view text, size_t begin, size_t end, float size,
                         std::vector<ShapedGlyph>& glyphs) const {
    // Rejects an empty or reversed range, an end past the text, and text too long for HarfBuzz's
    // int lengths; nothing is appended in these cases.
    if (begin >= end || end > text.size() || text.size() > size_t(INT32_MAX))
        return;
    hb_buffer_clear_contents(buffer);
    // The whole line is passed as context, with only [begin, end) as the item, so HarfBuzz can
    // look at the neighbours and the clusters come out as byte offsets into the whole text.
    hb_buffer_add_utf8(buffer, text.data(), int(text.size()), unsigned(begin), int(end - begin));
    // Runs go left to right in text order; script and language as HarfBuzz guesses them.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    // Guessing fills only the unset properties, so the direction stays LTR.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    float scale = size / unitsPerEm;
    glyphs.reserve(glyphs.size() + count);
    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph glyph;
        glyph.glyph = infos[i].codepoint;
        glyph.cluster = infos[i].cluster;
        glyph.advance = float(positions[i].x_advance) * scale;
        glyph.offsetX = float(positions[i].x_offset) * scale;
        // HarfBuzz's y runs up and ShapedGlyph's runs down.
        glyph.offsetY = -float(positions[i].y_offset) * scale;  // HarfBuzz's y runs up
        glyphs.push_back(glyph);
    }
}

bool FreeTypeFace::rasterizeGlyph(uint32_t glyph, float size, const GlyphStyle& style, float fractionX, float fractionY,
                                  GlyphBitmap& bitmap) const {
    // Cleared first, so every false return leaves the bitmap empty, as FontFace promises.
    clearBitmap(bitmap);
    // The comparisons are written so that NaN sizes and widths fail them. Glyph ids at or beyond
    // num_glyphs are rejected before FreeType sees them.
    if (!(size > 0 && size <= kMaxGlyphSize) || !(style.strokeWidth >= 0 && style.strokeWidth <= kMaxGlyphSize) ||
        glyph >= FT_ULong(face->num_glyphs) || !std::isfinite(fractionX) || !std::isfinite(fractionY))
        return false;
    GlyphKey key;
    key.face = serial;
    key.glyph = glyph;
    key.size = int32_t(to26Dot6(size));
    key.strokeWidth = int32_t(to26Dot6(style.strokeWidth));
    key.oblique = style.oblique ? 1 : 0;
    // Fractions are quantised to quarters: 0.3 gives lround(1.2) = 1, and 0.9 gives lround(3.6) =
    // 4, a whole pixel further.
    key.fractionX = uint8_t(std::lround(std::clamp(fractionX, 0.0f, 1.0f) * kFractionSteps));
    key.fractionY = uint8_t(std::lround(std::clamp(fractionY, 0.0f, 1.0f) * kFractionSteps));
    // Sizes below 1/128 px round to 0 in 26.6.
    if (key.size == 0)
        return false;
    if (library->glyphs.find(key, bitmap))
        return true;
    if (!renderOutline(key, bitmap)) {
        // renderOutline may have filled part of the bitmap before failing.
        clearBitmap(bitmap);
        return false;
    }
    // Only successes are cached, so a failing glyph is rendered, and logged, again on each call.
    library->glyphs.add(key, bitmap);
    return true;
}

bool FreeTypeFace::renderOutline(const GlyphKey& key, GlyphBitmap& bitmap) const {
    FT_Error error = 0;
    // FreeType keeps its size on the face, so it is set only when it changes. At 72 dpi a 26.6
    // point size equals pixels. A failed set resets charSize to 0, so the next call tries again.
    if (charSize != key.size) {
        error = FT_Set_Char_Size(face, 0, key.size, 72, 72);
        if (error) {
            charSize = 0;
            systemLog("FreeTypeFontSource: %s cannot be set to %.2f px: %s", path.c_str(), key.size / 64.0,
                      freeTypeErrorText(error).c_str());
            return false;
        }
        charSize = key.size;
    }
    // The quantised pen fraction moves the outline right and down (FreeType's y runs up).
    constexpr FT_Pos kStep = 64 / kFractionSteps;
    // The xy element adds shear times y to x, so points above the baseline move right.
    FT_Matrix matrix = {0x10000, key.oblique ? kObliqueShear16 : 0, 0, 0x10000};
    // Negated because FreeType's y runs up. For example, fractionY step 2 gives -32, half a pixel
    // down.
    FT_Vector delta = {key.fractionX * kStep, -FT_Pos(key.fractionY) * kStep};
    FT_Set_Transform(face, &matrix, &delta);
    // With no hinting, outlines scale linearly with size; excluding embedded bitmaps makes the
    // slot hold an outline, which the next check confirms.
    error = FT_Load_Glyph(face, key.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    if (!error && face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        error = FT_Err_Invalid_Glyph_Format;
    if (error) {
        systemLog("FreeTypeFontSource: glyph %u of %s cannot be loaded: %s", key.glyph, path.c_str(),
                  freeTypeErrorText(error).c_str());
        return false;
    }
    if (key.strokeWidth == 0) {
        error = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        if (!error && copyCoverage(face->glyph->bitmap, face->glyph->bitmap_left, face->glyph->bitmap_top, bitmap))
            return true;
    } else {
        FT_Glyph outline = nullptr;
        FT_Stroker stroker = nullptr;
        // FT_Get_Glyph copies the slot's glyph. With destroy set, the stroke and bitmap calls
        // replace `outline` in place, so there is one glyph to free.
        error = FT_Get_Glyph(face->glyph, &outline);
        if (!error)
            error = FT_Stroker_New(library->library, &stroker);
        if (!error) {
            // Half the width on each side of the outline.
            FT_Stroker_Set(stroker, key.strokeWidth / 2, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
            error = FT_Glyph_Stroke(&outline, stroker, 1);
        }
        if (!error)
            error = FT_Glyph_To_Bitmap(&outline, FT_RENDER_MODE_NORMAL, nullptr, 1);
        bool copied = false;
        if (!error) {
            // After FT_Glyph_To_Bitmap succeeds, `outline` holds a bitmap glyph.
            auto* rendered = reinterpret_cast<FT_BitmapGlyph>(outline);
            copied = copyCoverage(rendered->bitmap, rendered->left, rendered->top, bitmap);
        }
        // Freed on every path, after an error too.
        if (stroker)
            FT_Stroker_Done(stroker);
        if (outline)
            FT_Done_Glyph(outline);
        if (!error && copied)
            return true;
    }
    // An error of 0 here means copyCoverage refused a non-gray bitmap.
    systemLog("FreeTypeFontSource: glyph %u of %s cannot be rendered: %s", key.glyph, path.c_str(),
              error ? freeTypeErrorText(error).c_str() : "not 8-bit coverage");
    return false;
}

}  // namespace velmo::platform
