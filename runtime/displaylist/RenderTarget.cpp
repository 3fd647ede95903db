/*
 * Binds each RenderTarget to a render-target table id for its whole life, and frees render states,
 * queuing a state's target on the display list's pending releases when a display list exists
 * instead of deleting it.
 */
#include "runtime/displaylist/RenderTarget.h"

#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/NativeRender.h"

namespace velmo {

RenderTarget::RenderTarget() : id(renderTargetTable().add(this)) {}

RenderTarget::~RenderTarget() { renderTargetTable().releaseId(id); }

void releaseRenderState(RenderState* state) {
    if (!state)
        return;
    if (state->target) {
        if (DisplayListRoot* root = NativeRender::displayList())
            root->pendingReleases.renderTargetIds.push_back(state->target->id);
        else
            delete state->target;
    }
    delete state;
}

// Deleting runs the destructor, which gives the id back to the table.
void destroyRenderTarget(uint32_t id) { delete renderTargetTable().lookupAs<RenderTarget>(id); }

}  // namespace velmo
