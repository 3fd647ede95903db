// Geometry the views rely on for hit tests and conversions: the order transforms compose in,
// inversion (including one that cannot be inverted), boxes around turned rectangles, and the
// rectangle helpers at their edges.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/uikit/CGGeometry.h"

using namespace velmo::platform;

namespace {

// Quarter turns in float leave residues of about 1e-8 where exact zeros would be, so each
// coordinate is compared within 1e-4.
void expectNear(CGPoint actual, CGPoint expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

// The origin and the size are compared field by field with the same tolerance.
void expectNear(CGRect actual, CGRect expected) {
    expectNear(actual.origin, expected.origin);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-4f);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-4f);
}

// Traced cases. Concat of translate then scale takes (1,1) to (11,1), then to (22,2); in the other
// order, to (2,2), then (12,2). Scale(translate, 3, 1) takes (1,1) to (3,1), then (13,1).
// Rotate(translate(5,0)) takes (1,0) to (0,1), then (5,1).
TEST(CGAffineTransform, ComposesInTheOrderCoreGraphicsNamesIt) {
    const float quarter = std::numbers::pi_v<float> / 2;
    struct Case {
        const char* what;
        CGAffineTransform transform;
        CGPoint in, out;
    } cases[] = {
        {"concat: first moved, then scaled", CGAffineTransformConcat(CGAffineTransformMakeTranslation(10, 0),
                                                                      CGAffineTransformMakeScale(2, 2)),
         {1, 1}, {22, 2}},
        {"concat: first scaled, then moved", CGAffineTransformConcat(CGAffineTransformMakeScale(2, 2),
                                                                      CGAffineTransformMakeTranslation(10, 0)),
         {1, 1}, {12, 2}},
        {"translate applies its move before the transform", CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 2), 10, 0),
         {1, 1}, {22, 2}},
        {"scale applies before the transform", CGAffineTransformScale(CGAffineTransformMakeTranslation(10, 0), 3, 1),
         {1, 1}, {13, 1}},
        {"a quarter turn takes x towards y", CGAffineTransformMakeRotation(quarter), {1, 0}, {0, 1}},
        {"rotate applies before the transform", CGAffineTransformRotate(CGAffineTransformMakeTranslation(5, 0), quarter),
         {1, 0}, {5, 1}},
    };
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the case's description.
        SCOPED_TRACE(c.what);
        expectNear(CGPointApplyAffineTransform(c.in, c.transform), c.out);
    }
}

TEST(CGAffineTransform, InverseUndoesTheTransformAndASingularOneComesBackUnchanged) {
    CGAffineTransform transforms[] = {
        CGAffineTransformMakeTranslation(-7, 3),
        CGAffineTransformMakeScale(0.5f, 4),
        CGAffineTransformTranslate(CGAffineTransformRotate(CGAffineTransformMakeScale(2, 3), 0.6f), 11, -2),
    };
    for (const CGAffineTransform& t : transforms) {
        CGPoint p{13, -5};
        // Each transform followed by its inverse must return (13, -5) to itself.
        expectNear(CGPointApplyAffineTransform(CGPointApplyAffineTransform(p, t), CGAffineTransformInvert(t)), p);
        // The composition must come out as the identity: a and d near 1, the other four parts near
        // 0.
        CGAffineTransform both = CGAffineTransformConcat(t, CGAffineTransformInvert(t));
        const float parts[] = {both.a - 1, both.b, both.c, both.d - 1, both.tx, both.ty};
        for (float part : parts)
            EXPECT_NEAR(part, 0, 1e-4f);
    }
    // A zero x scale makes the determinant 0. The test expects the very same transform back, not a
    // transform built from a division by zero.
    CGAffineTransform flat = CGAffineTransformMakeScale(0, 1);
    EXPECT_EQ(CGAffineTransformInvert(flat), flat);
    // A transform holding a value that is not a number cannot be inverted either.
    EXPECT_TRUE(std::isnan(CGAffineTransformInvert(CGAffineTransform{NAN, 0, 0, 1, 0, 0}).a));
}

// The quarter turn takes (10,0) to (0,10) and (0,20) to (-20,0), so the box runs from x -20 to 0
// and y 0 to 10.
TEST(CGRect, BoxesTurnedRectanglesAndKeepsEmptyEdgesApart) {
    // A quarter turn about the origin: the 10 x 20 rectangle lies to the left of the y axis.
    expectNear(CGRectApplyAffineTransform(CGRectMake(0, 0, 10, 20), CGAffineTransformMakeRotation(std::numbers::pi_v<float> / 2)),
               CGRectMake(-20, 0, 20, 10));
    // Negative sizes count from their far edge.
    CGRect flipped = CGRectMake(10, 10, -10, -10);
    // With width -10 and origin x 10, the smaller x is 0. With height -10, the larger y is the
    // origin's 10.
    EXPECT_EQ(flipped.minX(), 0);
    EXPECT_EQ(flipped.maxY(), 10);

    struct Case {
        const char* what;
        CGRect a, b, intersection, unionRect;
    } cases[] = {
        {"overlapping", CGRectMake(0, 0, 10, 10), CGRectMake(5, 5, 10, 10), CGRectMake(5, 5, 5, 5),
         CGRectMake(0, 0, 15, 15)},
        {"touching edges only", CGRectMake(0, 0, 10, 10), CGRectMake(10, 0, 5, 5), CGRectMake(0, 0, 0, 0),
         CGRectMake(0, 0, 15, 10)},
        {"apart", CGRectMake(3, 4, 1, 1), CGRectMake(50, 50, 1, 1), CGRectMake(3, 4, 0, 0), CGRectMake(3, 4, 48, 47)},
        {"an empty one adds nothing to a union", CGRectMake(0, 0, 0, 0), CGRectMake(50, 50, 2, 2),
         CGRectMake(0, 0, 0, 0), CGRectMake(50, 50, 2, 2)},
    };
    // Touching and apart rectangles give zero-size intersections, and intersectsRect is expected
    // false exactly then. The apart union spans (3,4) to (51,51), so 48 × 47. An empty rectangle
    // leaves the union at the other one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CGRectIntersection(c.a, c.b), c.intersection);
        EXPECT_EQ(CGRectIntersectsRect(c.a, c.b), !c.intersection.isEmpty());
        EXPECT_EQ(CGRectUnion(c.a, c.b), c.unionRect);
    }

    // The right and bottom edges are outside, the left and top ones inside.
    CGRect r = CGRectMake(0, 0, 10, 10);
    // contains is half-open: a point on the left or top edge is inside, one on the right or bottom
    // edge is outside.
    EXPECT_TRUE(r.contains({0, 0}));
    EXPECT_FALSE(r.contains({10, 5}));
    EXPECT_FALSE(r.contains({5, 10}));

    // Insets of 44 at the top and 34 at the bottom leave 812 − 44 − 34 = 734 of height, starting
    // at y 44.
    EXPECT_EQ(UIEdgeInsetsInsetRect(CGRectMake(0, 0, 375, 812), UIEdgeInsetsMake(44, 0, 34, 0)),
              CGRectMake(0, 44, 375, 734));
    // Negative insets grow the rectangle: 10 + 2 + 2 = 14 on each side, starting at -2.
    EXPECT_EQ(UIEdgeInsetsInsetRect(r, UIEdgeInsetsMake(-2, -2, -2, -2)), CGRectMake(-2, -2, 14, 14));
}

}  // namespace
