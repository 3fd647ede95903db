/*
 * While width or height is -1, the node's size falls back to the bound region's untrimmed texture
 * size. While on the stage, its id is kept in the bound data's users list. updateQuads cuts the
 * picture along the scale-9 grid into up to nine source/destination quads. Every size, texture or
 * grid setter marks the node dirty and flags the quads for a rebuild.
 */
#include "runtime/displaylist/BitmapNode.h"

namespace velmo {

BitmapNode::BitmapNode() : DisplayObject(NodeKindBitmap) {
    width = -1;
    height = -1;
}

BitmapNode::~BitmapNode() {
    // Only a node on the stage was added as a user, so only then is there an entry to remove.
    if (BitmapData* data = liveBitmapData(bitmapData); data && onStage)
        data->removeUser(int32_t(id));
}

void BitmapNode::setWidth(float value) {
    width = value;
    markDirty(this, true);
    quadsDirty = 1;
}

void BitmapNode::setHeight(float value) {
    height = value;
    markDirty(this, true);
    quadsDirty = 1;
}

float BitmapNode::getWidth() {
    if (width != -1)
        return width;
    // Without live data the automatic size is 0, whatever frame the region still describes.
    return liveBitmapData(bitmapData) ? region.textureWidth : 0;
}

float BitmapNode::getHeight() {
    if (height != -1)
        return height;
    return liveBitmapData(bitmapData) ? region.textureHeight : 0;
}

void BitmapNode::onAddToStage() {
    onStage = 1;
    if (BitmapData* data = liveBitmapData(bitmapData))
        data->addUser(int32_t(id));
}

void BitmapNode::onRemoveFromStage() {
    onStage = 0;
    if (BitmapData* data = liveBitmapData(bitmapData))
        data->removeUser(int32_t(id));
}

void BitmapNode::getContentBounds(Rect& rect) { rect = {0, 0, getWidth(), getHeight()}; }

void BitmapNode::setTexture(BitmapData* data) {
    BitmapData* old = liveBitmapData(bitmapData);
    // Rebinds unless data is the live record already bound; a cell whose record died is always
    // replaced.
    if (!(old && data == old)) {
        CountedRef<BitmapDataRef> previous = std::move(bitmapData);
        bitmapData = CountedRef<BitmapDataRef>(data ? data->ref : nullptr);
        if (onStage) {
            if (old && old != data)
                old->removeUser(int32_t(id));
            if (data)
                data->addUser(int32_t(id));
        }
    }
    markDirty(this, true);
    quadsDirty = 1;
    invalidateParentArmatureBounds();
}

void BitmapNode::setScale9Grid(const Rect& grid) {
    if (grid.width < 0 || grid.height < 0) {
        hasGrid = 0;
    } else {
        scale9Grid = grid;
        hasGrid = 1;
    }
    markDirty(this, true);
    quadsDirty = 1;
}

void BitmapNode::updateQuads() {
    quads.clear();
    quadCount = 0;
    const TextureRegion& r = region;
    // The frame's trimmed margin is taken off the size: texture width 100, bitmap width 80 and
    // node width 200 give drawnWidth 180.
    float drawnWidth = getWidth() - (r.textureWidth - r.bitmapWidth);
    float drawnHeight = getHeight() - (r.textureHeight - r.bitmapHeight);
    float gridWidth = scale9Grid.width, gridHeight = scale9Grid.height;
    // Grid edges are given in the untrimmed frame; subtracting the trim offset makes them
    // bitmap-relative, e.g. grid x 10 with offsetX 4 gives left 6.
    float left = scale9Grid.x - r.offsetX;
    float top = scale9Grid.y - r.offsetY;
    // Source sizes of the left column and top row. A zero-size grid line is one unit wide; at
    // or past the picture's far edge it moves in by one so that it stays inside.
    float sourceLeft = left, sourceTop = top;
    if (gridHeight == 0) {
        gridHeight = 1;
        if (top >= r.bitmapHeight)
            sourceTop = top - 1;
    }
    if (gridWidth == 0) {
        gridWidth = 1;
        if (left >= r.bitmapWidth)
            sourceLeft = left - 1;
    }
    float right = r.bitmapWidth - sourceLeft - gridWidth;
    float bottom = r.bitmapHeight - sourceTop - gridHeight;
    auto addQuad = [&](float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh) {
        quads.insert(quads.end(), {sx, sy, sw, sh, dx, dy, dw, dh, r.sourceWidth, r.sourceHeight});
        ++quadCount;
    };
    // E.g. sourceTop 30 and bottom 30 against drawnHeight 50 need 60, more than 50.
    if (sourceTop + bottom > drawnHeight || sourceLeft + right > drawnWidth) {
        // The borders alone do not fit: the picture is drawn whole.
        addQuad(r.bitmapX, r.bitmapY, r.bitmapWidth, r.bitmapHeight, r.offsetX, r.offsetY, drawnWidth, drawnHeight);
        return;
    }
    const float sourceX[3] = {r.bitmapX, r.bitmapX + sourceLeft, r.bitmapX + sourceLeft + gridWidth};
    const float sourceW[3] = {sourceLeft, gridWidth, right};
    const float sourceY[3] = {r.bitmapY, r.bitmapY + sourceTop, r.bitmapY + sourceTop + gridHeight};
    const float sourceH[3] = {sourceTop, gridHeight, bottom};
    // The right column is pinned to the drawn far edge, so only the middle column stretches.
    const float destX[3] = {r.offsetX, r.offsetX + left, r.offsetX + drawnWidth - right};
    const float destW[3] = {left, drawnWidth - left - right, right};
    const float destY[3] = {r.offsetY, r.offsetY + top, r.offsetY + drawnHeight - bottom};
    const float destH[3] = {top, drawnHeight - top - bottom, bottom};
    for (int row = 0; row < 3; ++row) {
        // The negated test also skips NaN sizes; a grid at x 0 with offsetX 0 empties the left
        // column, giving six quads.
        if (!(sourceH[row] > 0))
            continue;
        for (int column = 0; column < 3; ++column) {
            if (!(sourceW[column] > 0))
                continue;
            addQuad(sourceX[column], sourceY[row], sourceW[column], sourceH[row], destX[column], destY[row],
                    destW[column], destH[row]);
        }
    }
}

}  // namespace velmo
