#pragma once
// The one 2D canvas that paints every text and graphics node into its texture and measures text
// for layout. The renderer makes it (on its GL context); the display list sees only these
// operations, so that layout and painting are the same code with a real canvas and a test's.
//
// Measuring and drawing use the same fonts and shaping, so a measured width is the width drawn.
// resize changes the surface only: transform, colours and font stay. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/displaylist/CountedRef.h"
#include "runtime/displaylist/NodeTexture.h"

namespace velmo {

class TextCanvas {
public:
    virtual ~TextCanvas() = default;

    // A new, empty surface of width × height pixels (each clamped to 1 .. the largest texture).
    virtual void resize(int32_t width, int32_t height) = 0;

    virtual void setTransform(float a, float b, float c, float d, float e, float f) = 0;
    virtual void translate(float x, float y) = 0;
    virtual void transform(float a, float b, float c, float d, float e, float f) = 0;
    virtual void save() = 0;
    virtual void restore() = 0;

    virtual void beginPath() = 0;
    virtual void moveTo(float x, float y) = 0;
    virtual void lineTo(float x, float y) = 0;
    virtual void quadraticCurveTo(float cx, float cy, float x, float y) = 0;
    virtual void bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
    virtual void fill() = 0;
    virtual void stroke() = 0;

    virtual void setLineWidth(float width) = 0;
    virtual void setFillStyle(uint32_t rgba) = 0;
    virtual void setStrokeStyle(uint32_t rgba) = 0;
    // Kind 0 linear (x0, y0, x1, y1) or 1 radial (x0, y0, r0, x1, y1, r1), then per stop an f32
    // offset and a u32 colour; `byteLength` covers both.
    virtual void setFillGradient(int32_t kind, const void* data, size_t byteLength) = 0;

    // A family name or a font file's path.
    virtual void setFontPath(const std::string& path) = 0;
    virtual void setFontInfo(float size, bool bold, bool italic) = 0;
    virtual void setTextAlign(const std::string& name) = 0;
    virtual void setTextBaseline(const std::string& name) = 0;
    virtual void fillText(const std::string& text, float x, float y) = 0;
    virtual void strokeText(const std::string& text, float x, float y) = 0;

    // The width of the text in the current font; 0 for an empty text or a size within
    // 1.1920929e-7 of 0.
    virtual float getTextWidth(const std::string& text) = 0;
    // The byte length of the longest start of the text, ending on a whole character, that fits
    // the width; -1 when the text is empty, the size is within 1.1920929e-7 of 0 or the whole
    // text fits; 0 when not even its first character fits.
    virtual int32_t cutTextWithWidth(const std::string& text, float width) = 0;

    // Draws what is pending into `texture` (a new one when it holds none), sized to the surface.
    virtual void flushToTexture(CountedRef<NodeTexture>& texture) = 0;
    virtual int32_t getMaxTextureSize() = 0;

    // Whether the pictures flushed from now on need a texture of their own, because a filter's
    // program samples them across the whole texture; otherwise a small picture may share one
    // with others. A canvas that never shares ignores it.
    virtual void setWholeTexture(bool whole) {}
};

}  // namespace velmo
