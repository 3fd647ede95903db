/*
 * Keeps a mesh's arrays, size and one bound bitmap data; every change marks the node dirty and
 * sets meshDirty. `updateDrawEntry` later turns the bound data's region into a single draw entry,
 * scaled to the node's size.
 */
#include "runtime/displaylist/MeshNode.h"

#include <cstring>

namespace velmo {

MeshNode::MeshNode() : DisplayObject(NodeKindMesh) {
    // -1 is "automatic": the getters then fall back to the region's bitmap size while the data is
    // live, else 0.
    width = -1;
    height = -1;
}

void MeshNode::setWidth(float value) {
    width = value;
    markDirty(this, true);
    meshDirty = 1;
}

void MeshNode::setHeight(float value) {
    height = value;
    markDirty(this, true);
    meshDirty = 1;
}

float MeshNode::getWidth() {
    if (width != -1)
        return width;
    return liveBitmapData(bitmapData) ? region.bitmapWidth : 0;
}

float MeshNode::getHeight() {
    if (height != -1)
        return height;
    return liveBitmapData(bitmapData) ? region.bitmapHeight : 0;
}

void MeshNode::getContentBounds(Rect& rect) { rect = {0, 0, getWidth(), getHeight()}; }

void MeshNode::setTexture(BitmapData* data) {
    // A null data pointer leaves the reference empty, so the getters report 0 and no entry is
    // built.
    bitmapData = CountedRef<BitmapDataRef>(data ? data->ref : nullptr);
    markDirty(this, true);
    meshDirty = 1;
    invalidateParentArmatureBounds();
}

void MeshNode::setArray(MeshArray which, const void* words, uint32_t count) {
    void* target = nullptr;
    switch (which) {
    case Vertices:
        vertices.resize(count);
        target = vertices.data();
        break;
    case Uvs:
        uvs.resize(count);
        target = uvs.data();
        break;
    case Indices:
        indices.resize(count);
        target = indices.data();
        break;
    }
    // Each element is one 4-byte word; a count of 0 empties the array and skips the copy, since
    // its storage may be null.
    if (count)
        memcpy(target, words, size_t(count) * 4);
    markDirty(this, true);
    meshDirty = 1;
    invalidateParentArmatureBounds();
}

void MeshNode::updateDrawEntry() {
    // Cleared before the data check, so a node without live data draws nothing until data arrives.
    drawEntries.clear();
    markDirty(this, true);
    BitmapData* data = liveBitmapData(bitmapData);
    if (!data)
        return;
    const TextureRegion& r = region;
    // Example: node width 200 over textureWidth 100 gives sx 2, doubling the drawn offset and
    // size; the first four source values stay unscaled.
    float sx = getWidth() / r.textureWidth;
    float sy = getHeight() / r.textureHeight;
    BitmapBatchEntry entry;
    entry.bitmapDataId = data->id;
    const float quad[kQuadFloats] = {r.bitmapX,      r.bitmapY,      r.bitmapWidth,      r.bitmapHeight,
                                     r.offsetX * sx, r.offsetY * sy, r.bitmapWidth * sx, r.bitmapHeight * sy,
                                     r.sourceWidth,  r.sourceHeight};
    memcpy(entry.quad, quad, sizeof quad);
    drawEntries.push_back(entry);
    markDirty(this, true);
    meshDirty = 0;
}

}  // namespace velmo
