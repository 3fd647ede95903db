// The traversal and its paths, read from the commands and vertices of whole frames: inherited
// alpha and tint, fill modes, masks, filters (direct and through targets), cached bitmaps, blend
// composition, scissor and stencil clips, the draw offset, and smoothing before a texture exists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "LogCapture.h"
#include "RenderTestSupport.h"
#include "runtime/displaylist/MeshNode.h"
#include "runtime/displaylist/NodeTexture.h"

namespace velmo::test {
namespace {

using Lines = std::vector<std::string>;

// The frame's lines after its prologue ({25}, the first ranges) and its clear.
Lines body(const Lines& lines) { return Lines(lines.begin() + 4, lines.end()); }

std::string id(uint32_t value) { return std::to_string(value); }

class TraversalTest : public FrameTest {};

TEST_F(TraversalTest, AlphaMultipliesDownTheTreeAndATintReplaces) {
    ContainerNode* parent = container(stage);
    parent->setAlpha(0.5f);
    parent->setTint(0x00FF00);
    BitmapNode* child = sprite(parent, 0, 0, 10, 10);
    child->setAlpha(0.5f);
    child->setTint(0xFF0000);
    BitmapNode* untinted = sprite(parent, 0, 0, 10, 10);
    frame();
    Vertex tinted = vertexAt(builder, 0);
    EXPECT_EQ(Lines({std::to_string(tinted.rgba[0]), std::to_string(tinted.rgba[1]), std::to_string(tinted.rgba[2]),
                     std::to_string(tinted.rgba[3])}),
              Lines({"64", "0", "0", "64"}));  // 0.25 · 255 + 0.5 = 64.25; red only
    Vertex inherited = vertexAt(builder, 4);
    EXPECT_EQ(inherited.rgba[1], 128);  // the parent's green at alpha 0.5
    EXPECT_EQ(inherited.rgba[0], 0);
    (void)untinted;

    // Invisible, transparent and mask nodes are skipped with their subtrees.
    child->setVisible(false);
    untinted->setAlpha(0);
    EXPECT_EQ(quadsWritten(builder), 2);
    frame();
    EXPECT_EQ(quadsWritten(builder), 0);
}

TEST_F(TraversalTest, RepeatAndClipFillModes) {
    BitmapNode* tiles = sprite(stage, 0, 0, 30, 20);
    tiles->fillMode = FillRepeat;
    tiles->setWidth(100);
    tiles->setHeight(50);
    Lines lines = frame();
    EXPECT_EQ(quadsWritten(builder), 12);
    EXPECT_EQ(body(lines), Lines({"draw " + id(atlas->id) + " 24 0"}));
    // The last tile (column 4, row 3) is 10 × 10 at (90, 40).
    Vertex first = vertexAt(builder, 44), opposite = vertexAt(builder, 46);
    EXPECT_EQ(Lines({std::to_string(int(first.x)), std::to_string(int(first.y)), std::to_string(int(opposite.x)),
                     std::to_string(int(opposite.y))}),
              Lines({"90", "40", "100", "50"}));

    tiles->fillMode = FillClip;
    frame();
    ASSERT_EQ(quadsWritten(builder), 1);
    EXPECT_EQ(vertexAt(builder, 2).x, 30);
    EXPECT_EQ(vertexAt(builder, 2).y, 20);
}

TEST_F(TraversalTest, ARepeatFillDrawsOnlyTheTilesOverTheTargetUpToACap) {
    // The target is 200 × 200. Tiles are counted by whole index, so strips far beyond a float's
    // step (1 at 3e7, 64 at 1e9) end; those off the target are skipped.
    struct Case {
        const char* name;
        float tile, width, height, x;
        int32_t atLeast, atMost;  // quads
        bool capped;
    } cases[] = {
        {"a 1 × 1 tile 3e7 wide", 1, 3e7f, 1, 0, 200, 203, false},
        {"the same strip moved 5,000 to the left", 1, 3e7f, 1, -5000, 200, 203, false},
        {"a 16 × 16 tile over 1e9 × 1e9", 16, 1e9f, 1e9f, 0, 13 * 13, 15 * 15, false},
        {"tiles of 0.01 over 1,000 × 1,000", 0.01f, 1000, 1000, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        BitmapNode* tiles = sprite(stage, c.x, 0, c.tile, c.tile);
        tiles->fillMode = FillRepeat;
        tiles->setWidth(c.width);
        tiles->setHeight(c.height);
        frame();
        if (c.capped) {
            EXPECT_EQ(log.count("repeat fill of node"), 1u);
            frame();
            EXPECT_EQ(log.count("repeat fill of node"), 1u) << "logged once per node";
        } else {
            EXPECT_GE(quadsWritten(builder), c.atLeast);
            EXPECT_LE(quadsWritten(builder), c.atMost);
            EXPECT_LE(vertexAt(builder, 0).x, 0);
            EXPECT_GE(vertexAt(builder, 0).x, -c.tile);
            EXPECT_FALSE(log.contains("repeat fill of node"));
        }
        stage->removeChild(tiles);
    }
}

TEST_F(TraversalTest, ChainsOfAHundredThousandContainersStopAtTheDepthLimitAndDraw) {
    // 60,000 nested containers ran the drawing, bounds and stage walks off the end of the stack.
    // Chains built from the top and from the bottom: the adds past the limit are refused, every
    // tree stays within it, and the stage's tree draws and measures.
    constexpr int32_t kChain = 100000;
    const int32_t limit = ContainerNode::kMaxTreeDepth;
    for (bool fromTheTop : {true, false}) {
        SCOPED_TRACE(fromTheTop ? "built from the top" : "built from the bottom");
        LogCapture log;
        std::vector<ContainerNode*> chain;
        for (int32_t k = 0; k < kChain; ++k)
            chain.push_back(make<ContainerNode>(ScriptTypeContainer));
        if (fromTheTop) {
            stage->addChildAt(chain[0], 0);
            for (int32_t k = 0; k + 1 < kChain; ++k)
                chain[size_t(k)]->addChildAt(chain[size_t(k) + 1], 0);
        } else {
            for (int32_t k = kChain - 2; k >= 0; --k)
                chain[size_t(k)]->addChildAt(chain[size_t(k) + 1], 0);
            stage->addChildAt(chain[0], 0);
        }
        EXPECT_GE(log.count("would make the tree deeper than 1000 levels"), size_t(kChain / limit));
        int32_t deepest = 0;
        for (int32_t k = 0; k < kChain; k += 97) {
            int32_t levels = 0;
            for (DisplayObject* p = chain[size_t(k)]; p; p = p->parent)
                ++levels;
            deepest = std::max(deepest, levels);
        }
        EXPECT_LE(deepest, limit);
        EXPECT_GT(deepest, limit - 100);
        DisplayObject* bottom = stage;
        while (!static_cast<ContainerNode*>(bottom)->children.empty())
            bottom = static_cast<ContainerNode*>(bottom)->children[0];
        BitmapNode* leaf = sprite(static_cast<ContainerNode*>(bottom), 3, 4, 10, 10);
        frame();
        EXPECT_EQ(quadsWritten(builder), leaf->parent ? 1 : 0);
        stage->getBounds(true);
        stage->removeChild(chain[0]);
    }
}

TEST_F(TraversalTest, AMaskIsDrawnOnlyThroughItsOwner) {
    BitmapData* other = makeBitmapData();
    other->setSource(BitmapSourceImage, 8);
    BitmapNode* masked = sprite(stage, 0, 0, 10, 10);
    BitmapNode* shape = sprite(stage, 0, 0, 10, 10, other);
    masked->setMask(shape);
    Lines lines = frame();
    // Composed offscreen: content target, mask target, blend 3, then the content drawn once.
    EXPECT_EQ(linesStarting(lines, "draw " + id(other->id)).size(), 1u);
    EXPECT_EQ(linesStarting(lines, "blend 3").size(), 1u);
    EXPECT_EQ(linesStarting(lines, "resize").size(), 2u);

    // A mask whose scale is 0 hides the node.
    shape->setScaleX(0);
    lines = frame();
    EXPECT_EQ(quadsWritten(builder), 0);
}

TEST_F(TraversalTest, FiltersDirectOrThroughTargets) {
    BitmapNode* node = sprite(stage, 5, 6, 10, 10);
    FilterRecord* matrix = filter(FilterColorTransform);
    FilterRecord* blur = filter(FilterBlur, 2);
    FilterRecord* blur2 = filter(FilterBlur, 2);
    const std::string data = id(atlas->id);

    node->setFilters({matrix});
    EXPECT_EQ(body(frame()), Lines({"drawFiltered " + data + " 2 " + id(matrix->id) + " 0"}));

    node->setFilters({blur});
    Lines lines = body(frame());
    ASSERT_EQ(lines.size(), 10u);
    std::string t0 = lines[2].substr(7, lines[2].find(' ', 7) - 7);
    EXPECT_EQ(lines, Lines({"stencilOff", "noScissor", "resize " + t0 + " 14 14", "bind " + t0 + " 14 14", "clear 1 1",
                            "draw " + data + " 2 0", "bind 0 200 200", "stencilOff", "noScissor",
                            "drawTargetFiltered " + t0 + " 2 " + id(blur->id)}));
    // The content is drawn at the target's origin: bounds (-2, -2, 14, 14) put it at (2, 2).
    EXPECT_EQ(vertexAt(builder, 0).x, 2);
    // The composite lands at the node's place, bounds included: x = 5 - 2.
    EXPECT_EQ(vertexAt(builder, 4).x, 3);

    node->setFilters({blur, blur2});
    lines = body(frame());
    Lines passes = linesStarting(lines, "drawTargetFiltered");
    ASSERT_EQ(passes.size(), 2u);
    Lines binds = linesStarting(lines, "bind");
    ASSERT_EQ(binds.size(), 3u);  // T0, T1, then the screen
    std::string first = binds[0].substr(5, binds[0].find(' ', 5) - 5);
    std::string second = binds[1].substr(5, binds[1].find(' ', 5) - 5);
    EXPECT_EQ(passes[0], "drawTargetFiltered " + first + " 2 " + id(blur->id));
    EXPECT_EQ(passes[1], "drawTargetFiltered " + second + " 2 " + id(blur2->id));
    EXPECT_EQ(binds[2], "bind 0 200 200");
    // Both paddings widen the bounds to (-4, -4, 18, 18). The pass into T1 is mirrored; the
    // composite too, so the picture ends upright.
    EXPECT_EQ(vertexAt(builder, 4).y, 18);
    EXPECT_EQ(vertexAt(builder, 8).y, 6 - 4 + 18);
}

TEST_F(TraversalTest, ACachedNodeRedrawsOnlyWhenItChanged) {
    ContainerNode* group = container(stage, 10, 0);
    sprite(group, 0, 0, 10, 10);
    sprite(group, 20, 0, 10, 10);
    group->setCacheAsBitmap(true);
    Lines first = body(frame());
    EXPECT_EQ(linesStarting(first, "draw " + id(atlas->id)), Lines({"draw " + id(atlas->id) + " 4 0"}));
    uint32_t target = group->cacheTarget->targetId;
    EXPECT_EQ(first.back(), "drawTarget " + id(target) + " 2");

    EXPECT_EQ(body(frame()), Lines({"drawTarget " + id(target) + " 2"}));

    group->children[1]->setX(25);
    Lines changed = body(frame());
    EXPECT_EQ(linesStarting(changed, "resize"), Lines({"resize " + id(target) + " 35 10"}));
    EXPECT_EQ(changed.back(), "drawTarget " + id(target) + " 2");
}

TEST_F(TraversalTest, AnAdditiveContainerIsComposedOffscreenAndAnAdditiveLeafIsNot) {
    ContainerNode* group = container(stage);
    sprite(group, 0, 0, 10, 10);
    sprite(group, 5, 0, 10, 10);
    group->setBlendMode(1);
    Lines lines = body(frame());
    EXPECT_EQ(linesStarting(lines, "resize").size(), 1u);
    EXPECT_EQ(linesStarting(lines, "draw " + id(atlas->id)), Lines({"draw " + id(atlas->id) + " 4 0"}));
    EXPECT_EQ(linesStarting(lines, "blend"), Lines({"blend 1"}));
    EXPECT_EQ(linesStarting(lines, "drawTarget ").size(), 1u);

    group->setBlendMode(0);
    group->children[0]->setBlendMode(1);
    // The container itself puts the normal mode back first: the last frame ended additive.
    EXPECT_EQ(body(frame()), Lines({"blend 0", "blend 1", "draw " + id(atlas->id) + " 2 0", "blend 0",
                                    "draw " + id(atlas->id) + " 2 0"}));
}

TEST_F(TraversalTest, AScrollRectClipsByScissorOrByStencilWhenRotated) {
    ContainerNode* view = container(stage, 30, 40);
    sprite(view, 0, 0, 10, 10);
    view->setScrollRect(Rect{10, 20, 100, 50});
    EXPECT_EQ(body(frame()), Lines({"scissor 30 -90 100 50", "draw " + id(atlas->id) + " 2 0", "noScissor"}));
    // The content scrolls by (-10, -20).
    EXPECT_EQ(vertexAt(builder, 0).x, 20);
    EXPECT_EQ(vertexAt(builder, 0).y, 20);

    view->setRotation(30);
    EXPECT_EQ(body(frame()), Lines({"stencilOn", "clearBuffers 0 0 1", "pushMask 0", "draw " + id(atlas->id) + " 2 0",
                                    "stencilOff"}));
    // The mask quad is the scroll window at the node's origin, turned with it.
    Vertex corner = vertexAt(builder, 2);
    EXPECT_NEAR(corner.x, 30 + 100 * std::cos(0.5236f) - 50 * std::sin(0.5236f), 1e-3);
    EXPECT_NEAR(corner.y, 40 + 100 * std::sin(0.5236f) + 50 * std::cos(0.5236f), 1e-3);
}

TEST_F(TraversalTest, NestedRotatedClipsRaiseTheStencilTwiceAndLeaveNoOffset) {
    ContainerNode* outer = container(stage);
    outer->setRotation(30);
    outer->setMaskRect(Rect{0, 0, 50, 50});
    ContainerNode* inner = container(outer, 5, 5);
    inner->setMaskRect(Rect{0, 0, 20, 20});
    sprite(inner, 0, 0, 10, 10);
    BitmapNode* after = sprite(stage, 100, 100, 10, 10);
    (void)after;
    Lines lines = body(frame());
    EXPECT_EQ(lines, Lines({"stencilOn", "clearBuffers 0 0 1", "pushMask 0", "pushMask 1",
                            "draw " + id(atlas->id) + " 2 0", "popMask 1", "stencilOff",
                            "draw " + id(atlas->id) + " 2 0"}));
    EXPECT_EQ(builder.drawOffsetX, 0);
    EXPECT_EQ(builder.drawOffsetY, 0);
    // The sibling after the clipped subtree is drawn at its own place.
    Vertex last = vertexAt(builder, 4 * (quadsWritten(builder) - 1));
    EXPECT_EQ(last.x, 100);
    EXPECT_EQ(last.y, 100);
}

TEST_F(TraversalTest, ABlendedLeafScrollsItsContentLikeAnUnblendedOne) {
    BitmapNode* leaf = sprite(stage, 0, 0, 200, 200);
    leaf->setScrollRect(Rect{10, 20, 100, 50});
    leaf->setBlendMode(1);
    Lines lines = body(frame());
    EXPECT_EQ(lines, Lines({"stencilOn", "clearBuffers 0 0 1", "pushMask 0", "blend 1", "draw " + id(atlas->id) + " 2 0",
                            "stencilOff"}));
    // The window stays at the node's origin and the picture moves by (-10, -20).
    EXPECT_EQ(vertexAt(builder, 0).x, 0);
    EXPECT_EQ(vertexAt(builder, 2).y, 50);
    EXPECT_EQ(vertexAt(builder, 4).x, -10);
    EXPECT_EQ(vertexAt(builder, 4).y, -20);
}

// A counted texture as a renderer would attach to bitmap data.
struct FakeTexture : NodeTexture {
    void retain() override { ++count; }
    void release() override { --count; }
    int count = 0;
};

TEST_F(TraversalTest, SmoothingIsRecordedBeforeTheTextureExistsAndOnlyOnChange) {
    BitmapNode* node = sprite(stage, 0, 0, 10, 10);
    node->smoothing = 0;
    const std::string data = id(atlas->id);
    EXPECT_EQ(body(frame()), Lines({"smoothing " + data + " 0", "draw " + data + " 2 0"}));

    FakeTexture texture;
    atlas->texture = CountedRef<NodeTexture>(&texture);
    texture.filterFlag = 0;  // as the renderer left it after executing that command
    EXPECT_EQ(body(frame()), Lines({"draw " + data + " 2 0"}));
    node->smoothing = 1;
    EXPECT_EQ(body(frame()), Lines({"smoothing " + data + " 1", "draw " + data + " 2 0"}));
    EXPECT_EQ(texture.filterFlag, 1);
    atlas->texture.reset();
}

TEST_F(TraversalTest, AMeshAnywhereAsksForCustomIndices) {
    auto* mesh = make<MeshNode>(ScriptTypeMesh);
    mesh->setTexture(atlas);
    mesh->region = TextureRegion{0, 0, 10, 10, 0, 0, 10, 10, 10, 10, 0};
    const float vertices[] = {0, 0, 10, 0, 0, 10}, uvs[] = {0, 0, 1, 0, 0, 1}, indices[] = {0, 1, 2};
    mesh->setArray(MeshNode::Vertices, vertices, 6);
    mesh->setArray(MeshNode::Uvs, uvs, 6);
    mesh->setArray(MeshNode::Indices, indices, 3);
    mesh->meshDirty = 1;
    stage->addChildAt(mesh, 0);
    Lines lines = frame();
    EXPECT_EQ(lines[0], "customIndices 1");
    EXPECT_EQ(body(lines), Lines({"draw " + id(atlas->id) + " 1 0"}));
}

}  // namespace
}  // namespace velmo::test
