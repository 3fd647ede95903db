// The traversal: a subtree, depth first, into render commands and geometry. It carries the
// inherited transform, alpha and tint in the current state, emits one quad (or mesh) and one
// draw per visible piece, and hands nodes with filters, blend modes, masks, clip rectangles or
// cacheAsBitmap to the paths in RenderPaths.cpp. Every change made to the state during a visit
// is undone before it returns; the draw offset is (0, 0) between visits.

#include <algorithm>
#include <cmath>

#include "runtime/core/Logger.h"
#include "runtime/displaylist/BitmapBatchNode.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/ContainerNode.h"
#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/GraphicsContainerNode.h"
#include "runtime/displaylist/GraphicsNode.h"
#include "runtime/displaylist/MeshNode.h"
#include "runtime/displaylist/NodeTexture.h"
#include "runtime/displaylist/ParticleSystemNode.h"
#include "runtime/displaylist/RenderCommandBuilder.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo {

// Returns how many draws the subtree counted. A cacheAsBitmap node goes to drawCached before its
// cacheDirty flag is cleared here; any other node is marked clean as it is drawn.
int32_t RenderCommandBuilder::traverse(DisplayObject* node, RenderState* state, float offsetX,
                                       float offsetY) {
    if (node->cacheAsBitmap)
        return drawCached(node, state, offsetX, offsetY);
    node->cacheDirty = 0;
    switch (node->kind) {
    // Bitmap, batch and mesh drawing read the offset from drawOffsetX/Y rather than from
    // arguments; it is set back to zero right after, which keeps the offset at (0, 0) between
    // visits.
    case NodeKindBitmap:
        drawOffsetX = offsetX;
        drawOffsetY = offsetY;
        drawBitmapNode(node, state);
        drawOffsetX = drawOffsetY = 0;
        // Counts one even when the bitmap data is dead and nothing is drawn, or when a grid draws
        // several quads.
        return 1;
    case NodeKindText:
        return drawText(static_cast<TextNode*>(node), state, offsetX, offsetY);
    case NodeKindGraphics:
        return drawGraphics(static_cast<GraphicsNode*>(node), state, offsetX, offsetY);
    // Counts one however many particles are drawn.
    case NodeKindParticle:
        drawParticles(node, state, offsetX, offsetY);
        return 1;
    case NodeKindBitmapBatch: {
        drawOffsetX = offsetX;
        drawOffsetY = offsetY;
        int32_t count = drawBitmapBatch(node, state);
        drawOffsetX = drawOffsetY = 0;
        return count;
    }
    case NodeKindMesh: {
        drawOffsetX = offsetX;
        drawOffsetY = offsetY;
        int32_t count = drawMesh(node, state);
        drawOffsetX = drawOffsetY = 0;
        return count;
    }
    case NodeKindContainer:
    case NodeKindArmatureDisplay:
        return drawChildren(node, state, offsetX, offsetY);
    // The container's own graphics go first, so its children are drawn over them; graphics with no
    // paths are skipped.
    case NodeKindGraphicsContainer: {
        int32_t count = 0;
        GraphicsNode* graphics = static_cast<GraphicsContainerNode*>(node)->graphics;
        if (graphics && !graphics->paths.empty())
            count = drawGraphics(graphics, state, offsetX, offsetY);
        return count + drawChildren(node, state, offsetX, offsetY);
    }
    // Any other kind draws nothing and counts zero.
    default:
        return 0;
    }
}

