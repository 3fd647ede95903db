// Flattening: commands to points, curves by subdivision, and the per-path preparation.

#include <algorithm>
#include <cmath>

#include "runtime/graphics/vector/PathGeometry.h"

namespace velmo {

namespace {

// Deeper than this a curve piece adds nothing: at most 2^10 points a curve.
constexpr int kMaxCurveLevel = 10;
// Directions of segments shorter than this are left unnormalised.
constexpr float kMinFlattenLength = 1e-6f;
// Bounds start inverted beyond any reasonable canvas.
constexpr float kBoundsStart = 1e6f;

// Adds the end point of the curve (x1,y1)..(x4,y4) once it is flat, else its two halves. Only
// the last piece carries `flags`, so only the curve's end is a corner.
void subdivideCurve(PathCache& cache, const PathTolerances& tol, float x1, float y1, float x2,
                    float y2, float x3, float y3, float x4, float y4, int level, uint8_t flags) {
    // Calls start at level 0; a piece past level 10 returns at once and adds no point.
    if (level > kMaxCurveLevel)
        return;
    float dx = x4 - x1, dy = y4 - y1;
    // d2 and d3 are each control point's distance from the chord times the chord's length, so the
    // test compares the squared sum of distances with tessTol. Example: chord (0,0)-(10,0) with
    // controls (3,1) and (7,1) gives d2 = d3 = 10, and 400 is not below 0.25 × 100 = 25, so the
    // curve splits.
    float d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
    float d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
    // When the ends coincide both sides are 0 and the test fails, so such a curve is split rather
    // than replaced by its end.
    if ((d2 + d3) * (d2 + d3) < tol.tessTol * (dx * dx + dy * dy)) {
        cache.addPoint(x4, y4, flags, tol.distTol);
        return;
    }
    // de Casteljau at t = 0.5.
    float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
    float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
    float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
    float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
    float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
    float x1234 = (x123 + x234) * 0.5f, y1234 = (y123 + y234) * 0.5f;
    // The first half ends at the midpoint with flags 0 and the second at (x4,y4) with the caller's
    // flags; recursing first-half-first keeps the points in order along the curve.
    subdivideCurve(cache, tol, x1, y1, x12, y12, x123, y123, x1234, y1234, level + 1, 0);
    subdivideCurve(cache, tol, x1234, y1234, x234, y234, x34, y34, x4, y4, level + 1, flags);
}

bool nearlyEqual(const VectorPoint& a, const VectorPoint& b, float tol) {
    float dx = b.x - a.x, dy = b.y - a.y;
    // Squared distances avoid a square root; a distance of exactly tol does not count as equal.
    return dx * dx + dy * dy < tol * tol;
}

int signOf(float v) {
    // -1, 0 or 1; NaN gives 0 because both comparisons are false.
    return (v > 0) - (v < 0);
}

}  // namespace

// Sums the signed triangles of a fan from points[0]; fewer than three points give 0, but points[0]
// is read anyway. Example: (0,0), (0,1), (1,1) give 1·1 - 0·1 = 1, area 0.5.
float pathArea(const VectorPoint* points, int count) {
    float area = 0;
    const VectorPoint& a = points[0];
    for (int i = 2; i < count; ++i) {
        const VectorPoint& b = points[i - 1];
        const VectorPoint& c = points[i];
        area += (c.x - a.x) * (b.y - a.y) - (b.x - a.x) * (c.y - a.y);
    }
    return area * 0.5f;
}

void flattenCommands(PathCache& cache, const PathTolerances& tol, const float* commands,
                     size_t& index, size_t end) {
    // Starts at `index`, so commands flattened by an earlier call are not added again; strides are
    // one kind float plus its arguments, and an unknown kind skips one float.
    size_t i = index;
    while (i < end) {
        int kind = int(commands[i]);
        const float* arg = commands + i + 1;
        switch (kind) {
        case kCommandMoveTo:
            // A command cut short stops the loop; since `index` still becomes `end`, its floats
            // are never read later.
            if (i + 3 > end)
                goto done;
            // Each MoveTo starts a new path, even after a path of a single point.
            cache.addPath();
            cache.addPoint(arg[0], arg[1], kPointCorner, tol.distTol);
            i += 3;
            break;
        case kCommandLineTo:
            if (i + 3 > end)
                goto done;
            // A LineTo before any MoveTo starts a path of its own at this point.
            if (cache.paths.empty())
                cache.addPath();
            cache.reopenLastPath();
            cache.addPoint(arg[0], arg[1], kPointCorner, tol.distTol);
            i += 3;
            break;
        case kCommandBezierTo:
            if (i + 7 > end)
                goto done;
            // A curve with no point before it in the cache is skipped whole; otherwise it starts
            // at the cache's last point.
            if (!cache.points.empty()) {
                cache.reopenLastPath();
                const VectorPoint& last = cache.points.back();
                subdivideCurve(cache, tol, last.x, last.y, arg[0], arg[1], arg[2], arg[3], arg[4],
                               arg[5], 0, kPointCorner);
            }
            i += 7;
            break;
        case kCommandClose:
            if (VectorPath* path = cache.lastPath())
                path->closed = path->closedByCommand = 1;
            i += 1;
            break;
        case kCommandWinding:
            if (i + 2 > end)
                goto done;
            if (VectorPath* path = cache.lastPath()) {
                // The float is truncated to an int; windingGiven keeps preparePaths from choosing
                // the winding itself.
                path->winding = int(arg[0]);
                path->windingGiven = 1;
            }
            i += 2;
            break;
        default:
            i += 1;
            break;
        }
    }
done:
    index = end;
    // Prepares every path in the cache, not only those flattened by this call.
    preparePaths(cache, tol);
}

void preparePaths(PathCache& cache, const PathTolerances& tol) {
    float* bounds = cache.bounds;
    // Inverted so the first point sets both minimum and maximum; with no points they stay
    // inverted.
    bounds[0] = bounds[1] = kBoundsStart;
    bounds[2] = bounds[3] = -kBoundsStart;
    bool severalPaths = cache.paths.size() > 1;
    // Set only from path 0 when it has more than two points; while it is 0 no path counts as wound
    // against it.
    int firstSign = 0;
    for (size_t j = 0; j < cache.paths.size(); ++j) {
        VectorPath& path = cache.paths[j];
        VectorPoint* pts = cache.pathPoints(path);
        // The closing test runs once per end point: a path reopened later is tested again.
        if (path.count > 0 && !path.droppedEnd &&
            nearlyEqual(pts[path.count - 1], pts[0], tol.distTol)) {
            path.count--;
            path.droppedEnd = 1;
            path.closed = 1;
        }
        // Paths of two points or fewer are neither reversed nor given a winding here.
        if (path.count > 2) {
            float area = pathArea(pts, path.count);
            // The sign of the outline as the script gave it, whatever order it is stored in now.
            int givenSign = signOf(area) * (path.reversed ? -1 : 1);
            if (j == 0)
                firstSign = givenSign;
            if (!path.windingGiven) {
                // Example: path 0 counter-clockwise (sign 1) and path 1 given clockwise (sign -1):
                // path 1 gets kWindingClockwise and keeps its order.
                bool againstFirst = severalPaths && j > 0 && firstSign != 0 &&
                                    givenSign == -firstSign;
                path.winding = againstFirst ? kWindingClockwise : kWindingCounterClockwise;
            }
            // An area of 0 matches either winding and is left in order; toggling reversed keeps
            // givenSign right on a later run.
            if ((path.winding == kWindingCounterClockwise && area < 0) ||
                (path.winding == kWindingClockwise && area > 0)) {
                std::reverse(pts, pts + path.count);
                path.reversed ^= 1;
            }
        }
        for (int i = 0; i < path.count; ++i) {
            // p0 is the point before p1, wrapping to the last for i = 0, so each point gets the
            // direction and length of the segment to its successor, the last one's leading to the
            // first.
            VectorPoint& p0 = pts[i == 0 ? path.count - 1 : i - 1];
            const VectorPoint& p1 = pts[i];
            p0.dx = p1.x - p0.x;
            p0.dy = p1.y - p0.y;
            p0.len = std::sqrt(p0.dx * p0.dx + p0.dy * p0.dy);
            // Shorter segments keep their raw, not unit, dx and dy.
            if (p0.len > kMinFlattenLength) {
                p0.dx /= p0.len;
                p0.dy /= p0.len;
            }
            // Every point is p0 exactly once, so all of them reach the bounds.
            bounds[0] = std::min(bounds[0], p0.x);
            bounds[1] = std::min(bounds[1], p0.y);
            bounds[2] = std::max(bounds[2], p0.x);
            bounds[3] = std::max(bounds[3], p0.y);
        }
    }
}

}  // namespace velmo
