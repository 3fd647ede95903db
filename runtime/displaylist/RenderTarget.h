#pragma once
// Drawing surfaces as the display list sees them. A RenderTarget is an offscreen surface with an
// id in the process-wide render-target table, shared by the script-visible render buffers and
// the renderer's temporary targets; the renderer attaches its GL objects to it. A RenderState is
// one surface's drawing state during a frame; a node with cacheAsBitmap owns one for its cached
// picture. The renderer extends both with what it draws with.

#include <cstdint>
#include <memory>

#include "runtime/displaylist/DisplayGeometry.h"

namespace velmo {

class FilterRecord;

// What a renderer keeps for a target (its GL texture, framebuffer and stencil storage), made
// when the target is first sized at execution and destroyed with the target.
class RenderTargetSurface {
public:
    virtual ~RenderTargetSurface() = default;
};

struct RenderTarget {
    // Takes an id in the render-target table; the destructor gives it back.
    RenderTarget();
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    uint32_t id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::unique_ptr<RenderTargetSurface> surface;
};

struct RenderState {
    float width = 3;
    float height = 3;
    Matrix2D matrix;
    // Scratch: where a path keeps the matrix it puts back after a temporary change.
    Matrix2D savedMatrix;
    // What addQuad and addMesh colour vertices with; the tint is 0x00BBGGRR.
    float alpha = 1;
    uint32_t tint = 0xFFFFFF;
    uint8_t clipping = 0;      // a scissor clip is in force
    int32_t stencilDepth = 0;  // stencil masks pushed
    FilterRecord* filter = nullptr;  // applied to every draw while set
    RenderTarget* target = nullptr;  // null for the screen's state
    uint32_t targetId = 0;           // 0 for the screen's state
    // A translation applyPendingOffset folds into the matrix.
    float pendingOffsetX = 0;
    float pendingOffsetY = 0;
    // The stencil and scissor tests this surface wants, replayed when the traversal returns to
    // it from another surface.
    uint8_t stencilEnabled = 0;
    uint8_t scissorEnabled = 0;
    Rect scissorRect;
};

// Frees the state. Its render target is queued on the display list's pending releases, so that
// it stays valid for every render command already recorded; without a display list there is no
// renderer and nothing recorded, and the target goes at once.
void releaseRenderState(RenderState* state);

// Destroys the render target with this id, if any.
void destroyRenderTarget(uint32_t id);

}  // namespace velmo
