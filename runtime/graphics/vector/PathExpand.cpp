// Joins and the expansion of flattened paths into fill, stroke and clip geometry.

#include <algorithm>
#include <cmath>

#include "runtime/graphics/vector/PathGeometry.h"

namespace velmo {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// The extrusion of a join is capped at this multiple of the width (a miter of a near-reversal).
constexpr float kMaxExtrusion = 600.0f;
// Fills are extruded by the fringe alone; their joins use the miter limit a fringe needs.
constexpr float kFillMiterLimit = 2.4f;
// Segments shorter than this keep their direction unnormalised (see preparePaths).
constexpr float kMinSegmentLength = 1e-6f;

// Writes vertices one after another into the reserved area.
struct VertexWriter {
    // put advances this with no check against the reserved end, so each expansion's count of
    // needed vertices must cover every put.
    VectorVertex* at;
    void put(float x, float y, float u, float v) { *at++ = {x, y, u, v}; }
};

void normalize(float& x, float& y) {
    float d = std::sqrt(x * x + y * y);
    // A near-zero vector is left as it is rather than divided by a tiny length, so a zero
    // direction stays zero.
    if (d > kMinSegmentLength) {
        x /= d;
        y /= d;
    }
}

// The two points where the edges meet on the side of width `w`: the inner-bevel corners when the
// point has an inner bevel, else the extruded point twice.
void bevelPoints(bool inner, const VectorPoint& p0, const VectorPoint& p1, float w, float& x0,
                 float& y0, float& x1, float& y1) {
    // The corners lie `w` along the normals of the incoming edge (p0's direction) and of the
    // outgoing one (p1's); otherwise both sit on dm, already scaled to reach the miter point.
    if (inner) {
        x0 = p1.x + p0.dy * w;
        y0 = p1.y - p0.dx * w;
        x1 = p1.x + p1.dy * w;
        y1 = p1.y - p1.dx * w;
    } else {
        x0 = x1 = p1.x + p1.dmx * w;
        y0 = y1 = p1.y + p1.dmy * w;
    }
}

// Writes strip vertices in pairs, the left one with u `lu`, the right one with `ru`, and the point
// itself with 0.5. On a left turn the left side takes bevelPoints's corners and the right side the
// join; a right turn mirrors it. With kPointBevel the right side is cut by two pairs on the edge
// normals (8 vertices); without it the right side reaches its miter point through a fan around p1
// (10 vertices).
void bevelJoin(VertexWriter& out, const VectorPoint& p0, const VectorPoint& p1, float lw, float rw,
               float lu, float ru) {
    float dlx0 = p0.dy, dly0 = -p0.dx;
    float dlx1 = p1.dy, dly1 = -p1.dx;
    bool inner = p1.flags & kPointInnerBevel;
    bool bevel = p1.flags & kPointBevel;
    if (p1.flags & kPointLeftTurn) {
        float lx0, ly0, lx1, ly1;
        bevelPoints(inner, p0, p1, lw, lx0, ly0, lx1, ly1);
        out.put(lx0, ly0, lu, 1);
        out.put(p1.x - dlx0 * rw, p1.y - dly0 * rw, ru, 1);
        if (bevel) {
            out.put(lx0, ly0, lu, 1);
            out.put(p1.x - dlx0 * rw, p1.y - dly0 * rw, ru, 1);
            out.put(lx1, ly1, lu, 1);
            out.put(p1.x - dlx1 * rw, p1.y - dly1 * rw, ru, 1);
        } else {
            float rx0 = p1.x - p1.dmx * rw, ry0 = p1.y - p1.dmy * rw;
            out.put(p1.x, p1.y, 0.5f, 1);
            out.put(p1.x - dlx0 * rw, p1.y - dly0 * rw, ru, 1);
            out.put(rx0, ry0, ru, 1);
            out.put(rx0, ry0, ru, 1);
            out.put(p1.x, p1.y, 0.5f, 1);
            out.put(p1.x - dlx1 * rw, p1.y - dly1 * rw, ru, 1);
        }
        out.put(lx1, ly1, lu, 1);
        out.put(p1.x - dlx1 * rw, p1.y - dly1 * rw, ru, 1);
    } else {
        float rx0, ry0, rx1, ry1;
        bevelPoints(inner, p0, p1, -rw, rx0, ry0, rx1, ry1);
        out.put(p1.x + dlx0 * lw, p1.y + dly0 * lw, lu, 1);
        out.put(rx0, ry0, ru, 1);
        if (bevel) {
            out.put(p1.x + dlx0 * lw, p1.y + dly0 * lw, lu, 1);
            out.put(rx0, ry0, ru, 1);
            out.put(p1.x + dlx1 * lw, p1.y + dly1 * lw, lu, 1);
            out.put(rx1, ry1, ru, 1);
        } else {
            float lx0 = p1.x + p1.dmx * lw, ly0 = p1.y + p1.dmy * lw;
            out.put(p1.x + dlx0 * lw, p1.y + dly0 * lw, lu, 1);
            out.put(p1.x, p1.y, 0.5f, 1);
            out.put(lx0, ly0, lu, 1);
            out.put(lx0, ly0, lu, 1);
            out.put(p1.x + dlx1 * lw, p1.y + dly1 * lw, lu, 1);
            out.put(p1.x, p1.y, 0.5f, 1);
        }
        out.put(p1.x + dlx1 * lw, p1.y + dly1 * lw, lu, 1);
        out.put(rx1, ry1, ru, 1);
    }
}

// Fans `n` spokes (2..ncap) over the turn's outer side.
int roundJoinSteps(float sweep, int ncap) {
    // A quarter turn (sweep π/2) with ncap 8 gives ceil(4) = 4 spokes; the floor of 2 keeps
    // roundJoin's n - 1 divisor above zero.
    return std::clamp(int(std::ceil(sweep / kPi * float(ncap))), 2, ncap);
}

// Fans n arc points of radius w around p1 between the two edge pairs, each paired with p1 at u
// 0.5, opposite the bevelPoints corners: 2n + 4 vertices, n at most ncap.
void roundJoin(VertexWriter& out, const VectorPoint& p0, const VectorPoint& p1, float w,
               int ncap) {
    float dlx0 = p0.dy, dly0 = -p0.dx;
    float dlx1 = p1.dy, dly1 = -p1.dx;
    bool inner = p1.flags & kPointInnerBevel;
    if (p1.flags & kPointLeftTurn) {
        float lx0, ly0, lx1, ly1;
        bevelPoints(inner, p0, p1, w, lx0, ly0, lx1, ly1);
        // The arc follows the right-side normal -dl; subtracting 2π when a1 lies above a0 makes
        // the angle fall from a0 to a1 without wrapping.
        float a0 = std::atan2(-dly0, -dlx0);
        float a1 = std::atan2(-dly1, -dlx1);
        if (a1 > a0)
            a1 -= 2 * kPi;
        out.put(lx0, ly0, 0, 1);
        out.put(p1.x - dlx0 * w, p1.y - dly0 * w, 1, 1);
        int n = roundJoinSteps(a0 - a1, ncap);
        for (int i = 0; i < n; ++i) {
            float a = a0 + (a1 - a0) * float(i) / float(n - 1);
            out.put(p1.x, p1.y, 0.5f, 1);
            out.put(p1.x + std::cos(a) * w, p1.y + std::sin(a) * w, 1, 1);
        }
        out.put(lx1, ly1, 0, 1);
        out.put(p1.x - dlx1 * w, p1.y - dly1 * w, 1, 1);
    } else {
        float rx0, ry0, rx1, ry1;
        bevelPoints(inner, p0, p1, -w, rx0, ry0, rx1, ry1);
        // Mirrored: the arc follows the left-side normal dl, and adding 2π keeps a1 above a0 so
        // the angle rises.
        float a0 = std::atan2(dly0, dlx0);
        float a1 = std::atan2(dly1, dlx1);
        if (a1 < a0)
            a1 += 2 * kPi;
        out.put(p1.x + dlx0 * w, p1.y + dly0 * w, 0, 1);
        out.put(rx0, ry0, 1, 1);
        int n = roundJoinSteps(a1 - a0, ncap);
        for (int i = 0; i < n; ++i) {
            float a = a0 + (a1 - a0) * float(i) / float(n - 1);
            out.put(p1.x + std::cos(a) * w, p1.y + std::sin(a) * w, 0, 1);
            out.put(p1.x, p1.y, 0.5f, 1);
        }
        out.put(p1.x + dlx1 * w, p1.y + dly1 * w, 0, 1);
        out.put(rx1, ry1, 1, 1);
    }
}

// ---- Caps: `d` the unit direction of the end segment, `offset` how far the cap's flat end lies
// beyond the end point (butt -aa/2, square w - aa), `aa` the fringe across that end. -----------

void flatCapStart(VertexWriter& out, const VectorPoint& p, float dx, float dy, float w,
                  float offset, float aa) {
    float dlx = dy, dly = -dx;
    // q moves back against d by offset. Butt (offset -aa/2) puts q aa/2 past the end point, so the
    // fade from v 0 to v 1 spans aa centred on it; square (w - aa) puts the faded edge w behind
    // the start.
    float qx = p.x - dx * offset, qy = p.y - dy * offset;
    out.put(qx + dlx * w - dx * aa, qy + dly * w - dy * aa, 0, 0);
    out.put(qx - dlx * w - dx * aa, qy - dly * w - dy * aa, 1, 0);
    out.put(qx + dlx * w, qy + dly * w, 0, 1);
    out.put(qx - dlx * w, qy - dly * w, 1, 1);
}

void flatCapEnd(VertexWriter& out, const VectorPoint& p, float dx, float dy, float w,
                float offset, float aa) {
    float dlx = dy, dly = -dx;
    // Mirror of the start: q moves forward along d, and the faded pair (v 0) lies aa beyond it.
    float qx = p.x + dx * offset, qy = p.y + dy * offset;
    out.put(qx + dlx * w, qy + dly * w, 0, 1);
    out.put(qx - dlx * w, qy - dly * w, 1, 1);
    out.put(qx + dlx * w + dx * aa, qy + dly * w + dy * aa, 0, 0);
    out.put(qx - dlx * w + dx * aa, qy - dly * w + dy * aa, 1, 0);
}

void roundCapStart(VertexWriter& out, const VectorPoint& p, float dx, float dy, float w,
                   int ncap) {
    float dlx = dy, dly = -dx;
    // ncap spokes from angle 0 (the right side, p - dl*w) to π (the left side), bulging back
    // against d by sin a times w, each paired with the centre; the last pair opens the body strip,
    // 2*ncap + 2 vertices in all.
    for (int i = 0; i < ncap; ++i) {
        float a = float(i) / float(ncap - 1) * kPi;
        float ax = std::cos(a) * w, ay = std::sin(a) * w;
        out.put(p.x - dlx * ax - dx * ay, p.y - dly * ax - dy * ay, 0, 1);
        out.put(p.x, p.y, 0.5f, 1);
    }
    out.put(p.x + dlx * w, p.y + dly * w, 0, 1);
    out.put(p.x - dlx * w, p.y - dly * w, 1, 1);
}

void roundCapEnd(VertexWriter& out, const VectorPoint& p, float dx, float dy, float w, int ncap) {
    float dlx = dy, dly = -dx;
    out.put(p.x + dlx * w, p.y + dly * w, 0, 1);
    out.put(p.x - dlx * w, p.y - dly * w, 1, 1);
    // Bulges forward along d; with the opening pair it is also 2*ncap + 2 vertices, so both round
    // caps together make exactly the 4*ncap + 4 the stroke reserves.
    for (int i = 0; i < ncap; ++i) {
        float a = float(i) / float(ncap - 1) * kPi;
        float ax = std::cos(a) * w, ay = std::sin(a) * w;
        out.put(p.x, p.y, 0.5f, 1);
        out.put(p.x - dlx * ax + dx * ay, p.y - dly * ax + dy * ay, 0, 1);
    }
}

void startCap(VertexWriter& out, int cap, const VectorPoint& p, float dx, float dy, float w,
              float aa, int ncap) {
    // Any other cap value writes nothing.
    if (cap == kLineButt)
        flatCapStart(out, p, dx, dy, w, -aa * 0.5f, aa);
    else if (cap == kLineSquare)
        flatCapStart(out, p, dx, dy, w, w - aa, aa);
    else if (cap == kLineRound)
        roundCapStart(out, p, dx, dy, w, ncap);
}

void endCap(VertexWriter& out, int cap, const VectorPoint& p, float dx, float dy, float w,
            float aa, int ncap) {
    if (cap == kLineButt)
        flatCapEnd(out, p, dx, dy, w, -aa * 0.5f, aa);
    else if (cap == kLineSquare)
        flatCapEnd(out, p, dx, dy, w, w - aa, aa);
    else if (cap == kLineRound)
        roundCapEnd(out, p, dx, dy, w, ncap);
}

// Repeats the strip's first two vertices with u `lu` and 1, closing a looped strip.
void closeStrip(VertexWriter& out, const VectorVertex* start, float lu) {
    // Only the positions are copied; the u values of the strip's first pair are replaced with lu
    // and 1.
    out.put(start[0].x, start[0].y, lu, 1);
    out.put(start[1].x, start[1].y, 1, 1);
}

// Turning the same way at every point is not enough for a convex outline: a star polygon (a
// pentagram drawn in one stroke) does too, winding round twice. A convex one turns once, so its
// directions change the sign of their x part at most twice, and of their y part too.
bool turnsOnce(const VectorPoint* pts, int count) {
    int xChanges = 0, yChanges = 0;
    float lastX = 0, lastY = 0;
    // Twice round, counting the changes of the second round: the first finds a starting sign.
    for (int i = 0; i < 2 * count; ++i) {
        // A zero component keeps that axis's last sign and counts no change, so axis-aligned edges
        // do not break the count. A square's directions (1,0), (0,1), (-1,0), (0,-1) change the
        // sign of x twice per round and of y twice.
        const VectorPoint& p = pts[i % count];
        bool counting = i >= count;
        if (p.dx != 0) {
            if (lastX != 0 && (p.dx > 0) != (lastX > 0) && counting)
                xChanges++;
            lastX = p.dx;
        }
        if (p.dy != 0) {
            if (lastY != 0 && (p.dy > 0) != (lastY > 0) && counting)
                yChanges++;
            lastY = p.dy;
        }
    }
    return xChanges <= 2 && yChanges <= 2;
}

void clearGeometry(VectorPath& path) {
    // A path skipped for too few points thus keeps no pointers into an earlier expansion's
    // vertices.
    path.fill = path.stroke = path.clip = nullptr;
    path.fillCount = path.strokeCount = path.clipCount = 0;
}

}  // namespace

