#pragma once
// Many pictures of one bitmap data in one node (kind 5): each entry is a quad the script
// computed. Its width and height are the plain fields, 0 until set.

#include <vector>

#include "runtime/displaylist/BitmapData.h"
#include "runtime/displaylist/DisplayObject.h"
#include "runtime/displaylist/TextureRegion.h"

namespace velmo {

class BitmapBatchNode : public DisplayObject {
public:
    BitmapBatchNode() : DisplayObject(NodeKindBitmapBatch) {}

    // (destX, destY) of the last entry, or (0, 0) without entries, with the node's width and
    // height.
    void getContentBounds(Rect& rect) override;

    // Clears the entries, binds the data (null: none) and appends one entry per ten floats at
    // `quadFloats` (any alignment) while the data is live (without it the records are dropped).
    void setEntries(BitmapData* data, const void* quadFloats, uint32_t quadCount);

    CountedRef<BitmapDataRef> bitmapData;
    std::vector<BitmapBatchEntry> entries;
    uint8_t smoothing = 1;
};

}  // namespace velmo
