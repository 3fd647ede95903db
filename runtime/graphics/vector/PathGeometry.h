#pragma once
// Path geometry: from path commands to triangles, without GL.
//
// Stages, each working on the PathCache given:
//   flatten         commands (already transformed) -> points grouped in paths; curves are
//                   subdivided until flat within the tessellation tolerance (at most 10 levels,
//                   so at most 1024 points a curve); then prepare.
//   prepare         per path: a last point that meets the first closes the path and is dropped;
//                   the orientation is made counter-clockwise, except that in a cache of several
//                   paths one wound against the first path stays clockwise (winding 2), so that
//                   the non-zero stencil count leaves it a hole; directions, lengths and bounds.
//   joins           per point: the extrusion vector, left turns, bevels for sharp corners and
//                   short segments, and whether the path is convex.
//   expand fill     a polygon per path (pulled in by half the fringe) and, with a fringe, a strip
//                   around it whose u coordinate fades the edge over one fringe width.
//   expand stroke   one strip per path with caps (butt, square, round) and joins (miter,
//                   bevel, round); round parts use ncap segments for a half circle.
//   expand clip     the points themselves, for a stencil fan.
// A failed growth of points or paths drops that point or path; a failed vertex reservation ends
// the expansion with false and leaves the paths' vertex pointers as they were.

#include <cstddef>

#include "runtime/graphics/vector/PathCache.h"

namespace velmo {

struct PathTolerances {
    float tessTol = 0.25f;     // flatness of curves and round parts, in pixels
    float distTol = 0.01f;     // points closer than this are one point
    float fringeWidth = 1.0f;  // width of the antialiasing fringe
};

// Flattens the commands from `index` to `end` into `cache`, sets `index` to `end`, then
// prepares every path. A command cut short by `end` is not read.
void flattenCommands(PathCache& cache, const PathTolerances& tol, const float* commands,
                     size_t& index, size_t end);
void preparePaths(PathCache& cache, const PathTolerances& tol);
void calculateJoins(PathCache& cache, float w, int lineJoin, float miterLimit);
// `fringe`: the context's fringe width, or 0 without antialiasing.
bool expandFill(PathCache& cache, const PathTolerances& tol, float fringe);
// `w`: half the stroke width (plus half the fringe with antialiasing).
bool expandStroke(PathCache& cache, const PathTolerances& tol, float w, int lineCap, int lineJoin,
                  float miterLimit);
bool expandClip(PathCache& cache);

// Segments of a round cap or join for half width `w`: enough that no chord leaves the circle by
// more than the tessellation tolerance, at least 2.
int roundCapSegments(float w, float tessTol);

// Half the signed area with a y-down axis: positive for a counter-clockwise outline on screen.
float pathArea(const VectorPoint* points, int count);

}  // namespace velmo
