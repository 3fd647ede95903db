#pragma once
// Where a picture lies in its texture, and the ten-float quad in which bitmaps, scale-9 grids,
// batches and meshes hand pictures to the renderer.

#include <cstdint>

namespace velmo {

// Eleven words as command 167 sends them. bitmapX/Y/Width/Height: the picture's rectangle in the
// texture; offsetX/Y: its offset inside its untrimmed frame; textureWidth/Height: the untrimmed
// frame's size; sourceWidth/Height: the whole texture's size. All zero until the first 167.
struct TextureRegion {
    float bitmapX = 0;
    float bitmapY = 0;
    float bitmapWidth = 0;
    float bitmapHeight = 0;
    float offsetX = 0;
    float offsetY = 0;
    float textureWidth = 0;
    float textureHeight = 0;
    float sourceWidth = 0;
    float sourceHeight = 0;
    uint32_t rotated = 0;
};

// sourceX, sourceY, sourceWidth, sourceHeight (a rectangle in the texture), destX, destY,
// destWidth, destHeight (a rectangle in the node's space), textureSourceWidth and
// textureSourceHeight (the whole texture's size).
constexpr int kQuadFloats = 10;

struct BitmapBatchEntry {
    uint32_t bitmapDataId = 0;
    float quad[kQuadFloats] = {};
};

}  // namespace velmo
