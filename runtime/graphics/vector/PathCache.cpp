/*
 * Holds flattened sub-paths as index ranges into one point array, with the vertex area the
 * expansions write into. addPath opens a range that addPoint extends, reopenLastPath undoes
 * preparation before more points arrive, and reserveVertices grows the vertex area.
 */
#include "runtime/graphics/vector/PathCache.h"

#include <algorithm>

namespace velmo {

namespace {

constexpr uint64_t kInitialPoints = 128;
constexpr uint64_t kInitialPaths = 16;
constexpr uint64_t kInitialVertices = 256;
constexpr uint64_t kVertexGranule = 256;

void reversePoints(VectorPoint* points, int count) {
    std::reverse(points, points + count);
}

}  // namespace

PathCache::PathCache() {
    // The && chain stops at the first failed allocation; the rest are not tried and the cache
    // stays invalid.
    ready = points.setCapacity(kInitialPoints) && paths.setCapacity(kInitialPaths) &&
            vertices.setCapacity(kInitialVertices);
}

void PathCache::clear() {
    points.clear();
    paths.clear();
}

void PathCache::addPath() {
    VectorPath path = {};
    path.first = int(points.size());
    path.winding = kWindingCounterClockwise;
    paths.push(path);
}

void PathCache::addPoint(float x, float y, uint8_t flags, float distTol) {
    VectorPath* path = lastPath();
    if (!path)
        return;
    // count > 0 keeps a new path's first point from being merged into the previous path's last
    // point.
    if (path->count > 0 && !points.empty()) {
        VectorPoint& last = points.back();
        float dx = x - last.x, dy = y - last.y;
        if (dx * dx + dy * dy < distTol * distTol) {
            last.flags |= flags;
            return;
        }
    }
    VectorPoint point = {};
    point.x = x;
    point.y = y;
    point.flags = flags;
    if (points.push(point))
        path->count++;
}

void PathCache::reopenLastPath() {
    VectorPath* path = lastPath();
    if (!path)
        return;
    // The reversal covers only the current count, before that count is raised to take back the
    // dropped end.
    if (path->reversed) {
        reversePoints(pathPoints(*path), path->count);
        path->reversed = 0;
    }
    if (path->droppedEnd) {
        path->count++;
        path->droppedEnd = 0;
        path->closed = path->closedByCommand;
    }
}

VectorVertex* PathCache::reserveVertices(uint64_t n) {
    if (n > vertices.capacity()) {
        // For example n = 300 rounds up to a capacity of 512; a smaller n than the current room
        // leaves the area as it is.
        uint64_t rounded = (n + kVertexGranule - 1) / kVertexGranule * kVertexGranule;
        if (!vertices.setCapacity(rounded))
            return nullptr;
    }
    return vertices.data();
}

}  // namespace velmo
