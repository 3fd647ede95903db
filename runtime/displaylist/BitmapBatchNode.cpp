/*
 * Loads a batch node's entries from packed script quads, tagging each with the bound data's id,
 * and measures its bounds from the last entry.
 */
#include "runtime/displaylist/BitmapBatchNode.h"

#include <cstring>

namespace velmo {

void BitmapBatchNode::getContentBounds(Rect& rect) {
    float left = 0, top = 0;
    if (!entries.empty()) {
        left = entries.back().quad[4];
        top = entries.back().quad[5];
    }
    rect = {left, top, width, height};
}

void BitmapBatchNode::setEntries(BitmapData* data, const void* quadFloats, uint32_t quadCount) {
    entries.clear();
    markDirty(this, true);
    bitmapData = CountedRef<BitmapDataRef>(data ? data->ref : nullptr);
    if (!data)
        return;
    entries.resize(quadCount);
    for (uint32_t i = 0; i < quadCount; ++i) {
        entries[i].bitmapDataId = data->id;
        // Each record is copied bytewise at an offset of i quad sizes, so the source floats need
        // no alignment.
        memcpy(entries[i].quad, static_cast<const char*>(quadFloats) + size_t(i) * sizeof entries[i].quad,
               sizeof entries[i].quad);
    }
}

}  // namespace velmo
