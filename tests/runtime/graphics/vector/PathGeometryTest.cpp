// Flattening, preparation, joins and expansion, without GL.

#include "runtime/graphics/vector/PathGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace velmo;

namespace {

constexpr float M = float(kCommandMoveTo), L = float(kCommandLineTo), B = float(kCommandBezierTo),
                C = float(kCommandClose);

// A command buffer flattened in steps, as a context does between fills.
struct Flattener {
    PathCache cache;
    PathTolerances tol;
    std::vector<float> commands;
    size_t index = 0;

    Flattener& add(std::initializer_list<float> values) {
        for (float v : values)
            commands.push_back(v);
        return *this;
    }
    Flattener& flatten() {
        flattenCommands(cache, tol, commands.data(), index, commands.size());
        return *this;
    }
    const VectorPath& path(size_t i) { return cache.paths[i]; }
    const VectorPoint& point(size_t pathIndex, int i) {
        return cache.pathPoints(cache.paths[pathIndex])[i];
    }
    std::vector<std::pair<float, float>> points(size_t pathIndex) {
        std::vector<std::pair<float, float>> out;
        for (int i = 0; i < path(pathIndex).count; ++i)
            out.push_back({point(pathIndex, i).x, point(pathIndex, i).y});
        return out;
    }
};

using Points = std::vector<std::pair<float, float>>;

// Growth is computed in 64 bits and refused beyond the limit, leaving the array as it was.
TEST(PathGeometry, GrowthBeyondTheLimitIsRefused) {
    PodArray<VectorVertex> array;
    ASSERT_TRUE(array.push({1, 2, 3, 4}));
    EXPECT_FALSE(array.ensure(uint64_t(1) << 40));
    EXPECT_FALSE(array.ensure(PodArray<VectorVertex>::kMaxItems + 1));
    EXPECT_EQ(array.size(), 1u);
    EXPECT_EQ(array[0].y, 2.0f);
    PathCache cache;
    EXPECT_EQ(cache.reserveVertices(uint64_t(1) << 40), nullptr);
    EXPECT_NE(cache.reserveVertices(1000), nullptr);
    EXPECT_EQ(cache.vertices.capacity(), 1024u) << "a multiple of 256";
}

TEST(PathGeometry, RoundCapSegmentsFollowTheTolerance) {
    const struct {
        float halfWidth;
        int segments;
    } cases[] = {{0.5f, 2}, {1, 3}, {2, 4}, {10, 8}, {50, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(roundCapSegments(c.halfWidth, 0.25f), c.segments) << "half width " << c.halfWidth;
}

TEST(PathGeometry, CommandsWithoutAPathOrAPoint) {
    // A LineTo with no path starts one at its own point.
    Flattener lines;
    lines.add({L, 5, 5, L, 10, 10}).flatten();
    ASSERT_EQ(lines.cache.paths.size(), 1u);
    EXPECT_EQ(lines.points(0), (Points{{5, 5}, {10, 10}}));

    // A BezierTo with no point at all is skipped; after a MoveTo it adds its end.
    Flattener curves;
    curves.add({B, 1, 1, 2, 2, 3, 3}).flatten();
    EXPECT_EQ(curves.cache.paths.size(), 0u);
    EXPECT_EQ(curves.cache.points.size(), 0u);
    curves.add({M, 0, 0, B, 0, 0, 10, 0, 10, 0}).flatten();
    ASSERT_EQ(curves.cache.paths.size(), 1u);
    EXPECT_EQ(curves.points(0).back(), std::make_pair(10.0f, 0.0f));
    EXPECT_EQ(curves.point(0, curves.path(0).count - 1).flags & kPointCorner, kPointCorner)
        << "only the curve's end is a corner";
}

TEST(PathGeometry, PointsWithinTheDistanceToleranceMergeTheirFlags) {
    PathCache cache;
    cache.addPath();
    cache.addPoint(0, 0, 0, 0.01f);
    cache.addPoint(0.005f, 0.005f, kPointCorner, 0.01f);
    ASSERT_EQ(cache.paths[0].count, 1);
    EXPECT_EQ(cache.points[0].x, 0.0f) << "the first point stays where it was";
    EXPECT_EQ(cache.points[0].flags, kPointCorner);
    cache.addPoint(0.02f, 0, 0, 0.01f);
    EXPECT_EQ(cache.paths[0].count, 2);

    PathCache empty;
    empty.addPoint(1, 1, 0, 0.01f);
    EXPECT_EQ(empty.points.size(), 0u) << "no point without a path";
}

TEST(PathGeometry, ClosingDropsTheDuplicateEndPoint) {
    Flattener f;
    f.add({M, 0, 0, L, 0, 10, L, 10, 10, L, 0.005f, 0}).flatten();
    EXPECT_EQ(f.path(0).count, 3);
    EXPECT_TRUE(f.path(0).closed);
    EXPECT_FALSE(f.path(0).closedByCommand);
}

TEST(PathGeometry, OutlinesAreMadeCounterClockwise) {
    // With y down: (0,0) -> (0,10) -> (10,10) -> (10,0) turns counter-clockwise on screen.
    Flattener kept;
    kept.add({M, 0, 0, L, 0, 10, L, 10, 10, L, 10, 0, C}).flatten();
    EXPECT_EQ(kept.points(0), (Points{{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
    EXPECT_GT(pathArea(kept.cache.pathPoints(kept.path(0)), 4), 0.0f);

    Flattener reversed;
    reversed.add({M, 0, 0, L, 10, 0, L, 10, 10, L, 0, 10, C}).flatten();
    EXPECT_EQ(reversed.points(0), (Points{{0, 10}, {10, 10}, {10, 0}, {0, 0}}));
    EXPECT_TRUE(reversed.path(0).reversed);
    EXPECT_EQ(reversed.path(0).winding, kWindingCounterClockwise);
}

// The non-zero rule needs a sub-path wound against the first to stay that way.
TEST(PathGeometry, SubPathsWoundAgainstTheFirstKeepTheirWinding) {
    const std::vector<float> counterClockwise = {M, 0, 0, L, 0, 100, L, 100, 100, L, 100, 0, C};
    const std::vector<float> clockwise = {M, 0, 0, L, 100, 0, L, 100, 100, L, 0, 100, C};
    const std::vector<float> innerClockwise = {M, 25, 25, L, 75, 25, L, 75, 75, L, 25, 75, C};
    const std::vector<float> innerCounter = {M, 25, 25, L, 25, 75, L, 75, 75, L, 75, 25, C};
    const struct {
        const char* name;
        std::vector<float> outer, inner;
        int innerWinding;
    } cases[] = {
        {"ring, outer counter-clockwise", counterClockwise, innerClockwise, kWindingClockwise},
        {"ring, outer clockwise", clockwise, innerCounter, kWindingClockwise},
        {"same direction", counterClockwise, innerCounter, kWindingCounterClockwise},
        {"both clockwise", clockwise, innerClockwise, kWindingCounterClockwise},
    };
    for (const auto& c : cases) {
        Flattener f;
        f.commands = c.outer;
        f.commands.insert(f.commands.end(), c.inner.begin(), c.inner.end());
        f.flatten();
        ASSERT_EQ(f.cache.paths.size(), 2u) << c.name;
        EXPECT_EQ(f.path(0).winding, kWindingCounterClockwise) << c.name;
        EXPECT_EQ(f.path(1).winding, c.innerWinding) << c.name;
        float outerArea = pathArea(f.cache.pathPoints(f.path(0)), f.path(0).count);
        float innerArea = pathArea(f.cache.pathPoints(f.path(1)), f.path(1).count);
        EXPECT_GT(outerArea, 0) << c.name;
        EXPECT_EQ(innerArea > 0, c.innerWinding == kWindingCounterClockwise) << c.name;
    }

    // Alone, a clockwise path is reversed as before.
    Flattener single;
    single.commands = innerClockwise;
    single.flatten();
    EXPECT_EQ(single.path(0).winding, kWindingCounterClockwise);
}

// A path prepared for a fill, then extended and filled again, grows from the point the script
// gave last: the reversal and the dropped end are undone first.
TEST(PathGeometry, APreparedPathGrowsFromItsLastPointGiven) {
    Flattener reversed;
    reversed.add({M, 0, 0, L, 10, 0, L, 10, 10}).flatten();
    ASSERT_TRUE(reversed.path(0).reversed);
    reversed.add({L, 0, 10}).flatten();
    EXPECT_EQ(reversed.points(0), (Points{{0, 10}, {10, 10}, {10, 0}, {0, 0}}))
        << "the given order (0,0) (10,0) (10,10) (0,10), reversed as one outline";

    Flattener returning;
    returning.add({M, 0, 0, L, 0, 10, L, 10, 10, L, 0, 0}).flatten();
    ASSERT_EQ(returning.path(0).count, 3);
    ASSERT_TRUE(returning.path(0).closed);
    returning.add({L, -10, 0}).flatten();
    EXPECT_EQ(returning.points(0), (Points{{0, 0}, {0, 10}, {10, 10}, {0, 0}, {-10, 0}}));
    EXPECT_FALSE(returning.path(0).closed) << "no longer ends where it starts";

    returning.add({C, L, 5, 5}).flatten();
    EXPECT_TRUE(returning.path(0).closed) << "a Close stays";
}

TEST(PathGeometry, ACurveAddsAtMost1024Points) {
    // A quarter circle as one cubic: of radius 3e5 it is flat only at the tenth halving, 1024
    // pieces; of radius 1e8 no piece is flat by then and the curve adds nothing.
    const struct {
        float radius;
        int points;
    } cases[] = {{3e5f, 1 + 1024}, {1e8f, 1}};
    for (const auto& c : cases) {
        const float k = 0.5523f * c.radius;
        Flattener f;
        f.add({M, -1, 0, L, 0, 0, B, 0, k, c.radius - k, c.radius, c.radius, c.radius}).flatten();
        ASSERT_EQ(f.cache.paths.size(), 1u);
        EXPECT_EQ(f.path(0).count, 1 + c.points) << "radius " << c.radius;
    }

    // A small one is flat long before that.
    Flattener small;
    small.add({M, 0, 0, B, 0, 10, 10, 10, 10, 0}).flatten();
    EXPECT_LT(small.path(0).count, 40);
}

TEST(PathGeometry, SharpCornersBecomeBevelsUnderTheMiterLimit) {
    const struct {
        const char* name;
        float tipX, tipY;  // the path runs (0,0) -> (100,0) -> tip
        bool bevel;
    } cases[] = {
        {"right angle", 100, 100, false},
        {"45 degrees back", 0, 100, false},
        {"almost back on itself", 0, 5, true},  // dmr2 = sin²(1.4°) < 1/100
    };
    for (const auto& c : cases) {
        Flattener f;
        f.add({M, 0, 0, L, 100, 0, L, c.tipX, c.tipY}).flatten();
        calculateJoins(f.cache, 1.0f, kLineMiter, 10.0f);
        // The corner at (100, 0), wherever the reversal put it.
        const VectorPoint* corner = nullptr;
        for (int i = 0; i < f.path(0).count; ++i)
            if (f.point(0, i).x == 100 && f.point(0, i).y == 0)
                corner = &f.point(0, i);
        ASSERT_NE(corner, nullptr);
        EXPECT_EQ((corner->flags & kPointBevel) != 0, c.bevel) << c.name;
    }
}

TEST(PathGeometry, ConvexMeansTurningOnceOneWay) {
    const struct {
        const char* name;
        std::vector<float> commands;
        bool convex;
    } cases[] = {
        {"square", {M, 0, 0, L, 0, 10, L, 10, 10, L, 10, 0, C}, true},
        {"triangle given clockwise", {M, 0, 0, L, 10, 0, L, 5, 10, C}, true},
        {"concave arrow", {M, 0, 0, L, 0, 10, L, 10, 10, L, 5, 5, L, 10, 0, C}, false},
        // Every turn the same way, yet twice round: a star drawn in one stroke.
        {"pentagram",
         {M, 50, 0, L, 79.4f, 90.5f, L, 2.4f, 34.5f, L, 97.6f, 34.5f, L, 20.6f, 90.5f, C},
         false},
    };
    for (const auto& c : cases) {
        Flattener f;
        f.commands = c.commands;
        f.flatten();
        calculateJoins(f.cache, 1.0f, kLineMiter, 2.4f);
        EXPECT_EQ(bool(f.path(0).convex), c.convex) << c.name;
    }
}

TEST(PathGeometry, FillGeometry) {
    Flattener square;
    square.add({M, 0, 0, L, 0, 10, L, 10, 10, L, 10, 0, C}).flatten();
    ASSERT_TRUE(expandFill(square.cache, square.tol, 1.0f));
    EXPECT_TRUE(square.path(0).convex);
    EXPECT_EQ(square.path(0).fillCount, 4);
    EXPECT_EQ(square.path(0).strokeCount, 4 * 2 + 2) << "a fringe pair per point, closed";
    // The polygon is pulled in by half the fringe; the fringe reaches half a fringe out.
    EXPECT_FLOAT_EQ(square.path(0).fill[0].x, 0.5f);
    EXPECT_FLOAT_EQ(square.path(0).fill[0].y, 0.5f);
    EXPECT_FLOAT_EQ(square.path(0).stroke[1].x, -0.5f);
    EXPECT_FLOAT_EQ(square.path(0).stroke[1].u, 1.0f);

    ASSERT_TRUE(expandFill(square.cache, square.tol, 0.0f));
    EXPECT_EQ(square.path(0).fillCount, 4);
    EXPECT_EQ(square.path(0).strokeCount, 0) << "no fringe without antialiasing";
    EXPECT_FLOAT_EQ(square.path(0).fill[0].x, 0.0f);

    // Two points enclose nothing: no polygon and no fringe line.
    Flattener line;
    line.add({M, 0, 0, L, 10, 10}).flatten();
    ASSERT_TRUE(expandFill(line.cache, line.tol, 1.0f));
    EXPECT_EQ(line.path(0).fillCount, 0);
    EXPECT_EQ(line.path(0).strokeCount, 0);
}

TEST(PathGeometry, StrokeCapsAndJoins) {
    // An open path of three points: one join and two caps.
    const float halfWidth = 10;
    const int ncap = roundCapSegments(halfWidth, 0.25f);
    const struct {
        int cap;
        int vertices;
    } cases[] = {
        {kLineButt, 4 + 2 + 4},
        {kLineSquare, 4 + 2 + 4},
        {kLineRound, (ncap * 2 + 2) + 2 + (ncap * 2 + 2)},
        {7, 2},  // an unknown cap adds nothing
    };
    for (const auto& c : cases) {
        Flattener f;
        f.add({M, 0, 0, L, 100, 0, L, 200, 50}).flatten();
        ASSERT_TRUE(expandStroke(f.cache, f.tol, halfWidth, c.cap, kLineMiter, 10.0f));
        EXPECT_EQ(f.path(0).strokeCount, c.vertices) << "cap " << c.cap;
        EXPECT_EQ(f.path(0).fillCount, 0);
    }

    // Butt caps end half a fringe short of the end, square ones a half width beyond it.
    Flattener butt;
    butt.add({M, 0, 0, L, 100, 0}).flatten();
    ASSERT_TRUE(expandStroke(butt.cache, butt.tol, halfWidth, kLineButt, kLineMiter, 10.0f));
    EXPECT_FLOAT_EQ(butt.path(0).stroke[2].x, 0.5f);
    EXPECT_FLOAT_EQ(butt.path(0).stroke[0].x, -0.5f) << "the fade across the end";
    EXPECT_EQ(butt.path(0).stroke[0].v, 0.0f);
    ASSERT_TRUE(expandStroke(butt.cache, butt.tol, halfWidth, kLineSquare, kLineMiter, 10.0f));
    EXPECT_FLOAT_EQ(butt.path(0).stroke[2].x, -(halfWidth - 1.0f));

    // A closed path has joins at every point and no caps; round joins fan out.
    Flattener closed;
    closed.add({M, 0, 0, L, 0, 100, L, 100, 100, L, 100, 0, C}).flatten();
    ASSERT_TRUE(expandStroke(closed.cache, closed.tol, halfWidth, kLineButt, kLineMiter, 10.0f));
    EXPECT_EQ(closed.path(0).strokeCount, 4 * 2 + 2);
    ASSERT_TRUE(expandStroke(closed.cache, closed.tol, halfWidth, kLineButt, kLineRound, 10.0f));
    EXPECT_GT(closed.path(0).strokeCount, 4 * 2 + 2);
    EXPECT_EQ(closed.path(0).strokeCount % 2, 0) << "strips keep an even count";

    // A single point has no direction: no stroke.
    Flattener dot;
    dot.add({M, 5, 5, L, 5, 5}).flatten();
    ASSERT_TRUE(expandStroke(dot.cache, dot.tol, halfWidth, kLineRound, kLineMiter, 10.0f));
    EXPECT_EQ(dot.path(0).strokeCount, 0);
}

TEST(PathGeometry, ClipGeometryIsThePointsThemselves) {
    Flattener f;
    f.add({M, 0, 0, L, 0, 10, L, 10, 10, M, 20, 20, L, 20, 30, L, 30, 30}).flatten();
    ASSERT_TRUE(expandClip(f.cache));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(f.path(i).clipCount, 3);
        EXPECT_EQ(f.path(i).fillCount, 0);
        EXPECT_EQ(f.path(i).strokeCount, 0);
        EXPECT_EQ(f.path(i).clip[0].u, 0.5f);
    }
}

}  // namespace
