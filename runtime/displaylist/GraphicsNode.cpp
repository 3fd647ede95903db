/*
 * Records drawing commands into fill and stroke paths and keeps a running box of everything drawn.
 * Each command is passed to the current fill and the current stroke, then widens the min and max
 * by the points it touches plus the line style's margins, and calls changed, which flags the
 * graphics for redraw and marks this node's cached bitmaps and its ancestors' as dirty. The pen
 * follows the last point drawn; after a moveTo, its point joins the box only once something is
 * drawn from it. clear empties the paths and resets the box.
 */
#include "runtime/displaylist/GraphicsNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace velmo {

// A lone graphics node is its own owner; a graphics container overwrites this with its own id.
GraphicsNode::GraphicsNode() : DisplayObject(NodeKindGraphics) { ownerId = id; }

// Replaces `rect` with the box instead of merging into it.
void GraphicsNode::getContentBounds(Rect& rect) { rect = bounds; }

void GraphicsNode::changed() {
    graphicsDirty = 1;
    markDirty(this, true);
}

void GraphicsNode::extend(float x, float y) {
    minX = std::min(minX, x - float(topLeftMargin));
    maxX = std::max(maxX, x + float(bottomRightMargin));
    minY = std::min(minY, y - float(topLeftMargin));
    maxY = std::max(maxY, y + float(bottomRightMargin));
    // Width and height are rounded up: minX −0.5 and maxX 10.2 give width 11.
    bounds = {minX, minY, std::ceil(maxX - minX), std::ceil(maxY - minY)};
}

void GraphicsNode::updatePosition(float x, float y) {
    // Adds the point a moveTo left, once, before the first point drawn from it.
    if (!includeLastPosition) {
        extend(penX, penY);
        includeLastPosition = 1;
    }
    penX = x;
    penY = y;
    extend(x, y);
}

void GraphicsNode::beginFill(uint32_t rgb, float alpha) {
    auto fill = std::make_unique<FillPath>(packGraphicsColour(rgb, alpha));
    currentFill = fill.get();
    // Under the current stroke, so that the stroke is drawn over it.
    auto at = paths.end();
    if (currentStroke)
        at = std::find_if(paths.begin(), paths.end(), [&](const auto& path) { return path.get() == currentStroke; });
    paths.insert(at, std::move(fill));
    // Called only when another path already exists.
    if (paths.size() >= 2)
        startAtPen(*currentFill);
    changed();
}

void GraphicsNode::beginGradientFill(uint32_t gradientType, uint32_t count, const void* words) {
    auto fill = std::make_unique<GradientFillPath>();
    fill->gradientType = gradientType;
    // The block has 6 + 2·count 4-byte words, copied as given; count 3 gives 12 words and a
    // dataSize of 48. Unlike beginFill, the gradient goes at the end of the paths, over any
    // current stroke.
    fill->data.resize(6 + 2 * size_t(count));
    fill->dataSize = uint32_t(fill->data.size() * 4);
    memcpy(fill->data.data(), words, fill->data.size() * 4);
    currentFill = fill.get();
    paths.push_back(std::move(fill));
    if (paths.size() >= 2)
        startAtPen(*currentFill);
    changed();
}

void GraphicsNode::endFill() {
    currentFill = nullptr;
    changed();
}

void GraphicsNode::lineStyle(int32_t thickness, uint32_t rgb, float alpha) {
    // A thickness below 1 ends stroking and drops the margins for later points.
    if (thickness < 1) {
        currentStroke = nullptr;
        topLeftMargin = 0;
        bottomRightMargin = 0;
        changed();
        return;
    }
    // Half the line lies outside the path; thin lines lean to the bottom right.
    if (thickness == 1) {
        topLeftMargin = 0;
        bottomRightMargin = 1;
    } else if (thickness == 3) {
        topLeftMargin = 1;
        bottomRightMargin = 2;
    } else {
        // Thickness 2 gives 1 on each side, 4 gives 2, and 5 gives ceil(2.5) = 3.
        topLeftMargin = int32_t(std::ceil(thickness * 0.5));
        bottomRightMargin = topLeftMargin;
    }
    auto stroke = std::make_unique<StrokePath>(thickness, packGraphicsColour(rgb, alpha));
    currentStroke = stroke.get();
    paths.push_back(std::move(stroke));
    startAtPen(*currentStroke);
    changed();
}