// Draws the children in list order, so later ones land on top. Alpha multiplies down the tree: a
// parent state alpha of 0.5 and a child alpha of 0.4 give 0.2 for the child's subtree. After each
// child the parent's alpha, tint and, for a transformed child, matrix are put back, so siblings
// never see each other's state.
int32_t RenderCommandBuilder::drawChildren(DisplayObject* node, RenderState* state, float offsetX,
                                           float offsetY) {
    std::vector<DisplayObject*>& children = static_cast<ContainerNode*>(node)->children;
    const float alpha = state->alpha;
    const uint32_t tint = state->tint;
    int32_t count = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        DisplayObject* child = children[i];
        state->alpha = alpha * child->alpha;
        if (child->tint != 0xFFFFFF)
            state->tint = child->tint;  // a tint replaces, it does not mix
        // Filled only when the child is transformed; otherwise the matrix is left alone and never
        // restored.
        Matrix2D remembered;
        bool moved = child->transformed != 0;
        float childX, childY;
        // A transformed child folds its position plus the parent's offset into the matrix and is
        // drawn at minus its anchor in its own space. An untransformed child only adds offsets:
        // offset 10, x 5, anchor 2 gives childX 13.
        if (moved) {
            const Matrix2D& m = child->getMatrix();
            remembered = state->matrix;
            concat(state, m.a, m.b, m.c, m.d, child->x + offsetX, child->y + offsetY);
            childX = -child->anchorOffsetX;
            childY = -child->anchorOffsetY;
        } else {
            childX = offsetX + child->x - child->anchorOffsetX;
            childY = offsetY + child->y - child->anchorOffsetY;
        }
        // A node that is another's mask is drawn only through its owner.
        if (child->visible && child->alpha > 0 && !child->maskOwner) {
            // Any positive side of either rectangle counts, so a rectangle 0 wide but 20 high
            // still clips.
            bool clipRect = child->maskRect.width > 0 || child->maskRect.height > 0 ||
                            child->scrollRect.width > 0 || child->scrollRect.height > 0;
            // Filters win over blend mode and mask, which win over clipping. A mask counts only
            // while it is on stage.
            if (!child->filters.empty()) {
                count += drawWithFilters(child, state, childX, childY);
            } else if (child->blendMode != 0 || (child->mask && child->mask->onStage)) {
                count += drawWithBlendOrMask(child, state, childX, childY);
            } else {
                // A plain draw needs the normal blend mode; the command is emitted only when
                // currentBlendMode differs, so runs of plain children emit it once.
                if (currentBlendMode != 0) {
                    emitBlend(0);
                    currentBlendMode = 0;
                }
                count += clipRect ? drawClipped(child, state, childX, childY)
                                  : traverse(child, state, childX, childY);
            }
        }
        state->alpha = alpha;
        state->tint = tint;
        if (moved)
            state->matrix = remembered;
    }
    return count;
}

// =============================================================================================
// Bitmaps, batches, particles and meshes

void RenderCommandBuilder::emitBitmapDraw(const BitmapData* data, int32_t bitmapDataId,
                                          int32_t triangles, const RenderState* state) {
    // A null data draws with source kind 0.
    int32_t kind = data ? data->sourceKind : 0;
    // A filter in the state routes every draw of this data through the filtered command.
    if (state->filter)
        emitDrawFiltered(bitmapDataId, triangles, state->filter, kind);
    else
        emitDraw(bitmapDataId, kind, triangles);
}

// Records a smoothing change for the data's texture. A texture not made yet is made linear, so a
// nearest one is asked for before its first draw (it would otherwise be drawn smoothed once).
void RenderCommandBuilder::emitSmoothingIfChanged(BitmapData* data, uint8_t smoothing) {
    NodeTexture* texture = data->texture.get();
    if (texture ? texture->filterFlag == smoothing : smoothing == 1)
        return;
    // The flag is updated before the command, so later draws of the same texture with the same
    // smoothing emit nothing.
    if (texture)
        texture->filterFlag = smoothing;
    emitSmoothing(int32_t(data->id), smoothing);
}