int roundCapSegments(float w, float tessTol) {
    // da is the angle step with cos(da/2) = w / (w + tessTol). For w 1 and tessTol 0.25, acos(0.8)
    // * 2 ≈ 1.29 and π / 1.29 ≈ 2.4, so 3 segments; w 0 gives da = π and the floor of 2.
    float da = std::acos(w / (w + tessTol)) * 2.0f;
    return std::max(2, int(std::ceil(kPi / da)));
}

void calculateJoins(PathCache& cache, float w, int lineJoin, float miterLimit) {
    // A zero or negative width gives iw 0, so the inner-bevel limit below stays at 1.01.
    float iw = w > 0.0f ? 1.0f / w : 0.0f;
    for (size_t j = 0; j < cache.paths.size(); ++j) {
        VectorPath& path = cache.paths[j];
        VectorPoint* pts = cache.pathPoints(path);
        int leftTurns = 0;
        path.bevelCount = 0;
        for (int i = 0; i < path.count; ++i) {
            const VectorPoint& p0 = pts[i == 0 ? path.count - 1 : i - 1];
            VectorPoint& p1 = pts[i];
            float dlx0 = p0.dy, dly0 = -p0.dx;
            float dlx1 = p1.dy, dly1 = -p1.dx;
            // dm averages the left normals of the incoming (p0) and outgoing (p1) segments.
            p1.dmx = (dlx0 + dlx1) * 0.5f;
            p1.dmy = (dly0 + dly1) * 0.5f;
            float dmr2 = p1.dmx * p1.dmx + p1.dmy * p1.dmy;
            // Scaling by 1/dmr2 stretches dm to the miter point: a quarter turn gives dm of length
            // √2/2, dmr2 0.5 and scale 2, so length √2. A near reversal is capped at 600; dmr2
            // keeps the unscaled value for the tests below.
            if (dmr2 > 1e-6f) {
                float scale = std::min(1.0f / dmr2, kMaxExtrusion);
                p1.dmx *= scale;
                p1.dmy *= scale;
            }
            // Every flag but kPointCorner is cleared, so the flags of an earlier call with another
            // width or join do not linger.
            p1.flags &= kPointCorner;
            float cross = p1.dx * p0.dy - p0.dx * p1.dy;
            if (cross > 0.0f) {
                leftTurns++;
                p1.flags |= kPointLeftTurn;
            }
            // A segment shorter than the width cannot hold the inner corner: bevel it.
            float limit = std::max(1.01f, std::min(p0.len, p1.len) * iw);
            // True when the extrusion w/√dmr2 outruns the shorter segment (limit at least 1.01).
            // For width 2 and both segments 1 long, limit is max(1.01, 0.5) = 1.01, and a quarter
            // turn (dmr2 0.5) gets an inner bevel.
            if (dmr2 * limit * limit < 1.0f)
                p1.flags |= kPointInnerBevel;
            // Only corners get an outer bevel: always for round and bevel joins (round joins are
            // drawn where it is set), and for miters when 1/√dmr2 exceeds miterLimit; a quarter
            // turn's 1.41 stays mitered under a limit of 10.
            if ((p1.flags & kPointCorner) &&
                (lineJoin == kLineRound || lineJoin == kLineBevel ||
                 dmr2 * miterLimit * miterLimit < 1.0f))
                p1.flags |= kPointBevel;
            if (p1.flags & (kPointBevel | kPointInnerBevel))
                path.bevelCount++;
        }
        // Convex needs every point to turn left and the directions to wind round only once.
        path.convex = leftTurns == path.count && turnsOnce(pts, path.count);
    }
}

