#include "platform/uikit/PangoTextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/foundation/BackgroundPreparation.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/ReservedThreads.h"

namespace velmo::platform {

namespace {

// The system font: one family that covers Chinese and Latin text, with the simplified-Chinese
// glyph forms. The language matters as much as the family: fontconfig falls back to the Japanese
// face of the same collection for Han text without it.
constexpr const char* kSystemFontFamily = "Noto Sans CJK SC";
constexpr const char* kTextLanguage = "zh-cn";

constexpr std::array<PangoWeight, 4> kWeights = {
    PANGO_WEIGHT_NORMAL,    // UIFontWeight::Regular
    PANGO_WEIGHT_MEDIUM,    // UIFontWeight::Medium
    PANGO_WEIGHT_SEMIBOLD,  // UIFontWeight::Semibold
    PANGO_WEIGHT_BOLD,      // UIFontWeight::Bold
};
static_assert(size_t(UIFontWeight::Bold) + 1 == kWeights.size());

constexpr std::array<PangoAlignment, 3> kAlignments = {
    PANGO_ALIGN_LEFT,    // NSTextAlignment::Left
    PANGO_ALIGN_CENTER,  // NSTextAlignment::Center
    PANGO_ALIGN_RIGHT,   // NSTextAlignment::Right
};
static_assert(size_t(NSTextAlignment::Right) + 1 == kAlignments.size());

struct LineBreaking {
    PangoWrapMode wrap;
    PangoEllipsizeMode ellipsis;
};
constexpr std::array<LineBreaking, 6> kLineBreaking = {{
    {PANGO_WRAP_WORD_CHAR, PANGO_ELLIPSIZE_NONE},    // ByWordWrapping
    {PANGO_WRAP_CHAR, PANGO_ELLIPSIZE_NONE},         // ByCharWrapping
    {PANGO_WRAP_WORD_CHAR, PANGO_ELLIPSIZE_NONE},    // ByClipping
    {PANGO_WRAP_WORD_CHAR, PANGO_ELLIPSIZE_START},   // ByTruncatingHead
    {PANGO_WRAP_WORD_CHAR, PANGO_ELLIPSIZE_END},     // ByTruncatingTail
    {PANGO_WRAP_WORD_CHAR, PANGO_ELLIPSIZE_MIDDLE},  // ByTruncatingMiddle
}};
static_assert(size_t(NSLineBreakMode::ByTruncatingMiddle) + 1 == kLineBreaking.size());

template <typename Table, typename Enum>
auto entry(const Table& table, Enum value) {
    size_t index = size_t(value);
    return table[index < table.size() ? index : 0];
}

PangoContext* newFontContext() {
    PangoContext* made = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(made, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(made, FALSE);
    pango_context_set_language(made, pango_language_from_string(kTextLanguage));
    return made;
}

// The description of a font for pango: the system family when none is named.
PangoFontDescription* fontDescription(const UIFont& font) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description,
                                      font.familyName.empty() ? kSystemFontFamily : font.familyName.c_str());
    pango_font_description_set_weight(description, entry(kWeights, font.weight));
    pango_font_description_set_absolute_size(description, double(font.pointSize) * PANGO_SCALE);
    return description;
}

// The worker of prepareTextInBackground and the context it made, with the system font loaded.
BackgroundPreparation& textPreparation() {
    static BackgroundPreparation preparation;
    return preparation;
}
PangoContext* gPreparedContext = nullptr;

// Made on first use and kept for the process: a context holds the font map's caches. Its font map
// is the default one of the thread that made it (pango keeps one a thread); the worker that may
// have made it has finished with it before anyone else lays text out.
PangoContext* fontContext() {
    static PangoContext* context = [] {
        textPreparation().await();
        return gPreparedContext ? gPreparedContext : newFontContext();
    }();
    return context;
}

uint16_t colorLevel(float value) {
    return uint16_t(std::lround(std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f) * 65535));
}

// The runs of an attributed text as pango attributes over byte ranges of the text.
void applyRuns(PangoLayout* layout, const std::vector<NSAttributedRun>& runs, float alpha) {
    PangoAttrList* list = pango_attr_list_new();
    auto add = [&](PangoAttribute* attribute, const NSAttributedRun& run) {
        attribute->start_index = guint(run.location);
        attribute->end_index = guint(run.location + run.length);
        pango_attr_list_change(list, attribute);
    };
    for (const NSAttributedRun& run : runs) {
        const NSTextRunAttributes& a = run.attributes;
        if (a.font && a.font->pointSize > 0 && std::isfinite(a.font->pointSize)) {
            PangoFontDescription* description = fontDescription(*a.font);
            add(pango_attr_font_desc_new(description), run);
            pango_font_description_free(description);
        }
        if (a.foregroundColor) {
            const UIColor& c = *a.foregroundColor;
            add(pango_attr_foreground_new(colorLevel(c.red), colorLevel(c.green), colorLevel(c.blue)), run);
            add(pango_attr_foreground_alpha_new(std::max<uint16_t>(1, colorLevel(c.alpha * alpha))), run);
        }
        if (a.strikethrough)
            add(pango_attr_strikethrough_new(TRUE), run);
    }
    pango_layout_set_attributes(layout, list);
    pango_attr_list_unref(list);
}

