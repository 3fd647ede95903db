/*
 * Supplies made-up fonts for tests and the headless host: two Latin faces, regular and bold, and
 * one regular CJK face are built in, and further faces can be registered under a file path. Each
 * face uses the code point itself as its glyph number, gives every covered character the same
 * advance, zero for a covered combining mark, with one kerning pair, A followed by V. Every inked
 * glyph is drawn as a filled box, or a box outline when stroked, sheared for oblique, with
 * coverage from 8 by 8 samples per pixel. Calls to loadFile, match and fallback are recorded for
 * tests to inspect. FakeTextServices installs such a source through TextServices for its own
 * lifetime.
 */
#include "platform/text/FakeFontSource.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/SystemLog.h"
#include "platform/text/FontRegistry.h"
#include "platform/text/TextServices.h"

namespace velmo::platform {

namespace {

// 64 samples a pixel, so a pixel's coverage moves in steps of about 4 out of 255.
constexpr int kSamplesPerAxis = 8;
constexpr float kKerningAV = -0.125f;

// Ordinary and ideographic spaces: covered, but drawn with no ink.
bool isBlankCharacter(char32_t c) {
    return c == 0x20 || c == 0x3000;
}

// The combining diacritical marks block, covered by the Latin faces.
bool isMark(char32_t c) {
    return c >= 0x300 && c <= 0x36F;
}

class FakeFace final : public FontFace {
public:
    explicit FakeFace(FakeFaceTraits traits) : traits(std::move(traits)) {}

    const std::string& familyName() const override { return traits.family; }
    const std::string& postScriptName() const override { return traits.postScriptName; }
    bool isBold() const override { return traits.bold; }

    bool covers(char32_t c) const override {
        return std::any_of(traits.ranges.begin(), traits.ranges.end(),
                           [c](const auto& range) { return c >= range.first && c <= range.second; });
    }

    FontMetrics metrics(float size) const override {
        float share = emAscentShare(traits.ascent, traits.descent, 0.8f);
        return {traits.ascent * size, traits.descent * size, share * size, (1 - share) * size};
    }

    void shape(std::string_view text, size_t begin, size_t end, float size,
               std::vector<ShapedGlyph>& glyphs) const override {
        // U8_NEXT advances i past one character; for ill-formed bytes ICU gives a negative value,
        // which no range covers, so it becomes glyph 0.
        for (int32_t i = int32_t(begin); i < int32_t(end);) {
            int32_t at = i;
            UChar32 c;
            U8_NEXT(text.data(), i, int32_t(end), c);
            char32_t character = char32_t(c);
            ShapedGlyph glyph;
            glyph.glyph = covers(character) ? uint32_t(character) : 0;
            // The cluster is the byte offset of the character's first byte in text.
            glyph.cluster = uint32_t(at);
            glyph.advance = glyph.glyph != 0 && isMark(character) ? 0 : traits.advance * size;
            // Only an A shaped in this same call is kerned: an A left in glyphs by an earlier run
            // has a cluster below begin. At size 16 the A's advance shrinks by 2.
            if (character == 'V' && !glyphs.empty() && glyphs.back().glyph == 'A' && glyphs.back().cluster >= begin)
                glyphs.back().advance += kKerningAV * size;
            glyphs.push_back(glyph);
        }
    }

