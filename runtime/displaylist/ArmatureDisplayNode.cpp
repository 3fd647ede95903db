/*
 * Unites the bitmap and mesh children's local pictures, each transformed by that child's matrix,
 * into the container's content bounds. The cached rectangle is reused while boundsDirty stays
 * zero.
 */
#include "runtime/displaylist/ArmatureDisplayNode.h"

#include <algorithm>

#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/MeshNode.h"

namespace velmo {

namespace {

// A child's picture in its own space: a bitmap's untrimmed frame, a mesh's vertex box. False for
// children that add nothing (other kinds, no live picture, no vertex pair).
bool childPictureRect(DisplayObject* child, Rect& local) {
    if (child->kind == NodeKindBitmap) {
        auto* bitmap = static_cast<BitmapNode*>(child);
        if (!liveBitmapData(bitmap->bitmapData))
            return false;
        local = {0, 0, bitmap->region.textureWidth, bitmap->region.textureHeight};
        return true;
    }
    if (child->kind == NodeKindMesh) {
        auto* mesh = static_cast<MeshNode*>(child);
        // An odd trailing coordinate is ignored. With vertices (10,5) and (30,-2) the box becomes
        // {10, -2, 20, 7}.
        size_t pairs = mesh->vertices.size() / 2;
        if (!liveBitmapData(mesh->bitmapData) || pairs == 0)
            return false;
        float minX = 999999, minY = 999999, maxX = -999999, maxY = -999999;
        for (size_t i = 0; i < pairs; ++i) {
            minX = std::min(minX, mesh->vertices[2 * i]);
            maxX = std::max(maxX, mesh->vertices[2 * i]);
            minY = std::min(minY, mesh->vertices[2 * i + 1]);
            maxY = std::max(maxY, mesh->vertices[2 * i + 1]);
        }
        local = {minX, minY, maxX - minX, maxY - minY};
        return true;
    }
    return false;
}

}  // namespace

void ArmatureDisplayNode::getContentBounds(Rect& rect) {
    if (!boundsDirty) {
        rect = contentBounds;
        return;
    }
    // Cleared before the walk. Whatever rect holds afterwards becomes the cache, so when no child
    // contributes, the caller's incoming rect is stored and returned until the flag is set again.
    boundsDirty = 0;
    BoundsUnion merged;
    for (DisplayObject* child : children) {
        Rect local;
        if (childPictureRect(child, local))
            merged.add(transformBounds(child->getMatrix(), local));
    }
    if (!merged.empty())
        rect = merged.rect();
    contentBounds = rect;
}

}  // namespace velmo
