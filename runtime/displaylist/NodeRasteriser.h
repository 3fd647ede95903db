#pragma once
// Paints text and graphics nodes into their own textures with the renderer's text canvas, at the
// canvas scale (device pixels). A node is painted only when dirty; its texture is made by the
// first painting and repainted in place afterwards. Pictures larger than the largest texture are
// painted scaled down to it, text and graphics alike. Main thread only.

#include <cstdint>

#include "runtime/displaylist/RenderCommandBuilder.h"

namespace velmo {

struct GraphicsPath;
class TextCanvas;

class NodeRasteriser final : public NodePainter {
public:
    explicit NodeRasteriser(TextCanvas& canvas) : canvas(canvas) {}

    bool rasteriseText(TextNode& node) override;
    bool rasteriseGraphics(GraphicsNode& node) override;
    void setWholeTexture(bool whole) override;
    // Replays every path of the node on the canvas.
    void drawPaths(const GraphicsNode& node);
    // The canvas path of one record; a command code outside 1..4 ends it with an ERROR.
    void updatePath(const GraphicsPath& path);

    // Paintings since the count was last taken (the benchmark's figure per frame).
    uint64_t takePaintings() {
        uint64_t n = paintings;
        paintings = 0;
        return n;
    }

private:
    TextCanvas& canvas;
    uint64_t paintings = 0;
};

}  // namespace velmo
