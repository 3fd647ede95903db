#pragma once
// Vector drawing (kind 3): the game's drawing calls (fills, line styles, moves, lines, curves,
// rectangles, circles, ellipses, arcs) become a list of path records, and a box of everything
// drawn is kept as the node's bounds. The rasteriser draws the list into a cached texture. A
// graphics container owns one such node for its own drawing; a text node owns one for its
// decorations.
//
// The box grows from extents that start at (4096, 4096, -4096, -4096), widened by the stroke
// margins of the current line style; the pen is included lazily ("include last position"), so a
// move alone widens nothing. `clear` starts the box afresh: a node redrawn every frame at moving
// places would otherwise make its texture grow without end.

#include <memory>
#include <vector>

#include "runtime/displaylist/CountedRef.h"
#include "runtime/displaylist/DisplayObject.h"
#include "runtime/displaylist/GraphicsPath.h"
#include "runtime/displaylist/NodeTexture.h"

namespace velmo {

class GraphicsNode : public DisplayObject {
public:
    // Owned by itself (its handle) until a container takes it as its own graphics.
    GraphicsNode();

    // The box of everything drawn.
    void getContentBounds(Rect& rect) override;

    // Each drawing operation extends the current fill and the current stroke (whichever exist,
    // in that order), moves the pen and extends the box; then the node is marked for redrawing.
    void beginFill(uint32_t rgb, float alpha);
    // `words`: the six matrix floats and `count` (ratio, colour) pairs, as sent (any alignment).
    void beginGradientFill(uint32_t gradientType, uint32_t count, const void* words);
    void endFill();
    void lineStyle(int32_t thickness, uint32_t rgb, float alpha);
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void curveTo(float controlX, float controlY, float anchorX, float anchorY);
    void cubicCurveTo(float control1X, float control1Y, float control2X, float control2Y, float anchorX,
                      float anchorY);
    void drawRect(float x, float y, float width, float height);
    void drawRoundRect(float x, float y, float width, float height, float ellipseWidth, float ellipseHeight);
    void drawCircle(float x, float y, float radius);
    void drawEllipse(float x, float y, float width, float height);
    void drawArc(float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise);
    // Destroys every path and forgets the current fill and stroke; the box, margins and lazy pen
    // start afresh (the pen stays where it is).
    void clear();
    // Drops the cached texture and asks for a redraw; the paths stay.
    void dispose();

    uint32_t ownerId = 0;
    Rect bounds;
    CountedRef<NodeTexture> texture;
    uint32_t graphicsDirty = 0;
    uint8_t graphicsReady = 0;  // the last rasterisation filled the texture
    GraphicsPath* currentFill = nullptr;
    StrokePath* currentStroke = nullptr;
    float penX = 0;
    float penY = 0;
    float minX = kInitialMin;
    float minY = kInitialMin;
    float maxX = kInitialMax;
    float maxY = kInitialMax;
    int32_t topLeftMargin = 0;
    int32_t bottomRightMargin = 0;
    uint8_t includeLastPosition = 1;
    std::vector<std::unique_ptr<GraphicsPath>> paths;

private:
    // Extents start past any point a game draws, so the first point sets them.
    static constexpr float kInitialMin = 4096;
    static constexpr float kInitialMax = -4096;

    void extend(float x, float y);
    void updatePosition(float x, float y);
    void extendByArc(float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise);
    void changed();
    // The new fill or stroke starts at the pen.
    void startAtPen(GraphicsPath& path) { path.moveTo(penX, penY); }
    template <typename Draw>
    void eachCurrentPath(Draw draw) {
        if (currentFill)
            draw(*currentFill);
        if (currentStroke)
            draw(*currentStroke);
    }
};

}  // namespace velmo