bool expandFill(PathCache& cache, const PathTolerances& tol, float fringe) {
    // Half the fringe width: the polygon's vertices sit this far along dm, and the fringe strip
    // straddles them.
    float woff = 0.5f * tol.fringeWidth;
    bool withFringe = fringe > 0.0f;
    calculateJoins(cache, fringe, kLineMiter, kFillMiterLimit);

    uint64_t needed = 0;
    for (size_t j = 0; j < cache.paths.size(); ++j) {
        const VectorPath& path = cache.paths[j];
        // The polygon: one vertex per point, a second for each bevelled point (a right-turn bevel
        // puts two), and one spare.
        needed += uint64_t(path.count) + uint64_t(path.bevelCount) + 1;
        if (withFringe)
            needed += (uint64_t(path.count) + uint64_t(path.bevelCount) * 5 + 1) * 2;
    }
    // Every path's room is reserved at once, before any pointer is stored, because growing the
    // area may move it.
    VectorVertex* verts = cache.reserveVertices(needed);
    if (!verts)
        return false;

    // Convexity counts only for a lone path; with several sub-paths the fringe keeps its stencil
    // widths.
    bool convex = cache.paths.size() == 1 && cache.paths[0].convex;
    for (size_t j = 0; j < cache.paths.size(); ++j) {
        VectorPath& path = cache.paths[j];
        const VectorPoint* pts = cache.pathPoints(path);
        clearGeometry(path);
        // Fewer than three points enclose nothing: no polygon and no fringe to fade its edge.
        if (path.count < 3)
            continue;

        VertexWriter out{verts};
        if (withFringe) {
            for (int i = 0; i < path.count; ++i) {
                const VectorPoint& p0 = pts[i == 0 ? path.count - 1 : i - 1];
                const VectorPoint& p1 = pts[i];
                // A right-turn bevel gives the polygon both edge-normal points instead of the
                // miter point, cutting its corner like the fringe's.
                if ((p1.flags & kPointBevel) && !(p1.flags & kPointLeftTurn)) {
                    out.put(p1.x + p0.dy * woff, p1.y - p0.dx * woff, 0.5f, 1);
                    out.put(p1.x + p1.dy * woff, p1.y - p1.dx * woff, 0.5f, 1);
                } else {
                    out.put(p1.x + p1.dmx * woff, p1.y + p1.dmy * woff, 0.5f, 1);
                }
            }
        } else {
            for (int i = 0; i < path.count; ++i)
                out.put(pts[i].x, pts[i].y, 0.5f, 1);
        }
        path.fill = verts;
        path.fillCount = int(out.at - verts);
        verts = out.at;

        if (withFringe) {
            // For fringe equal to the fringe width f, the strip spans 1.5f on the dm side to 0.5f
            // on the other, with u going from 0 to 1.
            float lw = fringe + woff, lu = 0.0f;
            float rw = fringe - woff, ru = 1.0f;
            // A convex shape needs no stencil: its fringe starts at the polygon's edge.
            if (convex) {
                lw = woff;
                lu = 0.5f;
            }
            for (int i = 0; i < path.count; ++i) {
                const VectorPoint& p0 = pts[i == 0 ? path.count - 1 : i - 1];
                const VectorPoint& p1 = pts[i];
                if (p1.flags & (kPointBevel | kPointInnerBevel)) {
                    bevelJoin(out, p0, p1, lw, rw, lu, ru);
                } else {
                    out.put(p1.x + p1.dmx * lw, p1.y + p1.dmy * lw, lu, 1);
                    out.put(p1.x - p1.dmx * rw, p1.y - p1.dmy * rw, ru, 1);
                }
            }
            // verts still marks this strip's start, so its first pair is repeated to close the
            // loop.
            closeStrip(out, verts, lu);
            path.stroke = verts;
            path.strokeCount = int(out.at - verts);
            verts = out.at;
        }
    }
    return true;
}

