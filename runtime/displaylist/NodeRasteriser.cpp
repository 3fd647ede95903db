/*
 * Rasterises graphics and text nodes on the shared text canvas and flushes each picture into the
 * node's texture. rasteriseGraphics and rasteriseText each pick a scale from the canvas scale and
 * cap it at the largest texture size. They then size the canvas and set a transform that puts the
 * node's bounds at the origin. Graphics, and text decorations, are replayed through drawPaths,
 * which builds each canvas path with updatePath before filling or stroking it. On success both
 * clear the node's dirty flag, count one painting, and leave the canvas transform at a plain scale
 * with no offset.
 */
#include "runtime/displaylist/NodeRasteriser.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/core/Logger.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/displaylist/GraphicsNode.h"
#include "runtime/displaylist/TextCanvas.h"
#include "runtime/displaylist/TextMeasure.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo {

namespace {

// Words each path command takes, its code included; 0 for a code that names none.
int commandWords(int32_t code) {
    // A path record is a flat float array: each code is followed by its coordinates, two for a
    // move or line, four for a quadratic curve (control point, then end) and six for a cubic.
    switch (code) {
    case PATH_MOVE_TO:
    case PATH_LINE_TO: return 3;
    case PATH_CURVE_TO: return 5;
    case PATH_CUBIC_CURVE_TO: return 7;
    default: return 0;
    }
}

}  // namespace

void NodeRasteriser::updatePath(const GraphicsPath& path) {
    canvas.beginPath();
    const std::vector<float>& c = path.commands;
    size_t at = 0;
    while (at < c.size()) {
        const int32_t code = int32_t(c[at]);
        const int words = commandWords(code);
        // The length is checked before any coordinate is read, so a truncated last command never
        // reads past the array. For [MOVE_TO,0,0,LINE_TO,10,10] the walk reads at 0 and 3 and ends
        // at 6; for [MOVE_TO,0,0,LINE_TO,5] it stops at 3, since 3 + 3 > 5.
        if (words == 0 || at + size_t(words) > c.size()) {
            // Returning keeps the commands already added to the canvas path, and drawPaths still
            // fills or strokes it.
            VELMO_LOGE("%s graphic PathCommand error", "updatePath");
            return;
        }
        const float* p = &c[at + 1];
        switch (code) {
        case PATH_MOVE_TO: canvas.moveTo(p[0], p[1]); break;
        case PATH_LINE_TO: canvas.lineTo(p[0], p[1]); break;
        case PATH_CURVE_TO: canvas.quadraticCurveTo(p[0], p[1], p[2], p[3]); break;
        // Only four codes get past commandWords, so the default case is the cubic curve.
        default: canvas.bezierCurveTo(p[0], p[1], p[2], p[3], p[4], p[5]); break;
        }
        at += size_t(words);
    }
}

void NodeRasteriser::drawPaths(const GraphicsNode& node) {
    for (const auto& path : node.paths) {
        switch (path->kind) {
        case GraphicsPathFill:
            updatePath(*path);
            canvas.setFillStyle(static_cast<const FillPath&>(*path).colour);
            canvas.fill();
            break;
        case GraphicsPathGradientFill: {
            const auto& gradient = static_cast<const GradientFillPath&>(*path);
            // The first six words are the gradient's matrix; dataSize is in bytes and must cover
            // those words without exceeding the words held, so every read below stays inside data.
            if (gradient.data.size() < 6 || gradient.dataSize < 24 ||
                gradient.dataSize > gradient.data.size() * 4) {
                VELMO_LOGW("graphic gradient of %u bytes skipped", gradient.dataSize);
                break;
            }
            updatePath(*path);
            // The path was built before the transform, so the matrix maps only the gradient;
            // restore keeps it from reaching the next path.
            canvas.save();
            float m[6];
            memcpy(m, gradient.data.data(), sizeof m);
            canvas.transform(m[0], m[1], m[2], m[3], m[4], m[5]);
            // The gradient lies in the unit box the matrix maps: a linear one from (-1, 0) to
            // (1, 0), a radial one between radius 0 and 1 about the origin. A scratch copy keeps
            // the stored data as the script sent them.
            std::vector<uint32_t> copy(gradient.data.begin(), gradient.data.end());
            auto setWord = [&](size_t i, float v) { memcpy(&copy[i], &v, 4); };
            if (gradient.gradientType == 0) {
                setWord(2, -1);
                setWord(3, 0);
                setWord(4, 1);
                setWord(5, 0);
                // Words 2 to 5 carry the linear end points; the two words before them are skipped,
                // hence the 8 bytes taken off dataSize.
                canvas.setFillGradient(0, copy.data() + 2, gradient.dataSize - 8);
            } else {
                // A radial gradient rewrites the first six words to five zeros and a one, and
                // passes the whole data.
                for (size_t i = 0; i < 5; ++i)
                    setWord(i, 0);
                setWord(5, 1);
                canvas.setFillGradient(1, copy.data(), gradient.dataSize);
            }
            canvas.fill();
            canvas.restore();
            break;
        }
        case GraphicsPathStroke: {
            const auto& stroke = static_cast<const StrokePath&>(*path);
            // A thickness of zero is still drawn; only a negative one is skipped.
            if (stroke.thickness < 0) {
                VELMO_LOGW("graphic stroke of thickness %d skipped", stroke.thickness);
                break;
            }
            updatePath(*path);
            canvas.setStrokeStyle(stroke.colour);
            canvas.setLineWidth(float(stroke.thickness));
            canvas.stroke();
            break;
        }
        default:
            VELMO_LOGW("No graphic Path type=%d", path->kind);
            break;
        }
    }
}

