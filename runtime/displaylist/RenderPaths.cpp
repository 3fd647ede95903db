// Nodes that cannot be drawn straight into the current surface. A cached bitmap keeps its
// drawing in a target of its own and redraws it only when something below changed; a node with
// filters is drawn into a target that is then drawn through each filter's program; a node with
// a display-object mask, or a container with a blend mode, is composed offscreen first; a mask
// or scroll rectangle clips with the scissor test when the matrix neither rotates nor skews, and
// with the stencil buffer otherwise.
//
// Orientation: a target's texture has its first row at the bottom, so whatever is drawn into a
// target through a mirrored matrix (1, 0, 0, -1, 0, height) is drawn upright from it, and the
// other way round. Temporary targets are released right after use; the display list destroys
// them after the list has executed, so every command that names them still finds them.
//
// The clip, stencil and scissor fields of a state always come back to their entry values when a
// path returns; setRenderState replays a state's stencil and scissor wishes when the traversal
// comes back to it from another surface.

#include <algorithm>
#include <vector>

#include "runtime/displaylist/ContainerNode.h"
#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/RenderCommandBuilder.h"

namespace velmo {

namespace {

bool hasClipRect(const DisplayObject* node) {
    return node->maskRect.width > 0 || node->maskRect.height > 0 || node->scrollRect.width > 0 ||
           node->scrollRect.height > 0;
}

// The rectangle that clips a node: its scroll rectangle when that has a size, else its mask
// rectangle.
const Rect& clipRectOf(const DisplayObject* node, bool& scrolls) {
    scrolls = node->scrollRect.width > 0 && node->scrollRect.height > 0;
    return scrolls ? node->scrollRect : node->maskRect;
}

bool isPlainContainer(const DisplayObject* node) {
    return node->kind == NodeKindContainer || node->kind == NodeKindArmatureDisplay;
}

constexpr Matrix2D mirrored(float height) { return {1, 0, 0, -1, 0, height}; }

}  // namespace

// =============================================================================================
// Targets drawn as quads

void RenderCommandBuilder::drawTargetTexture(const RenderState* source, float srcX, float srcY,
                                             float srcW, float srcH, float destX, float destY,
                                             float destW, float destH, float texW, float texH) {
    addQuad(false, srcX, srcY, srcW, srcH, destX, destY, destW, destH, texW, texH);
    if (currentState->filter)
        emitDrawTargetFiltered(source->targetId, 2, currentState->filter);
    else
        emitDrawTarget(source->targetId, 2);
}

void RenderCommandBuilder::drawTargetWithFilter(const FilterRecord* filter, const RenderState* source) {
    float keptX = drawOffsetX, keptY = drawOffsetY;
    drawOffsetX = drawOffsetY = 0;
    float w = source->width, h = source->height;
    addQuad(false, 0, 0, w, h, 0, 0, w, h, w, h);
    emitDrawTargetFiltered(source->targetId, 2, filter);
    drawOffsetX = keptX;
    drawOffsetY = keptY;
}

// =============================================================================================
// Cached bitmaps

int32_t RenderCommandBuilder::drawCached(DisplayObject* node, RenderState* state, float offsetX,
                                         float offsetY) {
    (void)state;
    const Rect B = node->getBounds(false);
    RenderState* target = node->cacheTarget;
    int32_t count = 1;
    if (node->cacheDirty || !target) {
        RenderState* kept = currentState;
        if (!target) {
            target = newRenderState(B.width, B.height);
            node->cacheTarget = target;
        } else {
            emitBindTarget(target->targetId, target->width, target->height);
            float w = B.width, h = B.height;
            clampTargetSize(w, h);
            if (w != target->width || h != target->height) {
                emitResizeTarget(target->targetId, w, h);
                target->width = w;
                target->height = h;
            }
            clear();
            setRenderState(target);
        }
        target->matrix = mirrored(target->height);
        node->cacheAsBitmap = 0;
        count = traverse(node, target, -B.x, -B.y);
        node->cacheAsBitmap = 1;
        setRenderState(kept);
        count += 1;
    }
    drawOffsetX = offsetX + B.x;
    drawOffsetY = offsetY + B.y;
    float w = target->width, h = target->height;
    drawTargetTexture(target, 0, 0, w, h, 0, 0, w, h, w, h);
    drawOffsetX = drawOffsetY = 0;
    node->cacheDirty = 0;
    return count;
}

// =============================================================================================
// Filters

int32_t RenderCommandBuilder::drawWithFilters(DisplayObject* node, RenderState* state,
                                              float offsetX, float offsetY) {
    // Entries that named no filter record are passed over.
    std::vector<FilterRecord*> live;
    for (FilterRecord* filter : node->filters) {
        if (filter)
            live.push_back(filter);
    }
    const size_t liveCount = live.size();
    if (liveCount == 0)
        return hasClipRect(node) ? drawClipped(node, state, offsetX, offsetY)
                                 : traverse(node, state, offsetX, offsetY);

    FilterRecord* only = liveCount == 1 ? live[0] : nullptr;
    if (!node->mask && !isPlainContainer(node) && only &&
        (only->type == FilterColorTransform || (only->type == FilterCustom && !only->hasPadding))) {
        // Every draw of the node runs through the filter's program: no target needed.
        if (node->blendMode != currentBlendMode) {
            emitBlend(node->blendMode);
            currentBlendMode = node->blendMode;
        }
        FilterRecord* outer = state->filter;
        state->filter = only;
        int32_t count = hasClipRect(node) ? drawClipped(node, state, offsetX, offsetY)
                                          : traverse(node, state, offsetX, offsetY);
        state->filter = outer;
        return count;
    }

    float keptX = drawOffsetX, keptY = drawOffsetY;
    const Rect B = node->getBounds(false);
    RenderState* first = newRenderState(B.width, B.height);
    first->matrix = Matrix2D();
    first->alpha = 1;
    int32_t count;
    if (node->mask)
        count = drawWithBlendOrMask(node, first, -B.x, -B.y);
    else if (hasClipRect(node))
        count = drawClipped(node, first, -B.x, -B.y);
    else
        count = traverse(node, first, -B.x, -B.y);
    if (count < 1) {
        setRenderState(state);
    } else {
        if (node->blendMode != currentBlendMode) {
            emitBlend(node->blendMode);
            currentBlendMode = node->blendMode;
        }
        drawOffsetX = drawOffsetY = 0;
        RenderState* previous = first;
        for (size_t i = 0; i + 1 < liveCount; ++i) {
            RenderState* next = newRenderState(previous->width, previous->height);
            next->matrix = mirrored(previous->height);
            next->alpha = 1;
            drawTargetWithFilter(live[i], previous);
            if (previous != first)
                releaseRenderState(previous);
            previous = next;
            ++count;
        }
        setRenderState(state);
        state->savedMatrix = state->matrix;
        state->pendingOffsetX = B.x + offsetX;
        state->pendingOffsetY = B.y + offsetY;
        applyPendingOffset(state);
        concat(state, 1, 0, 0, -1, 0, previous->height);
        drawTargetWithFilter(live[liveCount - 1], previous);
        state->matrix = state->savedMatrix;
        ++count;
        if (previous != first)
            releaseRenderState(previous);
    }
    drawOffsetX = keptX;
    drawOffsetY = keptY;
    releaseRenderState(first);
    return count;
}

// =============================================================================================
// Blend modes and display-object masks

int32_t RenderCommandBuilder::drawWithBlendOrMask(DisplayObject* node, RenderState* state,
                                                  float offsetX, float offsetY) {
    bool scrolls;
    const Rect R = clipRectOf(node, scrolls);
    const bool clips = R.width > 0 && R.height > 0;
    DisplayObject* mask = node->mask;
    if (mask) {
        const Matrix2D& m = mask->getMatrix();
        if ((m.a == 0 && m.b == 0) || (m.c == 0 && m.d == 0))
            return 0;  // a mask that collapses an axis hides the node
    }
    // A scroll rectangle scrolls the content here as drawClipped does: the window stays at the
    // node's origin and the content moves by the rectangle's position.
    float ox = offsetX, oy = offsetY;
    if (scrolls) {
        ox -= R.x;
        oy -= R.y;
    }
    const bool hasChildren =
        isPlainContainer(node) && !static_cast<ContainerNode*>(node)->children.empty();
    if (!mask && !hasChildren) {
        if (clips)
            pushMaskRect(R.x + ox, R.y + oy, R.width, R.height);
        if (node->blendMode != currentBlendMode) {
            emitBlend(node->blendMode);
            currentBlendMode = node->blendMode;
        }
        int32_t count = traverse(node, state, ox, oy);
        if (clips)
            popMaskRect(R.x + ox, R.y + oy, R.width, R.height);
        return count;
    }

    const Rect B = node->getBounds(false);
    if (!(B.width > 0 && B.height > 0))
        return 0;
    RenderState* content = newRenderState(B.width, B.height);
    content->matrix = Matrix2D();
    int32_t count = traverse(node, content, -B.x, -B.y);
    if (mask) {
        RenderState* shape = newRenderState(B.width, B.height);
        Matrix2D m = mask->getConcatenatedMatrix();
        DisplayObject::getRelativeMatrix(mask, node, m);
        m.tx -= B.x;
        m.ty -= B.y;
        shape->matrix = m;
        count += traverse(mask, shape, 0, 0);
        content->matrix = mirrored(shape->height);
        setRenderState(content);
        if (currentBlendMode != 3) {
            emitBlend(3);
            currentBlendMode = 3;
        }
        // The content keeps its colour only where the mask drew.
        drawTargetTexture(shape, 0, 0, B.width, B.height, 0, 0, B.width, B.height, B.width, B.height);
        releaseRenderState(shape);
    }
    state->savedMatrix = state->matrix;
    const float alpha = state->alpha;
    setRenderState(state);
    if (count > 0) {
        if (node->blendMode != currentBlendMode) {
            emitBlend(node->blendMode);
            currentBlendMode = node->blendMode;
        }
        ++count;
        if (clips)
            pushMaskRect(R.x + ox, R.y + oy, R.width, R.height);
        concat(state, 1, 0, 0, -1, B.x + ox, B.y + oy + B.height);
        drawTargetTexture(content, 0, 0, B.width, B.height, 0, 0, B.width, B.height, B.width,
                          B.height);
        state->alpha = alpha;
        state->matrix = state->savedMatrix;
        if (clips)
            popMaskRect(R.x + ox, R.y + oy, R.width, R.height);
    }
    releaseRenderState(content);
    return count;
}

// =============================================================================================
// Clip rectangles

int32_t RenderCommandBuilder::drawClipped(DisplayObject* node, RenderState* state, float offsetX,
                                          float offsetY) {
    bool scrolls;
    const Rect R = clipRectOf(node, scrolls);
    if (!(R.width > 0 && R.height > 0))
        return 0;
    if (scrolls) {
        offsetX -= R.x;
        offsetY -= R.y;
    }
    const Matrix2D& m = state->matrix;
    int32_t count;
    if (!state->clipping && m.b == 0 && m.c == 0) {
        float x0 = R.x + offsetX, y0 = R.y + offsetY;
        float left, top, right, bottom;
        if (m.a == 1 && m.d == 1) {
            left = x0 + m.tx;
            top = y0 + m.ty;
            right = left + R.width;
            bottom = top + R.height;
        } else {
            float xa = x0 * m.a + m.tx, xb = (x0 + R.width) * m.a + m.tx;
            float ya = y0 * m.d + m.ty, yb = (y0 + R.height) * m.d + m.ty;
            left = std::min(xa, xb);
            right = std::max(xa, xb);
            top = std::min(ya, yb);
            bottom = std::max(ya, yb);
        }
        setScissorRect(state, left, -bottom, right - left, bottom - top);
        emitScissor(left, -bottom, right - left, bottom - top);
        state->clipping = 1;
        count = traverse(node, state, offsetX, offsetY);
        state->scissorEnabled = 0;
        state->scissorRect = Rect();
        emitNoScissor();
        state->clipping = 0;
    } else {
        drawOffsetX = offsetX;
        drawOffsetY = offsetY;
        pushMaskRect(R.x, R.y, R.width, R.height);
        count = traverse(node, state, offsetX, offsetY);
        drawOffsetX = offsetX;
        drawOffsetY = offsetY;
        popMaskRect(R.x, R.y, R.width, R.height);
        drawOffsetX = drawOffsetY = 0;
    }
    return count;
}

void RenderCommandBuilder::setScissorRect(RenderState* state, float x, float y, float width,
                                          float height) {
    if (state->scissorEnabled)
        return;
    state->scissorRect = Rect{x, y, width, height};
    state->scissorEnabled = 1;
}

void RenderCommandBuilder::pushMaskRect(float x, float y, float width, float height) {
    RenderState* S = currentState;
    if (S->stencilDepth == 0) {
        S->stencilEnabled = 1;
        emitStencilOn();
        emitClearBuffers(false, false, true);
    }
    int32_t ref = S->stencilDepth++;
    addQuad(false, 0, 0, width, height, x, y, width, height, width, height);
    write({RC_PUSH_MASK, ref});
}

void RenderCommandBuilder::popMaskRect(float x, float y, float width, float height) {
    RenderState* S = currentState;
    int32_t depth = --S->stencilDepth;
    if (depth == 0) {
        S->stencilEnabled = 0;
        emitStencilOff();
        return;
    }
    addQuad(false, 0, 0, width, height, x, y, width, height, width, height);
    write({RC_POP_MASK, depth});
}

}  // namespace velmo