bool expandStroke(PathCache& cache, const PathTolerances& tol, float w, int lineCap, int lineJoin,
                  float miterLimit) {
    float aa = tol.fringeWidth;
    int ncap = roundCapSegments(w, tol.tessTol);
    calculateJoins(cache, w, lineJoin, miterLimit);

    // Pairs allowed per bevelled point on top of its own: a round join writes at most 2*ncap + 4
    // vertices, a bevel join at most 10.
    uint64_t joinVertices = lineJoin == kLineRound ? uint64_t(ncap) + 2 : 5;
    // Both caps of an open path: a round cap writes 2*ncap + 2 vertices, a flat one 4.
    uint64_t capVertices = lineCap == kLineRound ? uint64_t(ncap) * 4 + 4 : 12;
    uint64_t needed = 0;
    for (size_t j = 0; j < cache.paths.size(); ++j) {
        const VectorPath& path = cache.paths[j];
        needed += (uint64_t(path.count) + uint64_t(path.bevelCount) * joinVertices) * 2 + 2;
        if (!path.closed)
            needed += capVertices;
    }
    VectorVertex* verts = cache.reserveVertices(needed);
    if (!verts)
        return false;

    for (size_t j = 0; j < cache.paths.size(); ++j) {
        VectorPath& path = cache.paths[j];
        const VectorPoint* pts = cache.pathPoints(path);
        clearGeometry(path);
        // A single point has no direction to stroke along.
        if (path.count < 2)
            continue;

        VertexWriter out{verts};
        bool loop = path.closed;
        int first, last;
        const VectorPoint* p0;
        // A loop starts with the last point as p0 and joins at every point; an open path joins
        // only at interior points and caps both ends.
        if (loop) {
            p0 = &pts[path.count - 1];
            first = 0;
            last = path.count;
        } else {
            p0 = &pts[0];
            first = 1;
            last = path.count - 1;
            // The caps use the end segments' directions normalised here, not the points' stored
            // dx/dy.
            float dx = pts[1].x - pts[0].x, dy = pts[1].y - pts[0].y;
            normalize(dx, dy);
            startCap(out, lineCap, pts[0], dx, dy, w, aa, ncap);
        }
        for (int i = first; i < last; ++i) {
            const VectorPoint& p1 = pts[i];
            if (p1.flags & (kPointBevel | kPointInnerBevel)) {
                if (lineJoin == kLineRound)
                    roundJoin(out, *p0, p1, w, ncap);
                else
                    bevelJoin(out, *p0, p1, w, w, 0, 1);
            } else {
                out.put(p1.x + p1.dmx * w, p1.y + p1.dmy * w, 0, 1);
                out.put(p1.x - p1.dmx * w, p1.y - p1.dmy * w, 1, 1);
            }
            // p0 trails one point behind, so for an open path it ends as pts[count - 2], the start
            // of the end segment.
            p0 = &p1;
        }
        if (loop) {
            closeStrip(out, verts, 0);
        } else {
            const VectorPoint& end = pts[path.count - 1];
            float dx = end.x - p0->x, dy = end.y - p0->y;
            normalize(dx, dy);
            endCap(out, lineCap, end, dx, dy, w, aa, ncap);
        }
        path.stroke = verts;
        path.strokeCount = int(out.at - verts);
        verts = out.at;
    }
    return true;
}

bool expandClip(PathCache& cache) {
    // Joins at width 0 serve only bevelCount, which sizes the budget, and the flags; the clip
    // polygon takes the points as they are.
    calculateJoins(cache, 0.0f, kLineMiter, kFillMiterLimit);
    uint64_t needed = 0;
    for (size_t j = 0; j < cache.paths.size(); ++j)
        needed += uint64_t(cache.paths[j].count) + uint64_t(cache.paths[j].bevelCount) + 1;
    VectorVertex* verts = cache.reserveVertices(needed);
    if (!verts)
        return false;
    // Unlike the fill, no path is skipped for having fewer than three points.
    for (size_t j = 0; j < cache.paths.size(); ++j) {
        VectorPath& path = cache.paths[j];
        const VectorPoint* pts = cache.pathPoints(path);
        clearGeometry(path);
        VertexWriter out{verts};
        for (int i = 0; i < path.count; ++i)
            out.put(pts[i].x, pts[i].y, 0.5f, 1);
        path.clip = verts;
        path.clipCount = int(out.at - verts);
        verts = out.at;
    }
    return true;
}

}  // namespace velmo
