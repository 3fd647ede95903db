// A soak of the display list's object lifetimes, as a game's handles drive them: every frame
// makes bitmap nodes, filters, bitmap data drawing render targets and a particle emitter, ties
// them together through the command buffer, draws, and queues them all for release as collected
// handles do. The counts of live objects are checked every frame and must come back to the
// start. Built once more with the address and undefined-behaviour sanitizers (the sanitized
// display-list run), where a use after free or a leak fails it.

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "runtime/displaylist/FrameCallbacks.h"
#include "runtime/displaylist/RenderTarget.h"

namespace velmo::test {
namespace {

struct Counts {
    size_t nodes, filters, bitmapData, renderTargets;
    bool operator==(const Counts&) const = default;
};

class DisplayListSoakTest : public FrameTest {
protected:
    Counts counts() const {
        return {displayListNodeTable().live(), displayListFilterTable().live(), root->bitmapDataTable.live(),
                renderTargetTable().live()};
    }
};

TEST_F(DisplayListSoakTest, ObjectsMadeAndReleasedEveryFrameFor300Frames) {
    constexpr int kFrames = 300, kPerFrame = 10;
    frame();
    const Counts start = counts();
    for (int f = 0; f < kFrames; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        NodeCommandBufferBuilder commands;
        PendingReleases& releases = root->pendingReleases;
        for (int k = 0; k < kPerFrame; ++k) {
            DisplayObject* node = NativeRender::createNode(ScriptTypeBitmap);
            auto* filter = new FilterRecord();
            CountedRef<BitmapDataRef> data = BitmapData::create(*root);
            auto* target = new RenderTarget();
            data->target->setSource(BitmapSourceRenderBuffer, int32_t(target->id));
            commands.setValuesToNativeBitmapData(idOf(node), TextureRegion{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
            commands.setTexture(idOf(node), int32_t(data->target->id));
            const int32_t filters[] = {int32_t(filter->id)};
            commands.setFilters(idOf(node), filters);
            commands.setX(idOf(node), float(k * 10));
            if (k % 2)
                commands.addChildAt(idOf(stage), idOf(node), 0);
            releases.nodeIds.push_back(node->id);
            releases.filterIds.push_back(filter->id);
            releases.bitmapData.push_back(data);
            releases.renderTargetIds.push_back(target->id);
        }
        DisplayObject* emitter = NativeRender::createNode(ScriptTypeParticle);
        const float config[] = {10, 100, 3, 5, 35, 5};
        commands.setParticleConfig(idOf(emitter), config);
        commands.setBitmapDataToParticle(idOf(emitter), int32_t(atlas->id));
        commands.addChildAt(idOf(stage), idOf(emitter), 0);
        const float origin[] = {0, 0};
        commands.setStartToParticle(idOf(emitter), origin);
        releases.nodeIds.push_back(emitter->id);
        ASSERT_TRUE(apply(commands));
        FrameCallbacks::run(16);
        const Counts made = counts();
        EXPECT_EQ(made.nodes, start.nodes + kPerFrame + 1);
        EXPECT_EQ(made.renderTargets, start.renderTargets + kPerFrame);
        frame();  // draws, then frees what was queued
        EXPECT_EQ(counts(), start);
        EXPECT_EQ(stage->children.size(), 0u);
        EXPECT_EQ(FrameCallbacks::size(), 0u);
    }
}

}  // namespace
}  // namespace velmo::test
