#pragma once
// A face of a font file read by FreeType and shaped by HarfBuzz: the faces FreeTypeFontSource
// hands out (see its header for what they do). Internal to that source: code above platform/
// never includes this header, nor FreeType's.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/text/FontFace.h"
#include "platform/text/GlyphCache.h"

namespace velmo::platform {

// FreeType's library and what its faces share; lives as long as the last face.
struct FreeTypeLibrary {
    FT_Library library = nullptr;
    // 8 MiB: some thousands of glyphs at text sizes (a 24 px Chinese glyph is about 600 bytes),
    // a few dozen at several hundred pixels.
    GlyphCache glyphs{8u << 20};
    uint32_t lastFaceSerial = 0;

    FreeTypeLibrary() = default;
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

// FreeType's message for an error code ("invalid argument"), or "error N".
std::string freeTypeErrorText(FT_Error error);

class FreeTypeFace final : public FontFace {
public:
    // The face at `index` of the file, or null with FreeType's reason in the system log.
    static std::shared_ptr<FreeTypeFace> load(const std::shared_ptr<FreeTypeLibrary>& library,
                                              const std::string& path, long index);
    ~FreeTypeFace() override;
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    const std::string& familyName() const override { return family; }
    const std::string& postScriptName() const override { return postScript; }
    bool isBold() const override { return bold; }
    bool covers(char32_t codePoint) const override;
    FontMetrics metrics(float size) const override;
    void shape(std::string_view text, size_t begin, size_t end, float size,
               std::vector<ShapedGlyph>& glyphs) const override;
    bool rasterizeGlyph(uint32_t glyph, float size, const GlyphStyle& style, float fractionX, float fractionY,
                        GlyphBitmap& bitmap) const override;

    // Pen positions are rounded to this step before rasterising (a quarter pixel).
    static constexpr int kFractionSteps = 4;

private:
    FreeTypeFace(std::shared_ptr<FreeTypeLibrary> library, FT_Face face, hb_font_t* font, std::string path);
    bool renderOutline(const GlyphKey& key, GlyphBitmap& bitmap) const;

    std::shared_ptr<FreeTypeLibrary> library;
    FT_Face face;
    hb_font_t* font;            // at the face's own units per em
    hb_buffer_t* buffer;        // reused by every shape
    std::string path;           // for log lines
    uint32_t serial;
    float unitsPerEm;
    float ascentPerEm = 0;
    float descentPerEm = 0;
    float emAscentPerEm = 0;  // of the em box, above the baseline
    std::string family;
    std::string postScript;
    bool bold = false;
    mutable FT_F26Dot6 charSize = 0;  // the size FreeType was last set to
};

}  // namespace velmo::platform
