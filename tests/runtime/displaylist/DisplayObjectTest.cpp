// [DisplayList] The node model: matrices from properties, dirty propagation, child lists and
// their sorts, bounds.

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "DisplayListTestSupport.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/ContainerNode.h"

namespace velmo::test {
namespace {

// One degree in radians as a float, used to build the expected skews and matrix terms.
constexpr float kDegree = 0.017453292f;

// Checks all six matrix terms within the tolerance, and each mismatch is reported on its own.
void expectMatrix(const Matrix2D& m, const Matrix2D& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(m.a, expected.a, tolerance);
    EXPECT_NEAR(m.b, expected.b, tolerance);
    EXPECT_NEAR(m.c, expected.c, tolerance);
    EXPECT_NEAR(m.d, expected.d, tolerance);
    EXPECT_NEAR(m.tx, expected.tx, tolerance);
    EXPECT_NEAR(m.ty, expected.ty, tolerance);
}


using DisplayObjectTest = DisplayListTest;

TEST_F(DisplayObjectTest, SetMatrixDerivesPositionScalesSkewsAndRotation) {
    struct Case {
        Matrix2D m;
        float scaleX, scaleY, skewX, skewY, rotation;
        bool transformed;
    } cases[] = {
        {{1, 0, 0, 1, 5, 6}, 1, 1, 0, 0, 0, false},
        // A mirror: b is 0, so scaleX is a itself, not negated again for the negative determinant.
        {{-1, 0, 0, 1, 0, 0}, -1, 1, 0, 0, 0, true},
        // A quarter turn.
        {{0, 1, -1, 0, 0, 0}, 1, 1, 1.5707964f, 1.5707964f, 90, true},
        {{2, 0, 0, 3, 0, 0}, 2, 3, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "matrix " << c.m.a << " " << c.m.b << " " << c.m.c << " " << c.m.d);
        DisplayObject* node = make(ScriptTypeContainer);
        // setMatrix stores tx and ty as x and y, and splits a to d into scales, skews and
        // rotation. transformed stays false only for the identity linear part, as in the first
        // case.
        node->setMatrix(c.m.a, c.m.b, c.m.c, c.m.d, c.m.tx, c.m.ty);
        EXPECT_FLOAT_EQ(node->x, c.m.tx);
        EXPECT_FLOAT_EQ(node->y, c.m.ty);
        EXPECT_NEAR(node->scaleX, c.scaleX, 1e-6);
        EXPECT_NEAR(node->scaleY, c.scaleY, 1e-6);
        EXPECT_NEAR(node->skewX, c.skewX, 1e-6);
        EXPECT_NEAR(node->skewY, c.skewY, 1e-6);
        EXPECT_NEAR(node->rotation, c.rotation, 1e-4);
        EXPECT_EQ(node->transformed, c.transformed);
        expectMatrix(node->getMatrix(), c.m);
        // Scale and skew rebuild the same matrix.
        node->matrixDirty = 1;
        expectMatrix(node->getMatrix(), c.m);
    }
}

TEST_F(DisplayObjectTest, RotationAddsToBothSkewsAndSkewSettersWrapDegrees) {
    DisplayObject* rotated = make(ScriptTypeContainer);
    // Rotation is kept at 370 degrees, and both skews take 370 degrees in radians. The matrix
    // equals the one for 10 degrees because sine and cosine repeat every 360 degrees.
    rotated->setRotation(370);
    EXPECT_FLOAT_EQ(rotated->rotation, 370);
    EXPECT_FLOAT_EQ(rotated->skewX, 370 * kDegree);
    EXPECT_FLOAT_EQ(rotated->skewY, 370 * kDegree);
    EXPECT_FLOAT_EQ(rotated->skewXDegrees, 0);
    EXPECT_TRUE(rotated->transformed);
    expectMatrix(rotated->getMatrix(), {std::cos(10 * kDegree), std::sin(10 * kDegree), -std::sin(10 * kDegree),
                                        std::cos(10 * kDegree), 0, 0});
    // Rotating again adds only the difference.
    rotated->setRotation(380);
    // The skews rise only by the 10-degree difference between the old rotation and the new one.
    EXPECT_FLOAT_EQ(rotated->skewX, 370 * kDegree + 10 * kDegree);

    DisplayObject* skewed = make(ScriptTypeContainer);
    // setSkewX keeps the raw degrees but wraps the radians: 370 becomes 10 degrees. For skewY,
    // -190 wraps to 170 degrees.
    skewed->setSkewX(370);
    EXPECT_FLOAT_EQ(skewed->skewXDegrees, 370);
    EXPECT_FLOAT_EQ(skewed->skewX, 10 * kDegree);
    EXPECT_FLOAT_EQ(skewed->skewY, 0);
    EXPECT_FLOAT_EQ(skewed->rotation, 0);
    skewed->setSkewY(-190);
    EXPECT_FLOAT_EQ(skewed->skewY, 170 * kDegree);
}

TEST_F(DisplayObjectTest, ConcatenatedMatrixAppliesAnchorAndScrollInTheNodesOwnSpace) {
    DisplayObject* node = make(ScriptTypeContainer);
    node->setX(3);
    node->setY(4);
    node->setScaleX(2);
    node->setScaleY(2);
    node->setAnchorOffsetX(10);
    node->setAnchorOffsetY(20);
    // The node's matrix translated by (-10, -20) in local space.
    expectMatrix(node->getConcatenatedMatrix(), {2, 0, 0, 2, 3 - 20, 4 - 40});
    expectMatrix(node->getMatrix(), {2, 0, 0, 2, 3, 4});

    auto* parent = make<ContainerNode>(ScriptTypeContainer);
    parent->addChildAt(node, 0);
    parent->setX(100);
    parent->setScrollRect({5, 6, 50, 50});
    // The parent's scroll shifts its content; the anchor joins it when a scroll is active.
    expectMatrix(node->getConcatenatedMatrix(), {2, 0, 0, 2, 100 - 5 + 3 - 20, -6 + 4 - 40});
    Point2D global = node->localToGlobal(1, 2);
    // Mapping a point to global and back must return the original point, so globalToLocal inverts
    // the same concatenated matrix.
    Point2D back = node->globalToLocal(global.x, global.y);
    EXPECT_NEAR(back.x, 1, 1e-5);
    EXPECT_NEAR(back.y, 2, 1e-5);
}

TEST_F(DisplayObjectTest, MatrixInvertDegenerateForms) {
    struct Case {
        Matrix2D m, expected;
    } cases[] = {
        {{2, 0, 0, 4, 6, 8}, {0.5f, 0, 0, 0.25f, -3, -2}},
        {{0, 0, 0, 4, 6, 8}, {0, 0, 0, 0, 0, 0}},
        {{2, 0, 0, 0, 6, 8}, {0, 0, 0, 0, 0, 0}},
        {{1, 2, 2, 4, 5, 5}, {1, 0, 0, 1, 0, 0}},
        {{0, 1, -1, 0, 3, 0}, {0, -1, 1, 0, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "matrix " << c.m.a << " " << c.m.b << " " << c.m.c << " " << c.m.d);
        expectMatrix(matrixInvert(c.m), c.expected);
    }
}

TEST_F(DisplayObjectTest, MarkDirtyStopsAtTheFirstMarkedAncestorAndReachesTheMaskOwner) {
    auto* top = make<ContainerNode>(ScriptTypeContainer);
    auto* middle = make<ContainerNode>(ScriptTypeContainer);
    auto* low = make<ContainerNode>(ScriptTypeContainer);
    DisplayObject* leaf = make(ScriptTypeContainer);
    top->addChildAt(middle, 0);
    middle->addChildAt(low, 0);
    low->addChildAt(leaf, 0);
    for (DisplayObject* n : {static_cast<DisplayObject*>(top), static_cast<DisplayObject*>(middle),
                             static_cast<DisplayObject*>(low), leaf})
        n->cacheDirty = 0;
    middle->cacheDirty = 1;
    // A move, flagged false, marks ancestors but not the node itself. low gets marked, middle was
    // already marked so the walk stops there, and top stays clean.
    markDirty(leaf, false);
    EXPECT_FALSE(leaf->cacheDirty) << "a move leaves the node's own cached picture valid";
    EXPECT_TRUE(low->cacheDirty);
    EXPECT_FALSE(top->cacheDirty) << "the walk stops at the first ancestor already marked";
    markDirty(leaf, true);
    EXPECT_TRUE(leaf->cacheDirty);

    auto* owner = make<ContainerNode>(ScriptTypeContainer);
    auto* ownerParent = make<ContainerNode>(ScriptTypeContainer);
    ownerParent->addChildAt(owner, 0);
    DisplayObject* maskNode = make(ScriptTypeContainer);
    owner->setMask(maskNode);
    owner->cacheDirty = 0;
    ownerParent->cacheDirty = 0;
    // maskNode has no parent. Its owner is still reached through maskOwner, and the walk goes on
    // from the owner to ownerParent.
    maskNode->setX(4);
    EXPECT_TRUE(owner->cacheDirty) << "moving a mask changes the masked node's picture";
    EXPECT_TRUE(ownerParent->cacheDirty);
}

TEST_F(DisplayObjectTest, AddChildAtInsertsAtTheFrontBelowZeroAndAppendsPastTheEnd) {
    auto* container = make<ContainerNode>(ScriptTypeContainer);
    DisplayObject* a = make(ScriptTypeContainer);
    DisplayObject* b = make(ScriptTypeContainer);
    DisplayObject* c = make(ScriptTypeContainer);
    DisplayObject* d = make(ScriptTypeContainer);
    DisplayObject* e = make(ScriptTypeContainer);
    // a at 0 gives {a}, and b at 1 gives {a,b}. c at -1 goes to the front, giving {c,a,b}. d at 10
    // is appended, giving {c,a,b,d}, and e at 1 gives {c,e,a,b,d}.
    container->addChildAt(a, 0);
    container->addChildAt(b, 1);
    container->addChildAt(c, -1);
    container->addChildAt(d, 10);
    container->addChildAt(e, 1);
    EXPECT_EQ(container->children, (std::vector<DisplayObject*>{c, e, a, b, d}));
    EXPECT_EQ(e->parent, container);
    EXPECT_EQ(e->depth, container->depth + 1);
    container->removeChild(a);
    EXPECT_EQ(container->children, (std::vector<DisplayObject*>{c, e, b, d}));
    // Removal clears the parent and resets depth to 0, the depth of a node with no parent.
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(a->depth, 0);
}

// A y-sorted list with `count` children at y = 10, 20, 30 ... (so that both the stepping and the
// binary search are exercised).
std::vector<DisplayObject*> ySortedChildren(ContainerNode* container, int count,
                                            const std::function<DisplayObject*()>& make) {
    std::vector<DisplayObject*> children;
    for (int i = 0; i < count; ++i) {
        DisplayObject* child = make();
        child->setY(float(10 * (i + 1)));
        // Each child is inserted at its own index with a rising y, so the list starts sorted for
        // increasing y.
        container->addChildAt(child, i);
        children.push_back(child);
    }
    return children;
}

TEST_F(DisplayObjectTest, IncreasingYNeverPassesASiblingWithAnEqualY) {
    for (int count : {3, 8}) {
        SCOPED_TRACE(testing::Message() << count << " children");
        auto* container = make<ContainerNode>(ScriptTypeContainer);
        auto children = ySortedChildren(container, count, [&] { return make(ScriptTypeContainer); });
        container->setChildrenSortMode(SortIncreasingY);
        DisplayObject* last = children.back();
        // In increasing-y order, last moves from the end to y 20 and lands after the child that
        // already held 20 and before the one with 30.
        last->setY(20);
        // After the child that already had 20, before the one with 30.
        EXPECT_EQ(container->children[1], children[1]);
        EXPECT_EQ(container->children[2], last);
        DisplayObject* first = container->children[0];
        first->setY(20);
        EXPECT_EQ(container->children[0], first) << "equal y: the child stays in front of its equals";
    }
}

TEST_F(DisplayObjectTest, SortModesKeepTheOrderWhileYChanges) {
    // A fixed seed keeps the random sequence the same on every run.
    std::mt19937 random(7);
    for (uint32_t mode : {SortIncreasingY, SortDecreasingY}) {
        for (int count : {4, 12}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << count << " children");
            auto* container = make<ContainerNode>(ScriptTypeContainer);
            for (int i = 0; i < count; ++i) {
                DisplayObject* child = make(ScriptTypeContainer);
                // y values fall in 0 to 49, so ties are common and equal keys are exercised.
                child->setY(float(random() % 50));
                container->addChildAt(child, i);
            }
            container->setChildrenSortMode(mode);
            auto sorted = [&] {
                return std::is_sorted(container->children.begin(), container->children.end(),
                                      [&](DisplayObject* a, DisplayObject* b) {
                                          return mode == SortIncreasingY ? a->y < b->y : a->y > b->y;
                                      });
            };
            ASSERT_TRUE(sorted()) << "setting the mode sorts at once";
            // After each of 200 random setY calls the list must already be sorted, so re-sorting
            // happens inside setY itself.
            for (int step = 0; step < 200; ++step) {
                container->children[random() % count]->setY(float(random() % 50));
                ASSERT_TRUE(sorted()) << "after step " << step;
            }
            // A new child takes its place at once.
            DisplayObject* late = make(ScriptTypeContainer);
            late->setY(25);
            // late is inserted at index 0 with y 25, yet the list must stay sorted, so addChildAt
            // places children by the sort mode.
            container->addChildAt(late, 0);
            EXPECT_TRUE(sorted());
        }
    }
}

TEST_F(DisplayObjectTest, ZIndexSortsOnlyUnderSortableParents) {
    auto* container = make<ContainerNode>(ScriptTypeContainer);
    DisplayObject* a = make(ScriptTypeContainer);
    DisplayObject* b = make(ScriptTypeContainer);
    DisplayObject* c = make(ScriptTypeContainer);
    container->addChildAt(a, 0);
    container->addChildAt(b, 1);
    container->addChildAt(c, 2);
    a->setZIndex(5);
    // a's zIndex is ignored while sortableChildren is off.
    EXPECT_EQ(container->children, (std::vector<DisplayObject*>{a, b, c})) << "not sortable: the order stays";
    container->cacheDirty = 0;
    container->setSortableChildren(true);
    // The sort keeps the equal zIndex values of b and c (both 0) in their order, ahead of a at 5.
    EXPECT_EQ(container->children, (std::vector<DisplayObject*>{b, c, a}));
    EXPECT_TRUE(container->cacheDirty) << "a new order is a new picture";
    // A zIndex change under a sortable parent re-sorts at once, and -1 puts c in front.
    c->setZIndex(-1);
    EXPECT_EQ(container->children.front(), c);
    // Adding a child does not sort by zIndex.
    DisplayObject* d = make(ScriptTypeContainer);
    d->setZIndex(-10);
    container->addChildAt(d, 3);
    EXPECT_EQ(container->children.back(), d);
}

TEST_F(DisplayObjectTest, BoundsOfEmptyPaddedAndNestedNodes) {
    auto* container = make<ContainerNode>(ScriptTypeContainer);
    // A container with no children has bounds of all zeros.
    EXPECT_TRUE(sameRect(container->getBounds(true), {0, 0, 0, 0}));

    auto* bitmap = make<BitmapNode>(ScriptTypeBitmap);
    bitmap->setWidth(50);
    bitmap->setHeight(40);
    EXPECT_TRUE(sameRect(bitmap->getBounds(true), {0, 0, 50, 40}));

    FilterRecord* glow = makeFilter();
    glow->setPadding(4, 4, 2, 2);
    FilterRecord* inward = makeFilter();
    inward->setPadding(-3, -3, -3, -3);
    // A padding below zero is treated as no padding, so the bitmap's 50 by 40 bounds stay the
    // same.
    bitmap->setFilters({inward});
    EXPECT_TRUE(sameRect(bitmap->getBounds(true), {0, 0, 50, 40})) << "negative paddings never shrink the bounds";
    bitmap->setFilters({glow, nullptr});
    // The null entry in the list is skipped. glow's arguments 4, 4 add 8 to the height and shift y
    // by -4, and 2, 2 add 4 to the width and shift x by -2.
    EXPECT_TRUE(sameRect(bitmap->getBounds(true), {-2, -4, 54, 48}));

    bitmap->setAnchorOffsetX(10);
    // Only getBounds(true) applies the anchor, moving x from -2 to -12.
    EXPECT_TRUE(sameRect(bitmap->getBounds(false), {-2, -4, 54, 48}));
    EXPECT_TRUE(sameRect(bitmap->getBounds(true), {-12, -4, 54, 48}));

    container->addChildAt(bitmap, 0);
    bitmap->setX(100);
    bitmap->setScaleY(0.5f);
    // The child's bounds with its anchor, under its matrix: floor and ceil to whole units.
    EXPECT_TRUE(sameRect(container->getBounds(true), {88, -2, 54, 24}));
}

// The fallback for a degenerate ancestor follows the parent chain: depth goes stale below a
// subtree that moved.
TEST_F(DisplayObjectTest, RelativeMatrixFallbackWalksParentsUpToTheAncestor) {
    std::vector<ContainerNode*> chain;
    // The five containers are nested in a chain, so deep is the fifth and sits four levels below
    // the top.
    for (int i = 0; i < 5; ++i) {
        chain.push_back(make<ContainerNode>(ScriptTypeContainer));
        if (i)
            chain[i - 1]->addChildAt(chain[i], 0);
    }
    ContainerNode* deep = chain.back();
    // With scaleX 0, deep's concatenated matrix has no inverse, which forces the fallback path.
    deep->setScaleX(0);  // its concatenated matrix has no inverse

    auto* holder = make<ContainerNode>(ScriptTypeContainer);
    auto* moving = make<ContainerNode>(ScriptTypeContainer);
    DisplayObject* leaf = make(ScriptTypeContainer);
    holder->addChildAt(moving, 0);
    moving->addChildAt(leaf, 0);
    moving->setX(7);
    moving->setScrollRect({1, 2, 10, 10});
    leaf->setY(3);
    // moving and leaf got their depths under holder. Once moving is placed under deep, leaf's
    // depth is smaller than deep's, so a walk by depth would stop too early.
    deep->addChildAt(moving, 0);
    ASSERT_LT(leaf->depth, deep->depth) << "the leaf's depth is stale after the move";

    Matrix2D m;
    DisplayObject::getRelativeMatrix(leaf, deep, m);
    // leaf, then moving's scroll, then moving's matrix.
    expectMatrix(m, {1, 0, 0, 1, 7 - 1, 3 - 2});
}

// Scripts send any float: bounds, sorts and arcs stay defined for NaN, infinities and huge values
// (the sanitizer build checks the integer conversions and the sort's range).
TEST_F(DisplayObjectTest, OutlandishValuesStayDefined) {
    auto* container = make<ContainerNode>(ScriptTypeContainer);
    // The values include two NaNs, two equal 3s, huge finite values and infinities, so sorts meet
    // both ties and unordered keys.
    const float values[] = {std::nanf(""), 1e30f, -1e30f, INFINITY, -INFINITY, 3, 3, std::nanf(""), 0, -7};
    for (float value : values) {
        auto* bitmap = make<BitmapNode>(ScriptTypeBitmap);
        bitmap->setWidth(10);
        bitmap->setHeight(10);
        bitmap->setX(value);
        bitmap->setY(value);
        bitmap->setZIndex(value);
        bitmap->setRotation(value);
        container->addChildAt(bitmap, 0);
    }
    for (uint32_t mode : {SortIncreasingY, SortDecreasingY, SortByZIndex}) {
        container->setChildrenSortMode(mode);
        EXPECT_EQ(container->children.size(), std::size(values));
        // Under each sort mode, setting one child's y to NaN and another's to 2 triggers a re-sort
        // that must keep every child.
        container->children[3]->setY(std::nanf(""));
        container->children[5]->setY(2);
    }
    container->getBounds(true);
    for (DisplayObject* child : container->children) {
        child->getConcatenatedMatrix();
        child->globalToLocal(1, 1);
    }
    // With the identity matrix, only the conversion of the rect to whole units acts on these
    // inputs.
    EXPECT_EQ(transformBounds({1, 0, 0, 1, 0, 0}, {std::nanf(""), 0, 1, 1}).x, 0) << "NaN truncates to 0";
    Rect huge = transformBounds({1, 0, 0, 1, 0, 0}, {-1e30f, 1e30f, 1, 1});
    EXPECT_EQ(huge.x, float(INT32_MIN)) << "huge values saturate";
    EXPECT_EQ(huge.y, float(INT32_MAX));
}

}  // namespace
}  // namespace velmo::test
