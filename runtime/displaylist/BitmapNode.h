#pragma once
// A picture of a bitmap data (kind 1), drawn at its untrimmed frame's size unless a width or
// height is set (-1 means automatic), optionally sliced by a scale-9 grid into up to nine quads.
// On the stage it registers itself with its bitmap data, whose destruction then marks it dirty.

#include <vector>

#include "runtime/displaylist/BitmapData.h"
#include "runtime/displaylist/DisplayObject.h"
#include "runtime/displaylist/TextureRegion.h"

namespace velmo {

enum BitmapFillMode : int32_t {
    FillScale = 0,
    FillRepeat = 1,
    FillClip = 2,
};

class BitmapNode final : public DisplayObject {
public:
    BitmapNode();
    ~BitmapNode() override;

    void setWidth(float value) override;
    void setHeight(float value) override;
    float getWidth() override;
    float getHeight() override;
    void onAddToStage() override;
    void onRemoveFromStage() override;
    void getContentBounds(Rect& rect) override;

    // Binds the data (null: none), keeping the users of the old and new data right while on
    // the stage; rebinding the live data it already draws changes nothing. Marks the node dirty
    // and its quads for a rebuild in every case.
    void setTexture(BitmapData* data);
    // A negative width or height removes the grid.
    void setScale9Grid(const Rect& grid);
    // Rebuilds `quads` from the grid and the region (the renderer calls it while hasGrid and
    // quadsDirty are set, and clears quadsDirty afterwards).
    void updateQuads();

    // What the renderer reads of every bitmap first: one 64-byte line after the node's own.
    CountedRef<BitmapDataRef> bitmapData;
    TextureRegion region;
    int32_t fillMode = FillScale;
    uint8_t hasGrid = 0;
    uint8_t smoothing = 1;
    uint8_t quadsDirty = 1;
    uint8_t repeatCapWarned = 0;  // the repeat fill's tile cap was logged once
    Rect scale9Grid;
    std::vector<float> quads;  // grown by the first grid's updateQuads
    int32_t quadCount = 0;
};

}  // namespace velmo