void GraphicsNode::moveTo(float x, float y) {
    eachCurrentPath([&](GraphicsPath& path) { path.moveTo(x, y); });
    penX = x;
    penY = y;
    includeLastPosition = 0;
    changed();
}

void GraphicsNode::lineTo(float x, float y) {
    eachCurrentPath([&](GraphicsPath& path) { path.lineTo(x, y); });
    updatePosition(x, y);
    changed();
}

void GraphicsNode::curveTo(float controlX, float controlY, float anchorX, float anchorY) {
    eachCurrentPath([&](GraphicsPath& path) { path.curveTo(controlX, controlY, anchorX, anchorY); });
    extend(controlX, controlY);
    extend(anchorX, anchorY);
    updatePosition(anchorX, anchorY);
    changed();
}

void GraphicsNode::cubicCurveTo(float control1X, float control1Y, float control2X, float control2Y, float anchorX,
                                float anchorY) {
    eachCurrentPath([&](GraphicsPath& path) {
        path.cubicCurveTo(control1X, control1Y, control2X, control2Y, anchorX, anchorY);
    });
    extend(control1X, control1Y);
    extend(control2X, control2Y);
    extend(anchorX, anchorY);
    updatePosition(anchorX, anchorY);
    changed();
}

void GraphicsNode::drawRect(float x, float y, float width, float height) {
    eachCurrentPath([&](GraphicsPath& path) { path.rectangle(x, y, width, height); });
    // Only the far corner is extended here; updatePosition adds the near corner and moves the pen
    // there.
    extend(x + width, y + height);
    updatePosition(x, y);
    changed();
}

void GraphicsNode::drawRoundRect(float x, float y, float width, float height, float ellipseWidth,
                                 float ellipseHeight) {
    eachCurrentPath([&](GraphicsPath& path) {
        path.roundRectangle(x, y, width, height, ellipseWidth, ellipseHeight);
    });
    extend(x, y);
    extend(x + width, y + height);
    // The pen ends on the right edge, one corner radius above the bottom: height 20 with
    // ellipseHeight 8 leaves it at y + 16.
    float radiusY = ellipseHeight == 0 ? ellipseWidth * 0.5f : ellipseHeight * 0.5f;
    updatePosition(x + width, y + height - radiusY);
    changed();
}

void GraphicsNode::drawCircle(float x, float y, float radius) {
    eachCurrentPath([&](GraphicsPath& path) { path.arc(x, y, radius, radius, 0, kGraphicsTwoPi, false); });
    // The box is one pixel wider at the top left and two at the bottom right: radius 10 at (0, 0)
    // reaches (−11, −11) and (12, 12).
    extend(x - radius - 1, y - radius - 1);
    extend(x + radius + 2, y + radius + 2);
    updatePosition(x + radius, y);
    changed();
}

void GraphicsNode::drawEllipse(float x, float y, float width, float height) {
    float rx = width / 2, ry = height / 2;
    eachCurrentPath([&](GraphicsPath& path) { path.arc(x + rx, y + ry, rx, ry, 0, kGraphicsTwoPi, false); });
    extend(x - 1, y - 1);
    extend(x + width + 2, y + height + 2);
    updatePosition(x + width, y + height * 0.5f);
    changed();
}

