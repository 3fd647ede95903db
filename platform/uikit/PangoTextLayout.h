#pragma once
// Text layout for the drawing, on pango over fontconfig: one font context for the drawing thread,
// shared by measuring and drawing so that both lay a text out alike. Private to platform/uikit
// (it names pango and cairo types; code above draws text through UIGraphicsContext).
//
// Glyph positions are neither hinted nor rounded to whole pixels: a layout is the same at any
// scale, so a size measured in points holds on a 2x or 3x screen.

#include <cairo.h>
#include <pango/pango.h>

#include <memory>
#include <string_view>

#include <vector>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIGraphicsContext.h"

namespace velmo::platform {

struct PangoLayoutRelease {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using PangoTextLayout = std::unique_ptr<PangoLayout, PangoLayoutRelease>;

// The text laid out no wider than `width` points (unwrapped when 0 or less). Null when the
// attributes cannot show text (a size that is not above 0). With runs (an attributed text), each
// run's font, colour and strikethrough apply over its range, the colours' alpha multiplied by
// `alpha` (the drawing's); text that is not UTF-8 is then laid out without its runs.
PangoTextLayout layOutText(std::string_view utf8, float width, const UITextAttributes& attributes,
                           const std::vector<NSAttributedRun>* runs = nullptr, float alpha = 1);

// The size of the lines shown: all of them, or the first `numberOfLines` when that is above 0.
CGSize shownSize(PangoLayout* layout, int numberOfLines);

// Draws the shown lines with the layout's top left corner at `origin` in the current transform,
// with the cairo context's current source.
void drawTextLayout(cairo_t* cr, PangoLayout* layout, CGPoint origin, int numberOfLines);

}  // namespace velmo::platform
