#pragma once
// A textured triangle mesh (kind 6): vertex and texture coordinates and indices as the script
// sent them, drawn with one bitmap data's picture. Its size is the picture's trimmed size unless
// a width or height is set (-1 means automatic).

#include <vector>

#include "runtime/displaylist/BitmapData.h"
#include "runtime/displaylist/DisplayObject.h"
#include "runtime/displaylist/TextureRegion.h"

namespace velmo {

class MeshNode : public DisplayObject {
public:
    MeshNode();

    void setWidth(float value) override;
    void setHeight(float value) override;
    float getWidth() override;
    float getHeight() override;
    void getContentBounds(Rect& rect) override;

    // Binds the data (null: none); the draw entry is rebuilt.
    void setTexture(BitmapData* data);
    // The vertex, texture coordinate or index words, copied as they are (any alignment).
    enum MeshArray { Vertices, Uvs, Indices };
    void setArray(MeshArray which, const void* words, uint32_t count);
    // Rebuilds the draw entry from the region, scaled to the node's size (the renderer calls it
    // while meshDirty is set). Without live data nothing is built and meshDirty stays.
    void updateDrawEntry();

    std::vector<float> vertices;  // x, y pairs
    std::vector<float> uvs;       // u, v pairs
    std::vector<uint32_t> indices;  // the words the script sent (integers written as floats)
    CountedRef<BitmapDataRef> bitmapData;
    TextureRegion region;
    std::vector<BitmapBatchEntry> drawEntries;
    uint8_t meshDirty = 1;
};

}  // namespace velmo
