#pragma once
// PathCache: the flattened form of a path and the scratch area its triangle geometry is written
// into. Points are grouped into paths (sub-paths) by index; every fill, stroke or clip expansion
// rewrites the vertex area from its start, and the paths point into it until the next one. A
// context owns two: the current path's, and a scratch one that fillRect and clearRect swap in
// for one rectangle.
//
// Flattening runs in steps (PathGeometry.h): a fill followed by more path commands and a second
// fill only flattens the new commands, so the last path may be extended after it was prepared.
// Preparing may have dropped its last point (a copy of its first) and reversed its points;
// `reopenLastPath` undoes both before the path grows, so it grows from the point the script gave
// last.

#include <cstdint>

#include "runtime/graphics/vector/PodArray.h"
#include "runtime/graphics/vector/VectorTypes.h"

namespace velmo {

class PathCache {
public:
    // Room for 128 points, 16 paths and 256 vertices; `valid` tells whether it could be had.
    PathCache();
    bool valid() const { return ready; }

    // Empties the points and paths (the vertex area keeps its room).
    void clear();

    // Appends an empty path (counter-clockwise) starting at the current point count. Nothing
    // when the path array cannot grow.
    void addPath();
    // Adds a point to the last path; a point within `distTol` of the cache's last point only ORs
    // its flags into that point. Nothing without a path or when the point array cannot grow.
    void addPoint(float x, float y, uint8_t flags, float distTol);
    // Puts the last path's points back in the order given and takes back a dropped end point.
    void reopenLastPath();
    // The vertex area with room for `n` vertices (grown to a multiple of 256), or null.
    VectorVertex* reserveVertices(uint64_t n);

    VectorPath* lastPath() { return paths.empty() ? nullptr : &paths.back(); }
    VectorPoint* pathPoints(const VectorPath& path) { return points.data() + path.first; }

    PodArray<VectorPoint> points;
    PodArray<VectorPath> paths;
    PodArray<VectorVertex> vertices;
    float bounds[4] = {0, 0, 0, 0};  // min x, min y, max x, max y

private:
    bool ready = false;
};

}  // namespace velmo
