/*
 * Ties each render target's lifetime to an id in the render-target table, and frees render states
 * while deferring their target to the display list's pending releases when one exists.
 */
#include "runtime/render/RenderTarget.h"

#include "runtime/render/DisplayListRoot.h"
#include "runtime/render/DisplayListTables.h"
#include "runtime/render/NativeRender.h"

namespace velmo {

RenderTarget::RenderTarget() : id(renderTargetTable().add(this)) {}

RenderTarget::~RenderTarget() { renderTargetTable().releaseId(id); }

void releaseRenderState(RenderState* state) {
    if (!state)
        return;
    if (state->target) {
        // Only the target's id is queued here; the state itself is freed below in either case.
        if (DisplayListRoot* root = NativeRender::displayList())
            root->pendingReleases.renderTargetIds.push_back(state->target->id);
        else
            delete state->target;
    }
    delete state;
}

void destroyRenderTarget(uint32_t id) { delete renderTargetTable().lookupAs<RenderTarget>(id); }

}  // namespace velmo