// Dead bitmap data draws nothing. A grid draws its prepared quads; otherwise the fill mode chooses
// between clipping to the node, tiling, and stretching the region to the node's size.
void RenderCommandBuilder::drawBitmapNode(DisplayObject* node, RenderState* state) {
    auto* bitmap = static_cast<BitmapNode*>(node);
    BitmapData* data = liveBitmapData(bitmap->bitmapData);
    if (!data)
        return;
    const TextureRegion& r = bitmap->region;
    if (bitmap->hasGrid) {
        // Quads are rebuilt only when dirty. Each quad takes kQuadFloats floats, of which the
        // first ten go to addQuad, and each gets its own two-triangle draw.
        if (bitmap->quadsDirty) {
            bitmap->updateQuads();
            bitmap->quadsDirty = 0;
        }
        for (int32_t q = 0; q < bitmap->quadCount; ++q) {
            const float* f = bitmap->quads.data() + size_t(q) * kQuadFloats;
            addQuad(false, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]);
            emitBitmapDraw(data, int32_t(data->id), 2, state);
        }
        return;
    }
    if (bitmap->fillMode == FillClip) {
        // Drawn at natural size, cut to the node's size but never wider or taller than the
        // texture.
        float w = std::min(bitmap->getWidth(), r.textureWidth);
        float h = std::min(bitmap->getHeight(), r.textureHeight);
        drawClippedRegion(data, r, state, w, h, 0, 0, bitmap->smoothing);
        return;
    }
    if (bitmap->fillMode == FillRepeat) {
        drawRepeated(bitmap, data, state);
        return;
    }
    // Stretch factors are node size over texture size: width 200 on a texture 100 wide gives sx 2,
    // so a region offset of 5 lands at 10 and a width of 50 covers 100.
    float sx = bitmap->getWidth() / r.textureWidth;
    float sy = bitmap->getHeight() / r.textureHeight;
    drawBitmapRegion(data, r, state, r.bitmapX, r.bitmapY, r.bitmapWidth, r.bitmapHeight,
                     r.offsetX * sx, r.offsetY * sy, r.bitmapWidth * sx, r.bitmapHeight * sy,
                     bitmap->smoothing);
}

namespace {

// The whole tiles [first, last) of `count` along one axis that reach [low, high], a tile to
// spare on each side for the region's offset inside its tile.
struct TileSpan {
    // Inclusive first index.
    int64_t first = 0;
    // Exclusive last index; equal to first when no tile reaches the range.
    int64_t last = 0;
};

// Example: low 250, high 420, tile 100, count 10 gives first floor(2.5) − 1 = 1 and last ceil(4.2)
// + 1 = 6, tiles 1 to 5. Both ends are clamped to [0, count], so a range wholly past the strip
// (low 2000, high 2500) gives 10 and 10, no tiles.
TileSpan tilesReaching(double low, double high, double tile, double count) {
    double first = std::clamp(std::floor(low / tile) - 1, 0.0, count);
    double last = std::clamp(std::ceil(high / tile) + 1, 0.0, count);
    return {saturatingInt64(first), saturatingInt64(last)};
}

}  // namespace

