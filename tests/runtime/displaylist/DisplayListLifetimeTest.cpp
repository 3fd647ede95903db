// [DisplayList] How objects join, leave and die: the node factory, refused cycles, one parent and
// one mask owner at a time, destruction by id that leaves no pointer behind, and the order in
// which the pending releases drain.

#include <cstdlib>
#include <functional>
#include <span>

#include "DisplayListTestSupport.h"
#include "platform/foundation/ProcessReset.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/ContainerNode.h"
#include "runtime/displaylist/GraphicsContainerNode.h"

namespace velmo::test {
namespace {

using DisplayListLifetimeTest = DisplayListTest;

TEST_F(DisplayListLifetimeTest, TheFactoryMakesOneKindPerScriptType) {
    struct Case {
        int32_t scriptType;
        uint32_t kind;
    } cases[] = {{0, NodeKindContainer},       {1, NodeKindBitmap},     {7, NodeKindText},
                 {8, NodeKindGraphics},        {9, NodeKindGraphicsContainer},
                 {11, NodeKindBitmapBatch},    {12, NodeKindMesh},      {13, NodeKindContainer},
                 {14, NodeKindArmatureDisplay}};
    for (const Case& c : cases) {
        // make goes through NativeRender::createNode and records each node for teardown. Each node
        // must also be findable again by its id, and only the stage script type starts with
        // onStage set.
        DisplayObject* node = make(c.scriptType);
        ASSERT_NE(node, nullptr) << "type " << c.scriptType;
        EXPECT_EQ(node->kind, c.kind) << "type " << c.scriptType;
        EXPECT_EQ(findDisplayObject(idOf(node)), node);
        EXPECT_EQ(node->onStage, c.scriptType == ScriptTypeStage);
    }
    // After the loop, root->stage holds the stage made above, and it is a plain container.
    EXPECT_EQ(root->stage->kind, NodeKindContainer);
    // Each unknown type gives null, and its number appears in the logged message. The log is
    // cleared on every pass so that each message is checked on its own.
    for (int32_t unknown : {2, 5, 6, 15, -1}) {
        logs.clear();
        EXPECT_EQ(make(unknown), nullptr);
        EXPECT_TRUE(logs.contains("create unknown type(" + std::to_string(unknown) + ") node"));
    }
}

TEST_F(DisplayListLifetimeTest, CyclesAreRefused) {
    auto* stage = make<ContainerNode>(ScriptTypeStage);
    auto* outer = make<ContainerNode>(ScriptTypeContainer);
    auto* inner = make<ContainerNode>(ScriptTypeContainer);
    auto* side = make<ContainerNode>(ScriptTypeContainer);
    stage->addChildAt(outer, 0);
    outer->addChildAt(inner, 0);
    // Each of the four addChildAt commands and two setMask commands would close a cycle or adopt
    // the stage. The buffer still applies as a whole, and each refused command logs once and
    // changes nothing.
    NodeCommandBufferBuilder builder;
    builder.addChildAt(idOf(inner), idOf(inner), 0);  // itself
    builder.addChildAt(idOf(inner), idOf(outer), 0);  // its parent
    builder.addChildAt(idOf(inner), idOf(stage), 0);  // an ancestor
    builder.addChildAt(idOf(side), idOf(stage), 0);   // the stage
    builder.setMask(idOf(inner), idOf(inner));
    builder.setMask(idOf(inner), idOf(outer));
    ASSERT_TRUE(apply(builder));
    EXPECT_EQ(logs.count("addChildAt:"), 4u);
    EXPECT_EQ(logs.count("setMask:"), 2u);
    EXPECT_TRUE(inner->children.empty());
    EXPECT_EQ(outer->children, std::vector<DisplayObject*>{inner});
    // The stage keeps a null parent: it is never adopted, even by a node outside its tree.
    EXPECT_EQ(stage->parent, nullptr);
    EXPECT_TRUE(side->children.empty());
    EXPECT_EQ(inner->mask, nullptr);
    EXPECT_EQ(outer->maskOwner, nullptr);
    // The walks that a cycle would make endless still end.
    inner->getConcatenatedMatrix();
    stage->getBounds(true);

    // A node of another tree may still hold the stage's children, and a descendant may mask.
    side->addChildAt(inner, 0);
    // side is not an ancestor of inner, so the add is accepted, and inner's parent moves from
    // outer to side.
    EXPECT_EQ(inner->parent, side);
    outer->setMask(inner);
    EXPECT_EQ(outer->mask, inner);
}

TEST_F(DisplayListLifetimeTest, AChildStandsInOneListAndLeavesItWhenDestroyed) {
    auto* stage = make<ContainerNode>(ScriptTypeStage);
    auto* first = make<ContainerNode>(ScriptTypeContainer);
    auto* second = make<ContainerNode>(ScriptTypeContainer);
    stage->addChildAt(first, 0);
    auto* child = make<BitmapNode>(ScriptTypeBitmap);
    first->addChildAt(child, 0);
    EXPECT_TRUE(child->onStage);
    // Adding child to a second parent takes it out of the first list. onStage then follows the new
    // parent's chain, and second has no link to the stage.
    second->addChildAt(child, 0);
    EXPECT_TRUE(first->children.empty()) << "it left its first parent";
    EXPECT_EQ(second->children, std::vector<DisplayObject*>{child});
    EXPECT_FALSE(child->onStage) << "the second parent is not on the stage";
    // Moving within one list.
    DisplayObject* other = make(ScriptTypeContainer);
    // other is added at index 1 after child, making {child, other}. Index 5 is past the end, so
    // child is moved there, giving {other, child}.
    second->addChildAt(other, 1);
    second->addChildAt(child, 5);
    EXPECT_EQ(second->children, (std::vector<DisplayObject*>{other, child}));

    NodeCommandBufferBuilder builder;
    // releaseNode destroys child and also takes it out of second's list, so no pointer to it stays
    // behind.
    builder.releaseNode(idOf(child));
    ASSERT_TRUE(apply(builder));
    EXPECT_EQ(second->children, std::vector<DisplayObject*>{other});
}

TEST_F(DisplayListLifetimeTest, AMaskServesOneNodeAndDestructionUnlinksBothWays) {
    DisplayObject* a = make(ScriptTypeContainer);
    DisplayObject* b = make(ScriptTypeContainer);
    DisplayObject* mask = make(ScriptTypeContainer);
    NodeCommandBufferBuilder builder;
    // One mask can serve only one owner. The second setMask takes it from a, so a->mask is cleared
    // and mask->maskOwner points to b.
    builder.setMask(idOf(a), idOf(mask));
    builder.setMask(idOf(b), idOf(mask));
    ASSERT_TRUE(apply(builder));
    EXPECT_EQ(a->mask, nullptr) << "the mask moved to b";
    EXPECT_EQ(b->mask, mask);
    EXPECT_EQ(mask->maskOwner, b);

    DisplayObject* other = make(ScriptTypeContainer);
    NodeCommandBufferBuilder unknown;
    unknown.setMask(idOf(b), 999999);  // names nothing: the mask stays
    ASSERT_TRUE(apply(unknown));
    EXPECT_EQ(b->mask, mask);
    NodeCommandBufferBuilder replace;
    // Replacing b's mask clears the old mask's back-link and sets the new mask's owner.
    replace.setMask(idOf(b), idOf(other));
    ASSERT_TRUE(apply(replace));
    EXPECT_EQ(mask->maskOwner, nullptr);
    EXPECT_EQ(other->maskOwner, b);

    // cacheDirty is cleared first so that the check below can only pass if destroyNode marked the
    // owner dirty.
    b->cacheDirty = 0;
    NativeRender::destroyNode(idOf(other));
    EXPECT_EQ(b->mask, nullptr) << "the destroyed mask leaves no pointer in its owner";
    EXPECT_TRUE(b->cacheDirty) << "and its owner's picture changed";
    // mask has had no owner since the replacement, so a can take it. Destroying a must then clear
    // the mask's back-link.
    a->setMask(mask);
    NativeRender::destroyNode(idOf(a));
    EXPECT_EQ(mask->maskOwner, nullptr) << "the destroyed owner leaves no pointer in its mask";
    NodeCommandBufferBuilder clear;
    // -1 asks to clear b's mask, which is already null. The command must still parse and apply.
    clear.setMask(idOf(b), -1);
    ASSERT_TRUE(apply(clear));
}

TEST_F(DisplayListLifetimeTest, ADestroyedFilterLeavesEveryNodesList) {
    DisplayObject* a = make(ScriptTypeContainer);
    DisplayObject* b = make(ScriptTypeContainer);
    FilterRecord* gone = makeFilter();
    FilterRecord* kept = makeFilter();
    RecordingHandle handle;
    gone->handle = &handle;
    gone->setPadding(5, 5, 5, 5);
    // gone is listed twice on a and once on b, so nodeUses counts listings, not nodes: 3 here.
    int32_t ids[] = {int32_t(gone->id), int32_t(kept->id), int32_t(gone->id)};
    NodeCommandBufferBuilder builder;
    builder.setFilters(idOf(a), ids);
    builder.setFilters(idOf(b), std::span<const int32_t>(ids, 1));
    ASSERT_TRUE(apply(builder));
    EXPECT_EQ(gone->nodeUses, 3u);
    // cacheDirty is cleared so the check below shows that losing a filter marks the node's picture
    // dirty.
    a->cacheDirty = 0;
    NodeCommandBufferBuilder release;
    // Releasing gone notifies its handle exactly once and removes every listing of it from both
    // nodes, duplicates included.
    release.releaseFilter(int32_t(gone->id));
    ASSERT_TRUE(apply(release));
    EXPECT_EQ(handle.destroyedCalls, 1);
    EXPECT_EQ(a->filters, std::vector<FilterRecord*>{kept});
    EXPECT_TRUE(b->filters.empty());
    EXPECT_TRUE(a->cacheDirty);
    // gone's 5-unit padding has left with it, and a has no content, so its bounds fall back to the
    // empty rect.
    EXPECT_TRUE(sameRect(a->getBounds(true), {0, 0, 0, 0}));
    // A node that dies gives its listings back.
    NativeRender::destroyNode(idOf(a));
    // a's single listing of kept is given back when a dies, so kept's use count drops to zero.
    EXPECT_EQ(kept->nodeUses, 0u);
}

TEST_F(DisplayListLifetimeTest, TheStageDestroyedByCommandLeavesTheRoot) {
    auto* stage = make<ContainerNode>(ScriptTypeStage);
    auto* child = make<ContainerNode>(ScriptTypeContainer);
    auto* bitmap = make<BitmapNode>(ScriptTypeBitmap);
    BitmapData* data = makeBitmapData();
    bitmap->setTexture(data);
    stage->addChildAt(child, 0);
    child->addChildAt(bitmap, 0);
    ASSERT_EQ(root->stage, stage);
    // Giving bitmap a texture registers it as one user of data.
    ASSERT_EQ(data->users.size(), 1u);
    NodeCommandBufferBuilder builder;
    builder.releaseNode(idOf(stage));
    ASSERT_TRUE(apply(builder));
    // Releasing the stage clears root->stage and detaches its children. The children stay alive
    // but are orphans.
    EXPECT_EQ(root->stage, nullptr);
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_FALSE(child->onStage) << "orphans leave the stage with it";
    EXPECT_FALSE(bitmap->onStage);
    // bitmap is still alive, yet leaving the stage also removed it from data's users.
    EXPECT_TRUE(data->users.empty());
    // A stage no longer: it may be held by a container again.
    auto* holder = make<ContainerNode>(ScriptTypeContainer);
    EXPECT_TRUE(holder->addChildAt(child, 0));
}

TEST_F(DisplayListLifetimeTest, CachedBitmapsReleaseTheirTargetsThroughThePendingReleases) {
    DisplayObject* node = make(ScriptTypeContainer);
    node->setCacheAsBitmap(true);
    // The test sets up cacheTarget by hand. Turning caching off drops it from the node at once,
    // but the target's id is only queued in pendingReleases.
    node->cacheTarget = new RenderState();
    node->cacheTarget->target = new RenderTarget();
    uint32_t targetId = node->cacheTarget->target->id;
    NodeCommandBufferBuilder off;
    off.setCacheAsBitmap(idOf(node), false);
    ASSERT_TRUE(apply(off));
    EXPECT_EQ(node->cacheTarget, nullptr);
    EXPECT_EQ(root->pendingReleases.renderTargetIds, std::vector<uint32_t>{targetId});
    // The target stays in the table until drain runs, because this frame's commands may still draw
    // with it.
    EXPECT_NE(renderTargetTable().lookup(targetId), nullptr) << "kept until the frame's commands ran";
    root->pendingReleases.drain();
    EXPECT_EQ(renderTargetTable().lookup(targetId), nullptr);
}

// The drain destroys bitmap data, then nodes, then filters, then render targets: each callback
// below sees the earlier kinds gone and the later ones still there.
TEST_F(DisplayListLifetimeTest, PendingReleasesDrainInOrder) {
    // This handle counts its calls and runs a test-supplied check at the moment its object is
    // destroyed, so each check sees the tables mid-drain.
    struct OrderCheckingHandle : DisplayListHandle {
        std::function<void()> check;
        int calls = 0;
        void nativeObjectDestroyed() override {
            ++calls;
            check();
        }
    };
    DisplayObject* node = make(ScriptTypeContainer);
    FilterRecord* filter = makeFilter();
    BitmapData* data = makeBitmapData();
    // dataRef keeps the BitmapDataRef alive, so its target can still be read after the bitmap data
    // itself has been destroyed.
    CountedRef<BitmapDataRef> dataRef(data->ref);
    auto* target = new RenderTarget();
    uint32_t nodeId = node->id, filterId = filter->id, targetId = target->id;
    // A node whose cached bitmap goes with it: its target joins the same drain.
    DisplayObject* cached = make(ScriptTypeContainer);
    cached->setCacheAsBitmap(true);
    cached->cacheTarget = new RenderState();
    cached->cacheTarget->target = new RenderTarget();
    uint32_t cachedTargetId = cached->cacheTarget->target->id;

    OrderCheckingHandle nodeHandle, filterHandle;
    // Runs while nodes are destroyed: the bitmap data must already be gone, while the filter and
    // the render target must still exist.
    nodeHandle.check = [&] {
        EXPECT_EQ(dataRef->target, nullptr) << "bitmap data before nodes";
        EXPECT_NE(findFilterRecord(int32_t(filterId)), nullptr) << "filters after nodes";
        EXPECT_NE(renderTargetTable().lookup(targetId), nullptr);
    };
    filterHandle.check = [&] {
        EXPECT_EQ(findDisplayObject(int32_t(nodeId)), nullptr);
        EXPECT_NE(renderTargetTable().lookup(targetId), nullptr) << "render targets last";
    };
    node->handle = &nodeHandle;
    filter->handle = &filterHandle;

    PendingReleases& pending = root->pendingReleases;
    // The ids are queued in the reverse of the drain order, which shows that the order comes from
    // drain itself and not from the order of insertion.
    pending.renderTargetIds.push_back(targetId);
    pending.filterIds.push_back(filterId);
    pending.nodeIds.push_back(nodeId);
    pending.nodeIds.push_back(cached->id);
    pending.bitmapData.push_back(dataRef);
    pending.drain();
    // Each handle is told exactly once, and afterwards every pending list is empty.
    EXPECT_EQ(nodeHandle.calls, 1);
    EXPECT_EQ(filterHandle.calls, 1);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(renderTargetTable().lookup(targetId), nullptr);
    EXPECT_EQ(renderTargetTable().lookup(cachedTargetId), nullptr);
}

TEST_F(DisplayListLifetimeTest, DestroyingTheDisplayListDrainsAndEndsItsBitmapData) {
    BitmapData* data = makeBitmapData();
    // ref outlives the display list, so its target can be checked for null after the bitmap data
    // table is gone.
    CountedRef<BitmapDataRef> ref(data->ref);
    DisplayObject* queued = make(ScriptTypeContainer);
    int32_t queuedId = idOf(queued);
    root->pendingReleases.nodeIds.push_back(queued->id);
    // A font entry is added so that destroyDisplayList can be shown to clear the custom font map.
    customFontMap()["Brand"] = "brand.ttf";
    NativeRender::destroyDisplayList();
    EXPECT_EQ(NativeRender::displayList(), nullptr);
    EXPECT_EQ(ref->target, nullptr) << "no bitmap data outlives the table its id lives in";
    EXPECT_EQ(findDisplayObject(queuedId), nullptr);
    EXPECT_TRUE(customFontMap().empty());
    // Without a display list a cached bitmap's target goes at once.
    DisplayObject* cached = make(ScriptTypeContainer);
    cached->cacheTarget = new RenderState();
    cached->cacheTarget->target = new RenderTarget();
    // With no display list there is no pending list, so destroying cached destroys its render
    // target directly and the live count drops to zero.
    NativeRender::destroyNode(idOf(cached));
    EXPECT_EQ(renderTargetTable().live(), 0u);
}

TEST_F(DisplayListLifetimeTest, AHostsStopDestroysTheDisplayList) {
    DisplayObject* queued = make(ScriptTypeContainer);
    int32_t queuedId = idOf(queued);
    root->pendingReleases.nodeIds.push_back(queued->id);
    // ProcessReset::runAll destroys the display list, as a host stop does, and drains the queued
    // node first.
    platform::ProcessReset::runAll();
    EXPECT_EQ(NativeRender::displayList(), nullptr);
    EXPECT_EQ(findDisplayObject(queuedId), nullptr) << "its pending releases were drained";
}

// In a process of its own (the death test runs the program again), the display list is made
// before the id tables and the frame callback list, so those were destroyed first at exit; the
// display list's own teardown then released a queued emitter into them and crashed.
[[noreturn]] void exitWithALiveDisplayList() {
    // Builds a display list with a stage and a started emitter, queues the emitter for release,
    // then exits without teardown. Process-exit destruction then tears the display list down.
    DisplayListRoot* root = NativeRender::createDisplayList();
    auto* stage = static_cast<ContainerNode*>(NativeRender::createNode(ScriptTypeStage));
    auto* emitter = static_cast<ParticleSystemNode*>(NativeRender::createNode(ScriptTypeParticle));
    const float config[] = {10, 1000, 3, 10};
    emitter->setConfig(4, config);
    emitter->start();
    stage->addChildAt(emitter, 0);
    // The emitter is both a child of the stage and queued, so the display list's teardown at exit
    // releases it from the pending list.
    root->pendingReleases.nodeIds.push_back(emitter->id);
    std::exit(0);
}

TEST(DisplayListExitTest, ExitWithALiveDisplayListEndsCleanly) {
    // The threadsafe style runs the test binary again for the child process, so the child starts
    // with fresh static state. The child must exit with code 0, and its output is not checked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithALiveDisplayList(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmo::test
