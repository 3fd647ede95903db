// [Text] Canvas text against a reference drawing library over the same font files
// (reference.json, made by make_reference.mjs beside this file): measured widths of Latin
// strings with kerning pairs, Chinese and mixed strings within 0.5 px; ink boxes within 1 px of
// the reference's alphabetic ink box moved by browsers' baseline rule (the reference's ascent
// and descent, the font's em box), for every baseline code. And the measured width is HarfBuzz's advance with
// kerning, computed here on its own.

#include <gtest/gtest.h>
#include <hb.h>
#include <rapidjson/document.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "SystemFonts.h"
#include "TextTestBed.h"
#include "runtime/graphics/text/FontCache.h"

namespace velmo::test {
namespace {

struct ReferenceCase {
    std::string kind, font, text;
    float size = 0, width = 0, ascent = 0, descent = 0;
    InkBox ink;
};

struct Reference {
    int x = 0, y = 0, inkAlpha = 0;
    std::vector<ReferenceCase> cases;
};

Reference loadReference() {
    Reference reference;
    const char* source = std::getenv("VELMO_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/tests/runtime/graphics/text/reference.json");
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document json;
    json.Parse(text.str().c_str());
    if (json.HasParseError() || !json.IsObject())
        return reference;
    reference.x = json["origin"][0].GetInt();
    reference.y = json["origin"][1].GetInt();
    reference.inkAlpha = json["inkAlpha"].GetInt();
    for (const auto& c : json["cases"].GetArray()) {
        ReferenceCase r;
        r.kind = c["kind"].GetString();
        r.font = c["font"].GetString();
        r.text = c["text"].GetString();
        r.size = c["size"].GetFloat();
        r.width = c["width"].GetFloat();
        r.ascent = c["ascent"].GetFloat();
        r.descent = c["descent"].GetFloat();
        const auto& ink = c["ink"];
        r.ink = {ink[0].GetInt(), ink[1].GetInt(), ink[2].GetInt(), ink[3].GetInt()};
        reference.cases.push_back(std::move(r));
    }
    return reference;
}

std::string describe(const ReferenceCase& c) {
    return c.font + " " + std::to_string(int(c.size)) + " px \"" + c.text + "\"";
}

class TextFidelity : public TextTestBed {
protected:
    Reference reference = loadReference();
};

TEST_F(TextFidelity, WidthsMatchTheReference) {
    ASSERT_EQ(reference.cases.size(), 54u);
    double largest = 0;
    for (const ReferenceCase& c : reference.cases) {
        FontInfo info;
        info.setTypeface(c.font);
        float width = FontCache::shared().measureWidth(info, c.text, false, false, c.size);
        EXPECT_NEAR(width, c.width, 0.5) << describe(c);
        largest = std::max(largest, std::fabs(double(width) - c.width));
    }
    std::printf("widths of %zu cases: largest difference %.3f px\n", reference.cases.size(), largest);
}

TEST_F(TextFidelity, InkBoxesMatchTheReferenceForEveryBaseline) {
    ASSERT_FALSE(reference.cases.empty());
    struct Baseline {
        uint32_t code;
        const char* name;
    };
    const Baseline baselines[] = {{0, "alphabetic"}, {1, "top"},         {2, "hanging"},
                                  {3, "middle"},     {4, "ideographic"}, {5, "bottom"}};
    double largest = 0;
    for (const ReferenceCase& c : reference.cases) {
        for (const Baseline& baseline : baselines) {
            // Browsers' rule: the reference's (whole-pixel) ascent and descent for "hanging" and
            // "ideographic", the em box for "top", "middle" and "bottom", split as the font's
            // typographic ascender and descender split it (the reference does not report it).
            FontKey key;
            key.size = c.size;
            key.typeface = c.font;
            std::shared_ptr<CachedFont> font = FontCache::shared().getFont(key);
            ASSERT_TRUE(font && font->face) << describe(c);
            const double shifts[] = {0,
                                     font->emAscent,
                                     c.ascent * 0.8,
                                     (font->emAscent - font->emDescent) * 0.5,
                                     -c.descent,
                                     -font->emDescent};
            double shift = shifts[baseline.code];
            Text text{c.text, c.font, c.size, float(reference.x), float(reference.y)};
            text.baseline = baseline.code;
            InkBox box = inkBox(draw(text), reference.inkAlpha);
            std::string what = describe(c) + " " + baseline.name;
            // A box lies on whole pixels: a moved edge between two rows ("middle" moves by half
            // the em box, "hanging" by 80 % of the ascent) may land on either, then 1 px more,
            // and a hair for the sums' rounding (an edge 1.4 px away is within 1 + 0.4).
            double rows = 1 + std::fabs(shift - std::round(shift)) + 1e-9;
            EXPECT_NEAR(box.left, c.ink.left, 1) << what;
            EXPECT_NEAR(box.right, c.ink.right, 1) << what;
            EXPECT_NEAR(box.top, c.ink.top + shift, rows) << what;
            EXPECT_NEAR(box.bottom, c.ink.bottom + shift, rows) << what;
            for (double difference : {double(box.left - c.ink.left), double(box.right - c.ink.right),
                                      box.top - c.ink.top - shift, box.bottom - c.ink.bottom - shift})
                largest = std::max(largest, std::fabs(difference));
        }
    }
    std::printf("ink boxes of %zu cases x 6 baselines: largest difference %.2f px\n", reference.cases.size(), largest);
}

// The advance of text in one face as HarfBuzz shapes it with its default features (kerning on).
double harfBuzzAdvance(const std::string& file, unsigned index, const std::string& text, double size) {
    hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
    hb_face_t* face = hb_face_create(blob, index);
    hb_font_t* font = hb_font_create(face);
    int upem = int(hb_face_get_upem(face));
    hb_font_set_scale(font, upem, upem);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.c_str(), int(text.size()), 0, int(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    double advance = 0;
    for (unsigned i = 0; i < count; ++i)
        advance += positions[i].x_advance;
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return advance * size / upem;
}

TEST_F(TextFidelity, TheMeasuredWidthIsHarfBuzzsAdvanceWithKerning) {
    struct Case {
        const char* family;
        std::string file;
        unsigned index;
        const char* text;
    };
    const Case cases[] = {
        {"DejaVu Sans", kDejaVuSans, 0, "AVATAR WAVE"},
        {"Liberation Sans", kLiberationSans, 0, "Yo, To, Vy; LT AV"},
        {"Noto Sans CJK SC", kNotoSansCJK, kNotoSansCJKSimplifiedIndex, "中文，简体！Kerning AV"},
    };
    for (const Case& c : cases) {
        FontInfo info;
        info.setTypeface(c.family);
        double expected = harfBuzzAdvance(c.file, c.index, c.text, 27.5);
        EXPECT_NEAR(FontCache::shared().measureWidth(info, c.text, false, false, 27.5f), expected, 0.01) << c.text;
    }
    EXPECT_LT(harfBuzzAdvance(kDejaVuSans, 0, "AV", 32),
              harfBuzzAdvance(kDejaVuSans, 0, "A", 32) + harfBuzzAdvance(kDejaVuSans, 0, "V", 32) - 1)
        << "the pair kerns";
}

}  // namespace
}  // namespace velmo::test