// Tiles are counted by whole index and only those over the target are drawn: stepping a float
// by the tile's size stops moving once the size is below the float's precision (a main thread
// spinning for ever), and a long strip would otherwise cost a quad per tile off screen.
void RenderCommandBuilder::drawRepeated(BitmapNode* bitmap, BitmapData* data, RenderState* state) {
    const TextureRegion& r = bitmap->region;
    const double W = bitmap->getWidth(), H = bitmap->getHeight();
    const double tileW = r.textureWidth, tileH = r.textureHeight;
    // The negated test also turns away NaN sizes.
    if (!(W > 0 && H > 0 && tileW > 0 && tileH > 0))
        return;
    // The target's corners in the node's space; a matrix without an inverse draws nothing.
    const Matrix2D m = placedMatrix(0, 0, 1, 1);
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    if (!(std::isfinite(det) && det != 0))
        return;
    float surfaceW = 0, surfaceH = 0;
    // The surface's four corners are mapped back through the inverse of the placed matrix, and
    // their box in node space is the part of the strip that can show.
    surfaceSize(state, surfaceW, surfaceH);
    const double targetX[4] = {0, surfaceW, 0, surfaceW};
    const double targetY[4] = {0, 0, surfaceH, surfaceH};
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (int k = 0; k < 4; ++k) {
        const double dx = targetX[k] - m.tx, dy = targetY[k] - m.ty;
        // The inverse of the 2×2 part applied to the corner minus the translation.
        const double x = (m.d * dx - m.c * dy) / det, y = (m.a * dy - m.b * dx) / det;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // The strip holds ceil(W / tileW) columns: W 250 with tiles 100 wide gives 3, the last one
    // partial.
    const TileSpan columns = tilesReaching(minX, maxX, tileW, std::ceil(W / tileW));
    const TileSpan rows = tilesReaching(minY, maxY, tileH, std::ceil(H / tileH));
    const int64_t rowCount = rows.last - rows.first;
    // The product is taken in double so that two large spans cannot overflow an integer.
    const double wanted = double(columns.last - columns.first) * double(rowCount);
    if (!(wanted > 0))
        return;
    int64_t tiles = kMaxRepeatTiles;
    // Past the cap only kMaxRepeatTiles tiles are drawn, and the warning is logged once per node
    // through repeatCapWarned.
    if (wanted > double(kMaxRepeatTiles)) {
        if (!bitmap->repeatCapWarned)
            VELMO_LOGW("repeat fill of node %u: %.0f tiles over the target, only the first %lld drawn", bitmap->id,
                       wanted, static_cast<long long>(kMaxRepeatTiles));
        bitmap->repeatCapWarned = 1;
    } else {
        tiles = saturatingInt64(wanted);
    }
    // Column by column: with rowCount 3, k = 4 is column first + 1, row first + 1.
    for (int64_t k = 0; k < tiles; ++k) {
        const double x = double(columns.first + k / rowCount) * tileW;
        const double y = double(rows.first + k % rowCount) * tileH;
        // The last tile on each axis is trimmed to what remains: W 250 and x 200 give a width of
        // 50.
        drawClippedRegion(data, r, state, float(std::min(tileW, W - x)), float(std::min(tileH, H - y)), float(x),
                          float(y), bitmap->smoothing);
    }
}

void RenderCommandBuilder::drawClippedRegion(BitmapData* data, const TextureRegion& r,
                                             RenderState* state, float w, float h, float x,
                                             float y, uint8_t smoothing) {
    // The source is limited to the space left after the region's offset and drawn 1:1: bitmapWidth
    // 80, offsetX 10 and w 50 give srcW 40.
    float srcW = std::min(r.bitmapWidth, w - r.offsetX);
    float srcH = std::min(r.bitmapHeight, h - r.offsetY);
    drawBitmapRegion(data, r, state, r.bitmapX, r.bitmapY, srcW, srcH, r.offsetX + x,
                     r.offsetY + y, srcW, srcH, smoothing);
}

void RenderCommandBuilder::drawBitmapRegion(BitmapData* data, const TextureRegion& r,
                                            RenderState* state, float srcX, float srcY,
                                            float srcW, float srcH, float destX, float destY,
                                            float destW, float destH, uint8_t smoothing) {
    // A render buffer's texture has its first row at the bottom: its rows are mirrored in place.
    bool mirrored = data->sourceKind == BitmapSourceRenderBuffer;
    // Kept because the mirrored path zeroes the offsets after folding them into the matrix.
    float keptOffsetX = drawOffsetX, keptOffsetY = drawOffsetY;
    if (mirrored) {
        state->savedMatrix = state->matrix;
        state->pendingOffsetX = drawOffsetX;
        state->pendingOffsetY = drawOffsetY;
        // The offset goes into the matrix first, so the flip acts in the offset's space. The flip
        // maps y to 2·destY + destH − y, swapping destY with destY + destH.
        applyPendingOffset(state);
        concat(state, 1, 0, 0, -1, 0, 2 * destY + destH);
        drawOffsetX = drawOffsetY = 0;
    }
    // Region rotation is passed only as on or off.
    addQuad(r.rotated > 0, srcX, srcY, srcW, srcH, destX, destY, destW, destH, r.sourceWidth,
            r.sourceHeight);
    if (mirrored) {
        // Restored once the quad's geometry is recorded; the smoothing and draw commands that
        // follow use the restored state.
        state->matrix = state->savedMatrix;
        drawOffsetX = keptOffsetX;
        drawOffsetY = keptOffsetY;
    }
    emitSmoothingIfChanged(data, smoothing);
    emitBitmapDraw(data, int32_t(data->id), 2, state);
}

// Each particle gets a matrix of rotation and uniform scale at its position, shifted so that half
// the region's size, halved as whole numbers (bitmapWidth 31 gives cx 15), sits on that position.
void RenderCommandBuilder::drawParticles(DisplayObject* node, RenderState* state, float offsetX,
                                         float offsetY) {
    auto* emitter = static_cast<ParticleSystemNode*>(node);
    BitmapData* data = liveBitmapData(emitter->bitmapData);
    if (!data)
        return;
    const TextureRegion& r = emitter->region;
    float cx = float(saturatingInt(r.bitmapWidth) / 2), cy = float(saturatingInt(r.bitmapHeight) / 2);
    // A copy: drawing must not see the list change under it.
    std::vector<Particle*> particles = emitter->particles;
    for (Particle* particle : particles) {
        float k = particle->scale, degrees = particle->rotation;
        float s = 0, co = 1;
        // A whole turn keeps sin 0 and cos 1 and skips the trigonometry.
        if (!isWholeTurn(degrees)) {
            s = std::sin(degrees * kRadiansPerDegree);
            co = std::cos(degrees * kRadiansPerDegree);
        }
        Matrix2D m{co * k, s * k, -s * k, co * k, particle->x, particle->y};
        // Moves the pivot to the region's centre: with no rotation, scale 2 and cx 15, tx becomes
        // x − 30.
        if (cx != 0 || cy != 0) {
            m.tx -= m.a * cx + m.c * cy;
            m.ty -= m.b * cx + m.d * cy;
        }
        // Stored on the particle as well as used for drawing.
        particle->matrix = m;
        state->savedMatrix = state->matrix;
        // A separate copy: drawBitmapRegion overwrites savedMatrix for a render buffer's data, so
        // the restore cannot rely on it.
        Matrix2D kept = state->matrix;
        float alpha = state->alpha;
        concat(state, m.a, m.b, m.c, m.d, m.tx + offsetX, m.ty + offsetY);
        state->alpha = particle->alpha;  // replaces the inherited alpha
        drawBitmapRegion(data, r, state, r.bitmapX, r.bitmapY, r.bitmapWidth, r.bitmapHeight,
                         r.offsetX, r.offsetY, r.bitmapWidth, r.bitmapHeight, 1);
        state->alpha = alpha;
        state->matrix = kept;
    }
}

// Data that is dead or has sourceValue −1 draws nothing and counts zero. Each entry draws with its
// own bitmap data id and source kind 0, while smoothing is tracked against the batch's data.
// Returns the number of entries.
int32_t RenderCommandBuilder::drawBitmapBatch(DisplayObject* node, RenderState* state) {
    auto* batch = static_cast<BitmapBatchNode*>(node);
    BitmapData* data = liveBitmapData(batch->bitmapData);
    if (!data || data->sourceValue == -1)
        return 0;
    for (const BitmapBatchEntry& entry : batch->entries) {
        addQuad(false, entry.quad);
        emitSmoothingIfChanged(data, batch->smoothing);
        if (state->filter)
            emitDrawFiltered(int32_t(entry.bitmapDataId), 2, state->filter, 0);
        else
            emitDraw(int32_t(entry.bitmapDataId), 0, 2);
    }
    return int32_t(batch->entries.size());
}

int32_t RenderCommandBuilder::drawMesh(DisplayObject* node, RenderState* state) {
    auto* mesh = static_cast<MeshNode*>(node);
    // Draw entries are rebuilt only when the mesh is dirty.
    if (mesh->meshDirty)
        mesh->updateDrawEntry();
    for (const BitmapBatchEntry& entry : mesh->drawEntries) {
        // An entry addMesh refuses gets no draw but is still counted in the result.
        if (!addMesh(mesh->vertices, mesh->uvs, mesh->indices, entry.quad))
            continue;
        // Twelve indices give four triangles.
        int32_t triangles = int32_t(mesh->indices.size() / 3);
        if (state->filter)
            emitDrawFiltered(int32_t(entry.bitmapDataId), triangles, state->filter, 0);
        else
            emitDraw(int32_t(entry.bitmapDataId), 0, triangles);
    }
    // A nonzero customIndexFlagIndex names a word in the command list that is set to 1 once any
    // mesh has been visited, even one whose entries were all refused.
    if (list.customIndexFlagIndex != 0)
        list.words[list.customIndexFlagIndex] = 1;
    return int32_t(mesh->drawEntries.size());
}

// =============================================================================================
// Text and graphics

// A custom filter's program draws the picture straight from its texture and may read it by
// texture coordinates: such a picture is painted into a texture of its own, and one on a shared
// page is painted again.
bool RenderCommandBuilder::needsWholeTexture(const NodeTexture* texture, const RenderState* state,
                                             bool& repaint) {
    if (!state->filter || state->filter->type != FilterCustom)
        return false;
    // Any texture coordinate short of the full 0 to 1 range means the picture is one part of a
    // shared page. Without a custom filter the function answers false and leaves repaint
    // untouched.
    repaint = texture && (texture->u0 != 0 || texture->v0 != 0 || texture->u1 != 1 || texture->v1 != 1);
    return true;
}

void RenderCommandBuilder::addPictureQuad(const NodeTexture* texture, float x, float y, float w, float h) {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    // No texture, or an empty or inverted coordinate range, falls back to the full texture.
    if (texture && texture->u1 > texture->u0 && texture->v1 > texture->v0) {
        u0 = texture->u0, v0 = texture->v0, u1 = texture->u1, v1 = texture->v1;
    }
    // The texture's size in node units, so that the picture's part spans w × h.
    const float texW = w / (u1 - u0), texH = h / (v1 - v0);
    // Example: u0 0.25, u1 0.75 and w 100 give texW 200, so the source starts at 50 and spans 100.
    addQuad(false, u0 * texW, v0 * texH, w, h, x, y, w, h, texW, texH);
}

int32_t RenderCommandBuilder::drawText(TextNode* node, RenderState* state, float offsetX,
                                       float offsetY) {
    // Only the value 1 runs prepareDraw; other nonzero values still repaint below.
    if (node->textureDirty == 1)
        node->prepareDraw();
    float left = node->textRect[0], top = node->textRect[1];
    float right = node->textRect[2], bottom = node->textRect[3];
    // An empty rect or no draw records counts zero and leaves the draw offset untouched.
    if (right <= 0 || bottom <= 0 || node->drawRecords.empty())
        return 0;
    drawOffsetX = offsetX;
    drawOffsetY = offsetY;
    float w = right - left, h = bottom - top;
    // Painted first: where the picture lands in its texture places the quad's corners.
    bool repaint = false;
    const bool whole = needsWholeTexture(node->texture.get(), state, repaint);
    if (repaint)
        node->textureDirty = 1;
    if (node->textureDirty != 0) {
        // Whole-texture mode holds for this one rasterisation only and is switched off right
        // after.
        painter->setWholeTexture(whole);
        node->textReady = painter->rasteriseText(*node);
        painter->setWholeTexture(false);
    }
    // The quad goes in after painting, since painting can move where the picture sits in its
    // texture.
    addPictureQuad(node->texture.get(), left, top, w, h);
    if (state->filter)
        emitDrawTextFiltered(node->id, 2, state->filter);
    else
        emitDrawText(node->id, 2);
    drawOffsetX = drawOffsetY = 0;
    return 1;
}

int32_t RenderCommandBuilder::drawGraphics(GraphicsNode* graphics, RenderState* state,
                                           float offsetX, float offsetY) {
    const Rect& b = graphics->bounds;
    // The negated test also skips NaN bounds.
    if (!(b.width > 0 && b.height > 0))
        return 0;
    drawOffsetX = offsetX;
    drawOffsetY = offsetY;
    bool repaint = false;
    const bool whole = needsWholeTexture(graphics->texture.get(), state, repaint);
    if (repaint)
        graphics->graphicsDirty = 1;
    if (graphics->graphicsDirty != 0) {
        painter->setWholeTexture(whole);
        graphics->graphicsReady = painter->rasteriseGraphics(*graphics);
        painter->setWholeTexture(false);
    }
    addPictureQuad(graphics->texture.get(), b.x, b.y, b.width, b.height);
    // Graphics draws are keyed by the owning node's id, not by an id of the graphics itself.
    if (state->filter)
        emitDrawGraphicsFiltered(graphics->ownerId, 2, state->filter);
    else
        emitDrawGraphics(graphics->ownerId, 2);
    drawOffsetX = drawOffsetY = 0;
    return 1;
}

}  // namespace velmo
