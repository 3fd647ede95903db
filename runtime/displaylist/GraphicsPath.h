#pragma once
// The path records of a graphics node: each a fill, a gradient fill or a stroke with its own
// list of path commands, in draw order. The rasteriser turns the list into pixels.
//
// Path commands are floats back to back, each a code and its coordinates: PATH_MOVE_TO (x, y),
// PATH_LINE_TO (x, y), PATH_CURVE_TO (control, anchor), PATH_CUBIC_CURVE_TO (control1,
// control2, anchor). Arcs become at most four cubic segments per call, each ending on a multiple
// of π/2.

#include <cstdint>
#include <vector>

namespace velmo {

// Angles as the floats the paths and the arc extents are computed with.
constexpr float kGraphicsHalfPi = 1.5707964f;
constexpr float kGraphicsTwoPi = 6.2831855f;

enum PathCommand : int32_t {
    PATH_MOVE_TO = 1,
    PATH_LINE_TO = 2,
    PATH_CURVE_TO = 3,
    PATH_CUBIC_CURVE_TO = 4,
};

enum GraphicsPathKind : int32_t {
    GraphicsPathFill = 1,
    GraphicsPathGradientFill = 2,
    GraphicsPathStroke = 3,
};

struct GraphicsPath {
    explicit GraphicsPath(int32_t pathKind) : kind(pathKind) {}
    virtual ~GraphicsPath() = default;
    GraphicsPath(const GraphicsPath&) = delete;
    GraphicsPath& operator=(const GraphicsPath&) = delete;

    void moveTo(float x, float y) { commands.insert(commands.end(), {float(PATH_MOVE_TO), x, y}); }
    void lineTo(float x, float y) { commands.insert(commands.end(), {float(PATH_LINE_TO), x, y}); }
    void curveTo(float cx, float cy, float ax, float ay) {
        commands.insert(commands.end(), {float(PATH_CURVE_TO), cx, cy, ax, ay});
    }
    void cubicCurveTo(float c1x, float c1y, float c2x, float c2y, float ax, float ay) {
        commands.insert(commands.end(), {float(PATH_CUBIC_CURVE_TO), c1x, c1y, c2x, c2y, ax, ay});
    }
    // The outline of a rectangle, from its top-left corner round and back.
    void rectangle(float x, float y, float width, float height);
    // The outline of a rounded rectangle with ellipse size (ew, eh); eh -1 takes ew. A negative
    // radius gives the plain rectangle; radii of half the size give a full ellipse.
    void roundRectangle(float x, float y, float width, float height, float ellipseWidth, float ellipseHeight);
    // The arc of centre (cx, cy) and radii (rx, ry) from `start` to `end` (radians), clockwise
    // unless `anticlockwise`, in at most four cubic segments. It starts with a move unless its
    // first point is the path pen; the pen is not advanced.
    void arc(float cx, float cy, float rx, float ry, float start, float end, bool anticlockwise);

    int32_t kind;
    float penX = 0;  // start point recorded for arcs (set by draw arc only)
    float penY = 0;
    std::vector<float> commands;
};

struct FillPath : GraphicsPath {
    explicit FillPath(uint32_t rgba) : GraphicsPath(GraphicsPathFill), colour(rgba) {}
    uint32_t colour;
};

struct GradientFillPath : GraphicsPath {
    GradientFillPath() : GraphicsPath(GraphicsPathGradientFill) {}
    uint32_t gradientType = 0;  // 0 linear, 1 radial
    uint32_t dataSize = 0;      // bytes: 8n + 24
    // The six matrix floats (a, b, c, d scaled by 819.2, tx, ty), then n (ratio, colour) pairs.
    std::vector<uint32_t> data;
};

struct StrokePath : GraphicsPath {
    StrokePath(int32_t lineThickness, uint32_t rgba)
        : GraphicsPath(GraphicsPathStroke), thickness(lineThickness), colour(rgba) {}
    int32_t thickness;
    uint32_t colour;
};

// 0xRRGGBB and an alpha as 0xRRGGBBAA: the top byte forced to 0xFF when the colour has bits
// above bit 23, the low byte the low 8 bits of alpha × 255 truncated (0 when negative).
uint32_t packGraphicsColour(uint32_t rgb, float alpha);

}  // namespace velmo