void NodeRasteriser::setWholeTexture(bool whole) { canvas.setWholeTexture(whole); }

bool NodeRasteriser::rasteriseGraphics(GraphicsNode& node) {
    const Rect b = node.bounds;
    // The negated test also rejects NaN sizes, returning false without a log.
    if (!(b.width > 0 && b.height > 0) || node.paths.empty())
        return false;
    // This catches infinite sizes and non-finite positions, which pass the test above.
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.width) ||
        !std::isfinite(b.height)) {
        VELMO_LOGW("graphics %u of size %g x %g not painted", node.ownerId, double(b.width),
                   double(b.height));
        return false;
    }
    float sx = ScreenMetrics::getCanvasScaleX(), sy = ScreenMetrics::getCanvasScaleY();
    // A picture smaller than one device pixel on either axis is painted at scale 1 on both axes.
    if (b.width * sx < 1 || b.height * sy < 1)
        sx = sy = 1;
    float w = b.width * sx, h = b.height * sy;
    // Past the largest texture the picture is painted scaled down to it, as text is; a surface
    // clamped under an unchanged scale would cut the picture and stretch what is left.
    const float limit = float(canvas.getMaxTextureSize());
    // Example: a width of 3000 device pixels with a limit of 2048 multiplies sx by 2048/3000 and
    // sets w to 2048. A limit of 0 caps nothing.
    if (limit > 0 && w > limit) {
        sx *= limit / w;
        w = limit;
    }
    if (limit > 0 && h > limit) {
        sy *= limit / h;
        h = limit;
    }
    const float pixelsW = std::ceil(w), pixelsH = std::ceil(h);
    canvas.resize(saturatingInt(pixelsW), saturatingInt(pixelsH));
    // Rounding up to whole pixels and stretching the scale by the same ratio makes the picture
    // fill the surface: w = 100.4 becomes 101 pixels, and sx grows by 101/100.4.
    sx *= pixelsW / w;
    sy *= pixelsH / h;
    canvas.setTransform(sx, 0, 0, sy, 0, 0);
    // Moves the bounds' top-left corner to the surface origin; the translate after drawing undoes
    // it.
    canvas.translate(-b.x, -b.y);
    drawPaths(node);
    canvas.translate(b.x, b.y);
    canvas.flushToTexture(node.texture);
    node.graphicsDirty = 0;
    ++paintings;
    return true;
}

bool NodeRasteriser::rasteriseText(TextNode& node) {
    // With neither decorations nor draw records there is nothing to paint, and the texture is left
    // as it was.
    if (!node.decorations && node.drawRecords.empty())
        return false;
    const float* r = node.textRect;
    // textRect holds left, top, right and bottom.
    const float w = r[2] - r[0], h = r[3] - r[1];
    if (!std::isfinite(w) || !std::isfinite(h)) {
        VELMO_LOGW("text %u of size %g x %g not painted", node.id, double(w), double(h));
        return false;
    }
    if (!(w > 0 && h > 0))
        return false;
    float sx = ScreenMetrics::getCanvasScaleX(), sy = ScreenMetrics::getCanvasScaleY();
    const float limit = float(canvas.getMaxTextureSize());
    // The capped scale works out to limit / w, so the scaled width lands exactly on the limit.
    // Unlike graphics, the size is not rounded up, and tiny text keeps the canvas scale.
    if (limit > 0 && w * sx > limit)
        sx = sx * limit / (w * sx);
    if (limit > 0 && h * sy > limit)
        sy = sy * limit / (h * sy);
    // The offset maps the rect's left and top to the surface origin.
    canvas.setTransform(sx, 0, 0, sy, -sx * r[0], -sy * r[1]);
    canvas.resize(saturatingInt(w * sx), saturatingInt(h * sy));
    if (node.decorations)
        drawPaths(*node.decorations);
    const TextFormat& d = node.defaultFormat;
    for (const TextDrawRecord& record : node.drawRecords) {
        const TextFormat& f = *record.element->format;
        canvas.setFontPath(getFontPath(f.fontFamily));
        // A negative size, bold or italic in the element's format falls back to the default
        // format's value.
        const float size = f.size < 0 ? d.size : f.size;
        const bool bold = (f.bold < 0 ? d.bold : f.bold) != 0;
        const bool italic = (f.italic < 0 ? d.italic : f.italic) != 0;
        canvas.setFontInfo(size, bold, italic);
        const std::string& text = record.element->text;
        if (f.stroke < 0 || std::isnan(f.stroke))
            VELMO_LOGW("text stroke %g not drawn", double(f.stroke));
        // The stroke is doubled and drawn before the fill, so the fill covers its inner half and
        // about f.stroke of outline stays visible. A negative or NaN stroke is logged above and
        // never drawn.
        if (f.stroke > 0) {
            canvas.setStrokeStyle(f.strokeColor ? f.strokeColor : d.strokeColor);
            canvas.setLineWidth(f.stroke * 2);
            canvas.strokeText(text, record.x, record.y);
        }
        // A colour of 0 falls back to the default format's colour, for the stroke and the fill
        // alike.
        canvas.setFillStyle(f.textColor ? f.textColor : d.textColor);
        canvas.fillText(text, record.x, record.y);
    }
    canvas.flushToTexture(node.texture);
    // Drops the rect offset, so later painting starts from the plain scale.
    canvas.setTransform(sx, 0, 0, sy, 0, 0);
    node.textureDirty = 0;
    ++paintings;
    return true;
}

}  // namespace velmo