PangoTextLayout makeLayout(std::string_view utf8, float width, const UITextAttributes& attributes) {
    const UIFont& font = attributes.font;
    if (!(font.pointSize > 0) || !std::isfinite(font.pointSize))
        return nullptr;
    PangoTextLayout layout(pango_layout_new(fontContext()));
    // Pango wants valid UTF-8; anything else becomes U+FFFD here rather than a warning there.
    gchar* text = g_utf8_make_valid(utf8.data(), gssize(utf8.size()));
    pango_layout_set_text(layout.get(), text, -1);
    g_free(text);

    PangoFontDescription* description = fontDescription(font);
    pango_layout_set_font_description(layout.get(), description);
    pango_font_description_free(description);

    LineBreaking breaking = entry(kLineBreaking, attributes.lineBreakMode);
    if (width > 0 && std::isfinite(width)) {
        pango_layout_set_width(layout.get(), int(std::lround(double(width) * PANGO_SCALE)));
        pango_layout_set_wrap(layout.get(), breaking.wrap);
        if (attributes.numberOfLines > 0 && breaking.ellipsis != PANGO_ELLIPSIZE_NONE) {
            pango_layout_set_ellipsize(layout.get(), breaking.ellipsis);
            pango_layout_set_height(layout.get(), -attributes.numberOfLines);
        }
    }
    pango_layout_set_alignment(layout.get(), entry(kAlignments, attributes.alignment));
    if (attributes.lineSpacing > 0 && std::isfinite(attributes.lineSpacing))
        pango_layout_set_spacing(layout.get(), int(std::lround(double(attributes.lineSpacing) * PANGO_SCALE)));
    return layout;
}

// Layouts kept by what shapes them (the text, the width, the font and the paragraph style; the
// colour is the drawing's): a view drawn again, or measured and then drawn, shows the same text
// far more often than it changes it, and laying text out was much of a redraw's cost. A layout is
// the same at any scale (positions are not hinted), so one serves every picture. The most
// recently used are kept.
class LayoutCache {
public:
    static LayoutCache& shared() {
        static LayoutCache cache;
        static const bool registered = ProcessReset::add([] { cache.entries.clear(); });
        (void)registered;
        return cache;
    }

    PangoTextLayout find(std::string_view utf8, float width, const UITextAttributes& attributes) {
        auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
            return e.width == width && e.numberOfLines == attributes.numberOfLines &&
                   e.alignment == attributes.alignment && e.lineBreakMode == attributes.lineBreakMode &&
                   e.lineSpacing == attributes.lineSpacing &&
                   e.font.pointSize == attributes.font.pointSize && e.font.weight == attributes.font.weight &&
                   e.font.familyName == attributes.font.familyName && e.text == utf8;
        });
        if (found == entries.end())
            return nullptr;
        std::rotate(entries.begin(), found, found + 1);
        return PangoTextLayout(PANGO_LAYOUT(g_object_ref(entries.front().layout.get())));
    }

    void add(std::string_view utf8, float width, const UITextAttributes& attributes, PangoLayout* layout) {
        if (entries.size() == kKept)
            entries.pop_back();
        entries.insert(entries.begin(), Entry{std::string(utf8), width, attributes.font, attributes.alignment,
                                              attributes.lineBreakMode, attributes.numberOfLines,
                                              attributes.lineSpacing, PangoTextLayout(PANGO_LAYOUT(g_object_ref(layout)))});
    }

private:
    static constexpr size_t kKept = 64;
    struct Entry {
        std::string text;
        float width;
        UIFont font;
        NSTextAlignment alignment;
        NSLineBreakMode lineBreakMode;
        int numberOfLines;
        float lineSpacing;
        PangoTextLayout layout;
    };
    std::vector<Entry> entries;
};

}  // namespace

namespace {

// The largest length in points that Pango's integer units hold.
constexpr double kWidestPangoPoints = double(INT_MAX) / PANGO_SCALE;

// Points as Pango units, held within what an int holds (NaN as 0).
int pangoUnits(float points) {
    double units = double(points) * PANGO_SCALE;
    if (!(units == units))
        return 0;
    return int(std::clamp(units, double(INT_MIN), double(INT_MAX)));
}

}  // namespace