    bool rasterizeGlyph(uint32_t glyph, float size, const GlyphStyle& style, float fractionX, float fractionY,
                        GlyphBitmap& bitmap) const override {
        bitmap.left = bitmap.top = bitmap.width = bitmap.height = 0;
        bitmap.coverage.clear();
        // Written as negated ranges so a NaN size or stroke width also fails.
        if (!(size > 0 && size <= kMaxGlyphSize) || !(style.strokeWidth >= 0 && style.strokeWidth <= kMaxGlyphSize) ||
            (glyph != 0 && !covers(char32_t(glyph))))
            return false;
        // Spaces and marks succeed with an empty bitmap; glyph 0, the missing character, still
        // gets a box.
        if (glyph != 0 && (isBlankCharacter(char32_t(glyph)) || isMark(char32_t(glyph))))
            return true;
        drawBox(size, style, fractionX, fractionY, bitmap);
        return true;
    }

private:
    // The box in glyph space (x right, y up from the baseline), sampled per pixel.
    void drawBox(float size, const GlyphStyle& style, float fractionX, float fractionY, GlyphBitmap& bitmap) const {
        double width = double(traits.advance) * size;
        double ascent = double(traits.ascent) * size;
        double descent = double(traits.descent) * size;
        double halfStroke = style.strokeWidth > 0 ? style.strokeWidth * 0.5 : 0;
        double shear = style.oblique ? kObliqueShear : 0;
        // Ink extent in glyph space, then in pixels from the origin's pixel (y down).
        double minX = -halfStroke + std::min(0.0, -shear * (descent + halfStroke));
        double maxX = width + halfStroke + shear * (ascent + halfStroke);
        double minY = -descent - halfStroke;
        double maxY = ascent + halfStroke;
        int32_t firstColumn = int32_t(std::floor(fractionX + minX));
        int32_t endColumn = int32_t(std::ceil(fractionX + maxX));
        // Rows grow downward while glyph y grows upward, so the top row comes from the highest ink
        // point.
        int32_t firstRow = int32_t(std::floor(fractionY - maxY));
        int32_t endRow = int32_t(std::ceil(fractionY - minY));
        bitmap.left = firstColumn;
        bitmap.top = -firstRow;
        bitmap.width = endColumn - firstColumn;
        bitmap.height = endRow - firstRow;
        bitmap.coverage.assign(size_t(bitmap.width) * size_t(bitmap.height), 0);

        auto inBox = [&](double x, double y, double grow) {
            return x >= -grow && x < width + grow && y >= -descent - grow && y < ascent + grow;
        };
        // With a stroke, ink is the ring between the box grown and shrunk by half the stroke, so
        // the outline is as wide as strokeWidth.
        auto inInk = [&](double x, double y) {
            x -= shear * y;  // undo the shear about the baseline
            if (halfStroke == 0)
                return inBox(x, y, 0);
            return inBox(x, y, halfStroke) && !inBox(x, y, -halfStroke);
        };
        constexpr int kSamples = kSamplesPerAxis * kSamplesPerAxis;
        for (int32_t row = 0; row < bitmap.height; ++row) {
            for (int32_t column = 0; column < bitmap.width; ++column) {
                int inside = 0;
                for (int sy = 0; sy < kSamplesPerAxis; ++sy) {
                    for (int sx = 0; sx < kSamplesPerAxis; ++sx) {
                        // Sample centres sit at (s + 0.5) / 8 inside the pixel, moved back into
                        // glyph space by the fractional origin.
                        double x = firstColumn + column + (sx + 0.5) / kSamplesPerAxis - fractionX;
                        double y = fractionY - (firstRow + row + (sy + 0.5) / kSamplesPerAxis);
                        inside += inInk(x, y) ? 1 : 0;
                    }
                }
                // Rounds to nearest: 64 samples inside give 255, 32 give (8160 + 32) / 64 = 128,
                // none give 0.
                bitmap.coverage[size_t(row) * size_t(bitmap.width) + size_t(column)] =
                    uint8_t((inside * 255 + kSamples / 2) / kSamples);
            }
        }
    }

    FakeFaceTraits traits;
};

std::shared_ptr<FontFace> makeFace(FakeFaceTraits traits) {
    return std::make_shared<FakeFace>(std::move(traits));
}

}  // namespace

FakeFontSource::FakeFontSource() {
    // Printable ASCII and the combining marks; both Latin faces share these ranges.
    std::vector<std::pair<char32_t, char32_t>> latinRanges = {{0x20, 0x7E}, {0x300, 0x36F}};
    latinRegular = makeFace({"Fake Latin", "FakeLatin-Regular", false, latinRanges, 0.5f, 0.75f, 0.25f});
    latinBoldFace = makeFace({"Fake Latin", "FakeLatin-Bold", true, latinRanges, 0.5f, 0.75f, 0.25f});
    // The CJK face has no bold variant, so bold requests get this regular face too.
    cjkRegular = makeFace({"Fake CJK", "FakeCJK-Regular", false, {{0x3000, 0x303F}, {0x4E00, 0x9FFF}, {0xFF00, 0xFFEF}},
                           1.0f, 0.875f, 0.125f});
}

void FakeFontSource::addFile(const std::string& path, FakeFaceTraits traits) {
    files.emplace_back(path, makeFace(std::move(traits)));
}

// Every path is recorded, including ones no face was registered for; those are logged and give
// null.
std::shared_ptr<FontFace> FakeFontSource::loadFile(const std::string& path) {
    loads.push_back(path);
    for (const auto& [filePath, face] : files)
        if (filePath == path)
            return face;
    systemLog("FakeFontSource: %s is not a font file", path.c_str());
    return nullptr;
}

std::shared_ptr<FontFace> FakeFontSource::match(std::string_view families, bool bold) {
    matches.emplace_back(families);
    // The first name that parseFamilyList yields and that matches a known family decides:
    // "Helvetica, Fake CJK" gives the CJK face even when bold is asked. Generic family names map
    // to the Latin faces, and a list with no known name also falls back to them.
    for (const std::string& name : parseFamilyList(families)) {
        if (sameFontName(name, "Fake CJK"))
            return cjkRegular;
        for (const char* generic : {"Fake Latin", "serif", "sans-serif", "monospace", "system-ui"})
            if (sameFontName(name, generic))
                return bold ? latinBoldFace : latinRegular;
    }
    return bold ? latinBoldFace : latinRegular;
}

std::shared_ptr<FontFace> FakeFontSource::fallback(char32_t codePoint, bool bold) {
    fallbacks.emplace_back(codePoint, bold);
    // Latin is tried before CJK; a code point neither covers, such as Greek, gives null.
    if (latinRegular->covers(codePoint))
        return bold ? latinBoldFace : latinRegular;
    if (cjkRegular->covers(codePoint))
        return cjkRegular;
    return nullptr;
}

FakeTextServices::FakeTextServices() {
    auto source = std::make_unique<FakeFontSource>();
    // Ownership of the source moves to TextServices; fake stays a plain pointer into it and is
    // usable only while TextServices still holds that source.
    fake = source.get();
    TextServices::install(std::move(source));
}

FakeTextServices::~FakeTextServices() {
    TextServices::reset();
}

}  // namespace velmo::platform
