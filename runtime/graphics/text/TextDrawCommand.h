#pragma once
// A fillText or strokeText waiting in the vector renderer's frame: made by the 2D context with
// makeFillTextCommand or makeStrokeTextCommand, handed to the renderer (VectorRenderer::drawText),
// which owns it from then on and calls draw at the text's place in its flush, then destroys it.
//
// draw rasterises the text at the command's scale (the larger of the transform's a and d, at
// least 1: text under a scaling transform stays sharp, while rotation and skew do not change
// the scale), uploads the bitmap into the one text texture, and draws it as a quad 1 / scale of
// its pixel size, placed by the baseline and alignment codes and mapped by the transform.
// Baseline codes: 0 alphabetic, 1 top, 2 hanging, 3 middle, 4 ideographic, 5 bottom, placed as
// browsers place them: "top" and "bottom" put the em box's top or bottom at y, "middle" its
// middle (the em box split as the font's typographic ascender and descender split it),
// "hanging" 80 % of the ascent above the baseline, "ideographic" the descent below it. Align
// codes: 0 left (and start), 1 center, 2 right.
//
// The command holds its font, so the font cache keeps it while the command waits.

#include <cstdint>
#include <memory>
#include <string>

namespace velmo {

struct CachedFont;
struct FontInfo;
struct TextBitmap;

class TextDrawCommand {
public:
    TextDrawCommand() = default;
    virtual ~TextDrawCommand() = default;
    TextDrawCommand(const TextDrawCommand&) = delete;
    TextDrawCommand& operator=(const TextDrawCommand&) = delete;

    // Called by the vector renderer's back end during its flush, with its text program bound,
    // its uniforms set for text (the bitmap times the paint's alpha) and no vertex or index
    // buffer bound; attribute 0 takes the positions and attribute 1 the texture coordinates.
    // The arguments are not used by the drawing. GL must be current.
    virtual void draw(int viewWidth, int viewHeight, bool yDown);

    std::shared_ptr<CachedFont> font;
    uint32_t colour = 0;  // 0x00RRGGBB: the context colour shifted right by 8
    float x = 0;
    float y = 0;
    std::string text;  // UTF-8
    uint32_t stroke = 0;  // 1 for strokeText, 0 for fillText
    float transform[6] = {1, 0, 0, 1, 0, 0};  // a, b, c, d, e, f of the context transform
    uint32_t align = 0;
    uint32_t baseline = 0;
    float scale = 1;
};

// The quad a drawn bitmap covers: (x, y) after the transform and (u, v) in the texture, for the
// corners left-bottom, left-top, right-bottom, right-top; the indices 2, 1, 0, 1, 2, 3 make its
// two triangles.
struct TextQuadVertex {
    float x, y, u, v;
};
struct TextQuad {
    TextQuadVertex vertices[4];
};
// Places the bitmap of the command's text (see the header) and maps the corners by its transform,
// in double precision.
TextQuad placeTextBitmap(const TextDrawCommand& command, const TextBitmap& bitmap);

// A new command for the text in the 2D context's font and state: its font is looked up (or made)
// for {scale × font size, scale × stroke width, typeface, bold, italic}, fill text included (its
// bitmap is padded by the stroke width too). Null, drawing nothing, for an empty text or a font
// size below FLT_EPSILON, and, with a log line, for a font size or stroke width that is not a
// number, infinite or negative, or a transform that is not finite. `colour` is 0xRRGGBBAA.
std::unique_ptr<TextDrawCommand> makeFillTextCommand(const FontInfo& info, const std::string& text, uint32_t colour,
                                                     bool bold, bool italic, uint32_t baseline, uint32_t align,
                                                     const float transform[6], float x, float y, float fontSize,
                                                     float strokeWidth);
std::unique_ptr<TextDrawCommand> makeStrokeTextCommand(const FontInfo& info, const std::string& text, uint32_t colour,
                                                       bool bold, bool italic, uint32_t baseline, uint32_t align,
                                                       const float transform[6], float x, float y, float fontSize,
                                                       float strokeWidth);

}  // namespace velmo
