#pragma once
// Drawing surfaces as the display list sees them. A RenderTarget is an offscreen surface with an
// id in the process-wide render-target table, shared by the script-visible render buffers and
// the renderer's temporary targets; the renderer attaches its GL objects to it. A RenderState is
// one surface's drawing state during a frame; a node with cacheAsBitmap owns one for its cached
// picture. The renderer extends both with what it draws with.

#include <cstdint>

namespace velmo {

struct RenderTarget {
    // Takes an id in the render-target table; the destructor gives it back.
    RenderTarget();
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    uint32_t id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct RenderState {
    float width = 3;
    float height = 3;
    RenderTarget* target = nullptr;  // null for the screen's state
    uint32_t targetId = 0;           // 0 for the screen's state
};

// Frees the state. Its render target is queued on the display list's pending releases, so that
// it stays valid for every render command already recorded; without a display list there is no
// renderer and nothing recorded, and the target goes at once.
void releaseRenderState(RenderState* state);

// Destroys the render target with this id, if any.
void destroyRenderTarget(uint32_t id);

}  // namespace velmo