PangoTextLayout layOutText(std::string_view utf8, float width, const UITextAttributes& attributes,
                           const std::vector<NSAttributedRun>* runs, float alpha) {
    // Widths that wrap nothing are all one: unwrapped. So is a width past what Pango's units can
    // hold, which would otherwise wrap round to some small width.
    if (!(width > 0) || !std::isfinite(width) || double(width) >= kWidestPangoPoints)
        width = 0;
    if (runs && !runs->empty()) {
        // Attributed texts are few (price labels) and carry the drawing's alpha: not kept.
        PangoTextLayout made = makeLayout(utf8, width, attributes);
        if (made && g_utf8_validate(utf8.data(), gssize(utf8.size()), nullptr))
            applyRuns(made.get(), *runs, alpha);
        return made;
    }
    if (PangoTextLayout kept = LayoutCache::shared().find(utf8, width, attributes))
        return kept;
    PangoTextLayout made = makeLayout(utf8, width, attributes);
    if (made)
        LayoutCache::shared().add(utf8, width, attributes, made.get());
    return made;
}

CGSize shownSize(PangoLayout* layout, int numberOfLines) {
    PangoLayoutIter* line = pango_layout_get_iter(layout);
    int shown = 0, widest = 0, bottom = 0;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(line, nullptr, &logical);
        widest = std::max(widest, logical.width);
        bottom = logical.y + logical.height;
    } while (++shown != numberOfLines && pango_layout_iter_next_line(line));
    pango_layout_iter_free(line);
    return CGSize{float(widest) / PANGO_SCALE, float(bottom) / PANGO_SCALE};
}

void drawTextLayout(cairo_t* cr, PangoLayout* layout, CGPoint origin, int numberOfLines) {
    cairo_save(cr);
    if (numberOfLines > 0 && pango_layout_get_line_count(layout) > numberOfLines) {
        // Lines past the limit are cut off (the truncating modes have already ended the text in
        // the last line with an ellipsis).
        PangoRectangle ink, logical;
        pango_layout_get_extents(layout, &ink, &logical);
        int left = std::min(ink.x, logical.x);
        int right = std::max(ink.x + ink.width, logical.x + logical.width);
        cairo_rectangle(cr, origin.x + double(left) / PANGO_SCALE, origin.y, double(right - left) / PANGO_SCALE,
                        shownSize(layout, numberOfLines).height);
        cairo_clip(cr);
    }
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

// ---- Measuring ------------------------------------------------------------------------------------

void prepareTextInBackground(const UIFont& font) {
    textPreparation().start({}, [font] {
        ThreadsFromReserve threadsFromReserve;
        PangoContext* made = newFontContext();
        PangoLayout* layout = pango_layout_new(made);
        PangoFontDescription* description = fontDescription(font);
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);  // an empty line loads its font
        g_object_unref(layout);
        gPreparedContext = made;
    });
}

void awaitTextPreparation() {
    textPreparation().await();
}

CGSize boundingSizeOfText(std::string_view utf8, float width, const UITextAttributes& attributes) {
    PangoTextLayout layout = layOutText(utf8, width, attributes);
    return layout ? shownSize(layout.get(), attributes.numberOfLines) : CGSize{};
}

CGSize boundingSizeOfAttributedText(const NSAttributedString& text, float width, const UITextAttributes& attributes) {
    PangoTextLayout layout = layOutText(text.string(), width, attributes, &text.runs());
    return layout ? shownSize(layout.get(), attributes.numberOfLines) : CGSize{};
}

// ---- Attributed text ------------------------------------------------------------------------------

void NSAttributedString::addAttributes(const NSTextRunAttributes& attributes, size_t location, size_t length) {
    size_t end = location > text.size() || length > text.size() - location ? text.size() : location + length;
    if (location >= end)
        return;
    // Whole characters: a start inside one moves back to its first byte, an end forward past it.
    auto continuation = [&](size_t i) { return i < text.size() && (uint8_t(text[i]) & 0xc0) == 0x80; };
    while (location > 0 && continuation(location))
        --location;
    while (continuation(end))
        ++end;
    attributeRuns.push_back(NSAttributedRun{location, end - location, attributes});
}

CGRect caretRectInText(std::string_view utf8, size_t index, float width, const UITextAttributes& attributes) {
    PangoTextLayout layout = layOutText(utf8, width, attributes);
    if (!layout)
        return CGRect{};
    size_t laidBytes = strlen(pango_layout_get_text(layout.get()));
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout.get(), int(std::min(index, laidBytes)), &strong, nullptr);
    return CGRect{{float(strong.x) / PANGO_SCALE, float(strong.y) / PANGO_SCALE}, {0, float(strong.height) / PANGO_SCALE}};
}

size_t caretIndexAtPoint(std::string_view utf8, CGPoint point, float width, const UITextAttributes& attributes) {
    PangoTextLayout layout = layOutText(utf8, width, attributes);
    if (!layout)
        return 0;
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout.get(), pangoUnits(point.x), pangoUnits(point.y), &index, &trailing);
    // `trailing` counts the characters of the grapheme when the point is past its middle.
    const char* text = pango_layout_get_text(layout.get());
    size_t laidBytes = strlen(text);
    size_t at = std::min(size_t(index), laidBytes);
    for (; trailing > 0 && at < laidBytes; --trailing)
        at = size_t(g_utf8_next_char(text + at) - text);
    return std::min(at, utf8.size());
}

}  // namespace velmo::platform
