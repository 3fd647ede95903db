#pragma once
// The plain records the vector path renderer passes between its stages: path commands in the
// context's float buffer, flattened points and paths in a PathCache, triangle vertices, paints,
// blend factors and the scissor. Everything here is data; the stages live in PathGeometry.h,
// VectorContext.h and VectorRenderBackend.h.

#include <cstdint>

namespace velmo {

// Line caps and joins share one numbering.
enum VectorLineStyle : int {
    kLineButt = 0,
    kLineRound = 1,
    kLineSquare = 2,
    kLineBevel = 3,
    kLineMiter = 4,
};

// Path commands as stored in the command buffer: the kind as a float, then its coordinates.
enum VectorCommand : int {
    kCommandMoveTo = 0,    // x, y
    kCommandLineTo = 1,    // x, y
    kCommandBezierTo = 2,  // two control points, then the end point
    kCommandClose = 3,
    kCommandWinding = 4,  // direction
};

// A path's orientation.
enum VectorWinding : int {
    kWindingCounterClockwise = 1,  // a solid outline
    kWindingClockwise = 2,         // a hole in the outline before it
};

// Flag bits of a flattened point.
enum VectorPointFlag : uint8_t {
    kPointCorner = 1,
    kPointLeftTurn = 2,
    kPointBevel = 4,
    kPointInnerBevel = 8,
};

// One vertex of the triangle geometry. v is 1 except at the outer ends of butt and square caps
// (0); u runs from 0 on one side of a strip to 1 on the other, 0.5 on the path's own line. The
// fragment shader turns them into edge coverage.
struct VectorVertex {
    float x, y, u, v;
};

struct VectorPoint {
    float x, y;
    float dx, dy;  // unit direction to the next point
    float len;     // distance to the next point
    float dmx, dmy;  // join extrusion
    uint8_t flags;
};

struct VectorPath {
    int first;  // index of the first point in the cache
    int count;
    uint8_t closed;
    int bevelCount;
    VectorVertex* fill;
    int fillCount;
    VectorVertex* stroke;  // the fringe strip of a fill, or the strip of a stroke
    VectorVertex* clip;
    int clipCount;
    int strokeCount;
    int winding;
    int convex;
    // Ours, for flattening in steps: the path was closed by a Close command (not only because its
    // end met its start), its last point was dropped as a duplicate of its first, its winding was
    // given by a Winding command, and its points are stored reversed from the order given.
    uint8_t closedByCommand;
    uint8_t droppedEnd;
    uint8_t windingGiven;
    uint8_t reversed;
};

// A 2x3 matrix a, b, c, d, e, f mapping (x, y) to (a·x + c·y + e, b·x + d·y + f).
using VectorTransform = float[6];

struct VectorColor {
    float r, g, b, a;
};

struct VectorPaint {
    float xform[6];
    float extent[2];
    float radius;
    float feather;
    VectorColor innerColor;
    VectorColor outerColor;
    int image;     // back-end texture id, 0 = none
    int rampKind;  // 0 plain or linear ramp, 1 radial ramp
};

// Blend factor bits.
enum VectorBlendFactor : int {
    kBlendZero = 1 << 0,
    kBlendOne = 1 << 1,
    kBlendSrcColor = 1 << 2,
    kBlendOneMinusSrcColor = 1 << 3,
    kBlendDstColor = 1 << 4,
    kBlendOneMinusDstColor = 1 << 5,
    kBlendSrcAlpha = 1 << 6,
    kBlendOneMinusSrcAlpha = 1 << 7,
    kBlendDstAlpha = 1 << 8,
    kBlendOneMinusDstAlpha = 1 << 9,
    kBlendSrcAlphaSaturate = 1 << 10,
};

struct CompositeState {
    int srcRGB, dstRGB, srcAlpha, dstAlpha;
};

struct VectorScissor {
    float xform[6];
    float extent[2];  // (-1, -1): off
};

// Texture types and flags of the back end's textures.
enum VectorTextureType : int { kTextureAlpha = 1, kTextureRGBA = 2 };
enum VectorTextureFlag : int {
    kTextureGenerateMipmaps = 1,
    kTextureRepeatX = 2,
    kTextureRepeatY = 4,
    kTextureFlipY = 8,
    kTexturePremultiplied = 16,
    kTextureNearest = 32,
    kTextureNoDelete = 65536,
};

}  // namespace velmo