void GraphicsNode::drawArc(float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise) {
    // The direction decides which way round: the end moves by a full turn when it lies behind.
    double directedEnd = endAngle;
    // Clockwise from π to 0 becomes π to 2π, a half turn; anticlockwise from 0 to π ends at −π.
    if (!anticlockwise && endAngle <= startAngle)
        directedEnd += 2 * std::numbers::pi;
    else if (anticlockwise && endAngle >= startAngle)
        directedEnd -= 2 * std::numbers::pi;
    eachCurrentPath([&](GraphicsPath& path) {
        // Each path gets the node's pen before the arc.
        path.penX = penX;
        path.penY = penY;
        path.arc(x, y, radius, radius, startAngle, float(directedEnd), anticlockwise);
    });
    // The box is measured from the angles as given, not the turned end.
    extendByArc(x, y, radius, startAngle, endAngle, anticlockwise);
    updatePosition(x + std::cos(endAngle) * radius, y + std::sin(endAngle) * radius);
    changed();
}

// The box of the arc: its end points, and the circle's extreme point of every quarter turn it
// passes (0: right, 1: bottom, 2: left, 3: top). Quarters are counted from angle 0 in both
// directions, so an arc through negative angles reaches its top as well.
void GraphicsNode::extendByArc(float x, float y, float radius, float startAngle, float endAngle,
                               bool anticlockwise) {
    // Swapping the ends of an anticlockwise arc makes every range run clockwise from s to e.
    float s = anticlockwise ? endAngle : startAngle;
    float e = anticlockwise ? startAngle : endAngle;
    // Ends less than 0.01 radians apart take the whole circle's box.
    if (std::fabs(s - e) < 0.01f) {
        extend(x - radius, y - radius);
        extend(x + radius, y + radius);
        return;
    }
    if (s > e)
        e += kGraphicsTwoPi;
    float xMin = std::min(radius * std::cos(s), radius * std::cos(e));
    float xMax = std::max(radius * std::cos(s), radius * std::cos(e));
    float yMin = std::min(radius * std::sin(s), radius * std::sin(e));
    float yMax = std::max(radius * std::sin(s), radius * std::sin(e));
    // Example: s = 0.1 and e = π give quarters ceil(0.064) = 1 to trunc(2) = 2, so the bottom and
    // the left are reached. From 0 to 2π the count would be 5, held to 4.
    double firstQuarter = std::ceil(s / kGraphicsHalfPi);
    double lastQuarter = std::trunc(e / kGraphicsHalfPi);
    // Four quarters cover every side; a longer range adds nothing.
    int quarters = 0;
    if (std::isfinite(firstQuarter) && std::isfinite(lastQuarter) && lastQuarter >= firstQuarter)
        quarters = int(std::min(lastQuarter - firstQuarter + 1, 4.0));
    for (int passed = 0; passed < quarters; ++passed) {
        // A negative quarter wraps: −1 becomes 3, the top.
        double quarter = std::fmod(firstQuarter + passed, 4.0);
        if (quarter < 0)
            quarter += 4;
        switch (int(quarter)) {
        case 0:
            xMax = radius;
            break;
        case 1:
            yMax = radius;
            break;
        case 2:
            xMin = -radius;
            break;
        default:
            yMin = -radius;
            break;
        }
    }
    // The box is widened to whole pixels: down at the top left, up at the bottom right.
    extend(std::floor(xMin) + x, std::floor(yMin) + y);
    extend(std::ceil(xMax) + x, std::ceil(yMax) + y);
}

void GraphicsNode::clear() {
    paths.clear();
    currentFill = nullptr;
    currentStroke = nullptr;
    minX = kInitialMin;
    minY = kInitialMin;
    maxX = kInitialMax;
    maxY = kInitialMax;
    topLeftMargin = 0;
    bottomRightMargin = 0;
    // Set so that the old pen point does not join the next box.
    includeLastPosition = 1;
    bounds = Rect();
    changed();
}

// Drops only the texture: the paths stay, and no cached bitmap is marked dirty.
void GraphicsNode::dispose() {
    texture.reset();
    graphicsDirty = 1;
}

}  // namespace velmo
