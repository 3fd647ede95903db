/*
 * Builds shape outlines from the four path command primitives. Rectangles become a move and four
 * lines. Rounded rectangles become lines joined by quadratic corners, or a full ellipse through
 * `arc`. Arcs become cubic segments that end on quarter turns. Also packs an RGB value and an
 * alpha into one colour word.
 */
#include "runtime/displaylist/GraphicsPath.h"

#include <algorithm>
#include <cmath>

namespace velmo {

void GraphicsPath::rectangle(float x, float y, float width, float height) {
    moveTo(x, y);
    lineTo(x + width, y);
    lineTo(x + width, y + height);
    lineTo(x, y + height);
    lineTo(x, y);
}

void GraphicsPath::roundRectangle(float x, float y, float width, float height, float ellipseWidth,
                                  float ellipseHeight) {
    float rx = ellipseWidth * 0.5f;
    // An ellipse height of -1 reuses the horizontal radius: ew 10 with eh -1 gives rx = ry = 5.
    float ry = ellipseHeight == -1 ? rx : ellipseHeight * 0.5f;
    if (rx < 0 || ry < 0) {
        rectangle(x, y, width, height);
        return;
    }
    // Radii are clamped to half the box; when both reach it, no straight edge is left and the
    // shape is drawn as an ellipse from angle 0 through a full turn.
    rx = std::min(rx, width * 0.5f);
    ry = std::min(ry, height * 0.5f);
    if (rx == width * 0.5f && ry == height * 0.5f) {
        arc(x + rx, y + ry, rx, ry, 0, kGraphicsTwoPi, false);
        return;
    }
    float right = x + width, bottom = y + height;
    // Starts just above the bottom-right corner and goes round through the bottom, left, top and
    // right edges; each corner is a quadratic curve whose control point is the corner itself.
    moveTo(right, bottom - ry);
    curveTo(right, bottom, right - rx, bottom);
    lineTo(x + rx, bottom);
    curveTo(x, bottom, x, bottom - ry);
    lineTo(x, y + ry);
    curveTo(x, y, x + rx, y);
    lineTo(right - rx, y);
    curveTo(right, y, right, y + ry);
    lineTo(right, bottom - ry);
}

void GraphicsPath::arc(float cx, float cy, float rx, float ry, float start, float end, bool anticlockwise) {
    // r0 is how far `start` lies past a multiple of π/2; within 0.001 of the next multiple it is
    // treated as lying on it, so the first segment is not a sliver.
    float r0 = std::fmod(start, kGraphicsHalfPi);
    if (kGraphicsHalfPi - r0 < 0.001f)
        r0 -= kGraphicsHalfPi;
    float next = anticlockwise ? std::max(start + (-kGraphicsHalfPi - r0), end)
                               : std::min(start + (kGraphicsHalfPi - r0), end);
    float x0 = cx + rx * std::cos(start), y0 = cy + ry * std::sin(start);
    // A move is added only when the first point differs from the recorded start point, so an arc
    // can continue the path without a break.
    if (x0 != penX || y0 != penY)
        moveTo(x0, y0);
    // At most four segments are written; the loop ends early once a segment's end equals `end`.
    for (int segment = 0; segment < 4; ++segment) {
        // Control distance 4/3·tan(θ/4) of a cubic Bézier approximating an arc of θ; for θ = π/2
        // that is about 0.5523 of the radius.
        float k = std::tan((next - start) / 4) * 4 / 3;
        float x1 = cx + rx * std::cos(next), y1 = cy + ry * std::sin(next);
        cubicCurveTo(x0 - rx * k * std::sin(start), y0 + ry * k * std::cos(start), x1 + rx * k * std::sin(next),
                     y1 - ry * k * std::cos(next), x1, y1);
        // Exact comparison works because `next` was produced by min or max against `end` itself.
        if (next == end)
            break;
        start = next;
        x0 = x1;
        y0 = y1;
        next = anticlockwise ? std::max(next - kGraphicsHalfPi, end) : std::min(next + kGraphicsHalfPi, end);
    }
}

// The RGB moves into the top three bytes, and any bits above bit 23 are shifted out before the top
// byte is forced to 0xFF.
uint32_t packGraphicsColour(uint32_t rgb, float alpha) {
    uint32_t colour = rgb << 8;
    if (rgb > 0xFFFFFF)
        colour |= 0xFF000000u;
    // The low 8 bits of the truncated product, kept exact for any finite size; NaN, infinities
    // and negative values give 0.
    double scaled = std::trunc(double(alpha) * 255.0);
    // Examples: alpha 0.5 gives 127.5, truncated to 127 (0x7F); alpha 1 gives 255; alpha 2 gives
    // 510, whose low 8 bits are 254.
    uint32_t low = std::isfinite(scaled) && scaled > 0 ? uint32_t(std::fmod(scaled, 256.0)) : 0;
    return (colour & 0xFFFFFF00u) | low;
}

}  // namespace velmo
