// Canvas2dContext: construction, transforms, styles, paths, text and the frame cycle. Images,
// pixels and texture hand-out are in Canvas2dPixels.cpp.

#include "runtime/graphics/canvas/Canvas2dContext.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/text/FontCache.h"
#include "runtime/graphics/text/FontInfo.h"
#include "runtime/graphics/webgl/WebGLObjects.h"

namespace velmo {

using S = GLStateShadow;

namespace {

// Minimum buffer length setGradient accepts: 16 bytes for kind 0, 24 for any other kind.
constexpr size_t kLinearHead = 16;
constexpr size_t kRadialHead = 24;

}  // namespace

Canvas2dContext::Canvas2dContext(HTMLCanvasElement* canvas)
    : ScriptClass(canvas, CanvasRenderingContext::kType2d),
      surface(std::make_unique<CanvasSurface>(nativeContext)) {
    if (canvas)
        surface->resize(canvas->width, canvas->height);
    GLContext* gl = surface->getGLContext();
    if (gl) {
        gl->makeCurrent();
        // A new context becomes the bound target at once.
        surface->getSharedContext()->setBoundTarget(surface.get());
    }
    // Without GL the renderer gets 0 for both framebuffer and stencil names.
    renderer = std::make_unique<VectorRenderer>(0, gl ? gl->getFramebuffer() : 0,
                                                gl ? gl->getStencilBuffer() : 0);
}

Canvas2dContext::~Canvas2dContext() {
    // The texture copy and the renderer give GL names back.
    if (GLContext* gl = surface->getGLContext())
        gl->makeCurrent();
    // Everything that frees GL names goes first. The surface goes last, since dropping it can drop
    // the last reference to the shared context those releases need current.
    textureCopy = nullptr;
    font.reset();
    renderer.reset();
    surface.reset();
}

// ---- Target and frames -------------------------------------------------------------------------

void Canvas2dContext::makeCurrent() {
    if (GLContext* gl = surface->getGLContext()) {
        gl->makeCurrent();
        // Only records the surface as bound target; framebuffer attachment happens in bind.
        surface->getSharedContext()->setBoundTarget(surface.get());
    }
}

void Canvas2dContext::beginFrame() {
    // Without a picture the frame is drawn into the one pixel of storage: nothing it needs (a
    // clip's target, above all) is made at the canvas's size.
    renderer->beginFrame(float(surface->storageWidth()), float(surface->storageHeight()));
    renderer->transform(matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
    renderer->setGlobalAlpha(globalAlpha);
    renderer->setCompositeOperation(int(composite));
    applyStyles();
    // A moveTo deferred from the last frame is discarded here.
    hasPendingMove = false;
    pendingMoveX = pendingMoveY = 0;
    frameOpen = true;
    textureCopyValid = false;
    lastHeldCopy = nullptr;
}

void Canvas2dContext::ensureFrame() {
    // A frame the renderer wants ended is closed early, except while a moveTo is pending, which
    // beginFrame would drop.
    if (frameOpen && !hasPendingMove && renderer->frameWantsEnding()) {
        makeCurrent();
        flush(false);
    }
    if (!frameOpen)
        beginFrame();
}

// The renderer's state starts from its defaults in every frame; the styles the scripts set
// belong to the canvas and carry over.
void Canvas2dContext::applyStyles() {
    // A gradient kind of 0 or more wins over the colour; setFillStyle sets -1 to select the colour
    // again.
    if (fillStyle.gradientKind >= 0)
        renderer->setFillGradient(fillStyle.gradientKind, fillStyle.gradient.data(),
                                  fillStyle.gradient.size());
    else
        renderer->setFillColor(fillStyle.colour);
    if (strokeStyle.gradientKind >= 0)
        renderer->setStrokeGradient(strokeStyle.gradientKind, strokeStyle.gradient.data(),
                                    strokeStyle.gradient.size());
    else
        renderer->setStrokeColor(strokeStyle.colour);
    renderer->setLineWidth(lineWidth);
    renderer->setLineCap(int(lineCap));
}

void Canvas2dContext::flush(bool force) {
    // With no frame, no resize pending and no force, nothing happens.
    if (!frameOpen && !surface->isDirty() && !force)
        return;
    // Binding makes storage if the surface is dirty, so a resize with no drawing still clears the
    // picture.
    surface->bind();
    if (!frameOpen)
        return;
    S::enable(GL_BLEND);
    // Blending for premultiplied colour; stencil testing is off while the renderer finishes the
    // frame.
    S::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    S::disable(GL_STENCIL_TEST);
    renderer->endFrame(false);
    frameOpen = false;
}

void Canvas2dContext::flushFrame() {
    // Same early check as flush, so the context is only made current when there is work.
    if (!frameOpen && !surface->isDirty())
        return;
    makeCurrent();
    flush(false);
}

void Canvas2dContext::resize(int32_t width, int32_t height) {
    surface->resize(width, height);
    // With a frame open, its pending drawing is flushed into the resized, freshly cleared storage.
    if (!frameOpen)
        return;
    makeCurrent();
    flush(false);
}

void Canvas2dContext::setCanvasWidth(int32_t width) {
    // Keeps the current height; setCanvasHeight keeps the width.
    surface->resize(width, int32_t(surface->getHeight()));
}

void Canvas2dContext::setCanvasHeight(int32_t height) {
    surface->resize(int32_t(surface->getWidth()), height);
}

void Canvas2dContext::prepareFrame() {
    flushFrame();
    GLContext* window = nativeContext ? nativeContext->windowGLContext() : nullptr;
    // No window context, no colour texture yet, or a size past the budget means nothing is
    // presented.
    if (!window || !surface->getColorTexture() || !surface->hasPicture())
        return;
    window->setAttached(this);
    // Presented at the canvas's size, not the storage's.
    window->setPresentTexture(surface->getColorTexture(), true, int(surface->getWidth()),
                              int(surface->getHeight()), presentPlacement(*nativeContext));
}

// ---- Transforms --------------------------------------------------------------------------------

void Canvas2dContext::save() {
    // The snapshot copies the font, or takes a default FontInfo when none exists; the renderer is
    // told only inside a frame.
    savedStates.push_back(SavedState{{matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]},
                                     fillStyle, strokeStyle, fillColour, strokeColour, lineWidth, lineCap,
                                     globalAlpha, composite, baseline, align, fontSize, bold, italic,
                                     font ? *font : FontInfo{}});
    if (frameOpen)
        renderer->save();
}

void Canvas2dContext::restore() {
    // An unbalanced restore does nothing.
    if (savedStates.empty())
        return;
    SavedState& saved = savedStates.back();
    std::copy(saved.matrix.begin(), saved.matrix.end(), matrix);
    fillStyle = std::move(saved.fillStyle);
    strokeStyle = std::move(saved.strokeStyle);
    fillColour = saved.fillColour;
    strokeColour = saved.strokeColour;
    lineWidth = saved.lineWidth;
    lineCap = saved.lineCap;
    globalAlpha = saved.globalAlpha;
    composite = saved.composite;
    baseline = saved.baseline;
    align = saved.align;
    fontSize = saved.fontSize;
    bold = saved.bold;
    italic = saved.italic;
    // fontInfo() makes a font when there is none, so after a restore the font is never null.
    fontInfo() = std::move(saved.font);
    savedStates.pop_back();
    if (!frameOpen)
        return;
    // The save may belong to an earlier frame, whose renderer state is gone: the renderer pops
    // what it has (its clips) and then takes the restored values whole.
    renderer->restore();
    renderer->setTransform(matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]);
    renderer->setGlobalAlpha(globalAlpha);
    renderer->setCompositeOperation(int(composite));
    applyStyles();
}

void Canvas2dContext::scale(float sx, float sy) {
    // Scales the matrix's columns: identity then scale(2, 3) gives [2, 0, 0, 3, 0, 0].
    matrix[0] *= sx;
    matrix[1] *= sx;
    matrix[2] *= sy;
    matrix[3] *= sy;
    if (frameOpen)
        renderer->scale(sx, sy);
}

void Canvas2dContext::rotate(float angle) {
    // Post-multiplies by a rotation: identity with angle π/2 gives s = 1, c = 0 and so a = 0, b =
    // 1, c = -1, d = 0.
    float s = std::sin(angle), c = std::cos(angle);
    float a = matrix[0], b = matrix[1], cc = matrix[2], d = matrix[3];
    matrix[0] = a * c + cc * s;
    matrix[1] = b * c + d * s;
    matrix[2] = cc * c - a * s;
    matrix[3] = d * c - b * s;
    if (frameOpen)
        renderer->rotate(angle);
}

void Canvas2dContext::translate(float tx, float ty) {
    // Moves the origin through the current linear part: after scale(2, 3), translate(5, 7) adds 10
    // to e and 21 to f.
    matrix[4] += matrix[0] * tx + matrix[2] * ty;
    matrix[5] += matrix[1] * tx + matrix[3] * ty;
    if (frameOpen)
        renderer->translate(tx, ty);
}

void Canvas2dContext::transform(float a, float b, float c, float d, float e, float f) {
    // The old matrix is copied first because every new entry reads old values.
    float m[6];
    std::copy(matrix, matrix + 6, m);
    matrix[0] = a * m[0] + b * m[2];
    matrix[1] = a * m[1] + b * m[3];
    matrix[2] = c * m[0] + d * m[2];
    matrix[3] = c * m[1] + d * m[3];
    matrix[4] = m[4] + e * m[0] + f * m[2];
    matrix[5] = m[5] + e * m[1] + f * m[3];
    if (frameOpen)
        renderer->transform(a, b, c, d, e, f);
}

void Canvas2dContext::setTransform(float a, float b, float c, float d, float e, float f) {
    const float m[6] = {a, b, c, d, e, f};
    std::copy(m, m + 6, matrix);
    if (frameOpen)
        renderer->setTransform(a, b, c, d, e, f);
}

// ---- Styles ------------------------------------------------------------------------------------

void Canvas2dContext::setComposite(uint32_t code) {
    // Composite and alpha open no frame; beginFrame replays the stored values.
    composite = code;
    if (frameOpen)
        renderer->setCompositeOperation(int(code));
}

void Canvas2dContext::setGlobalAlpha(float alpha) {
    globalAlpha = alpha;
    if (frameOpen)
        renderer->setGlobalAlpha(alpha);
}

void Canvas2dContext::setFillStyle(uint32_t colour) {
    ensureFrame();
    renderer->setFillColor(colour);
    // fillColour is what text uses; fillStyle also drops any gradient, so the colour is what
    // applyStyles replays.
    fillColour = colour;
    fillStyle.colour = colour;
    fillStyle.gradientKind = -1;
    fillStyle.gradient.clear();
}

void Canvas2dContext::setStrokeStyle(uint32_t colour) {
    ensureFrame();
    renderer->setStrokeColor(colour);
    strokeColour = colour;
    strokeStyle.colour = colour;
    strokeStyle.gradientKind = -1;
    strokeStyle.gradient.clear();
}

bool Canvas2dContext::setGradient(Style& style, int32_t kind, const void* data,
                                  size_t byteLength) {
    // A null buffer or one shorter than its kind's minimum is refused, leaving the style and the
    // renderer unchanged.
    if (!data || byteLength < (kind == 0 ? kLinearHead : kRadialHead))
        return false;
    style.gradientKind = kind;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied so applyStyles can replay the gradient in later frames after the
    // script's buffer is gone.
    style.gradient.assign(bytes, bytes + byteLength);
    return true;
}

void Canvas2dContext::setFillGradient(int32_t kind, const void* data, size_t byteLength) {
    ensureFrame();
    if (setGradient(fillStyle, kind, data, byteLength))
        renderer->setFillGradient(kind, data, byteLength);
}

void Canvas2dContext::setStrokeGradient(int32_t kind, const void* data, size_t byteLength) {
    ensureFrame();
    if (setGradient(strokeStyle, kind, data, byteLength))
        renderer->setStrokeGradient(kind, data, byteLength);
}

void Canvas2dContext::setLineWidth(float width) {
    ensureFrame();
    renderer->setLineWidth(width);
    lineWidth = width;
}

void Canvas2dContext::setLineCap(uint32_t cap) {
    ensureFrame();
    // Only 1 and 2 are kept; any other code becomes 0.
    lineCap = cap == 1 || cap == 2 ? cap : 0;
    renderer->setLineCap(int(lineCap));
}

void Canvas2dContext::setFontInfo(float size, bool isBold, bool isItalic) {
    // Only stored; text commands and measuring read these values.
    fontSize = size;
    bold = isBold;
    italic = isItalic;
}

FontInfo& Canvas2dContext::fontInfo() {
    if (!font)
        font = std::make_unique<FontInfo>();
    return *font;
}

void Canvas2dContext::setFontPath(const std::string& typefaceOrPath) {
    fontInfo().setTypeface(typefaceOrPath);
}

void Canvas2dContext::setTextBaseline(const std::string& name) {
    static const char* const kNames[] = {"alphabetic", "top", "hanging", "middle", "ideographic",
                                         "bottom"};
    // An unknown name gives kMiddle; a known one gives its index, e.g. "hanging" gives 2.
    baseline = kMiddle;
    for (uint32_t i = 0; i < 6; ++i) {
        if (name == kNames[i])
            baseline = i;
    }
}

void Canvas2dContext::setTextAlign(const std::string& name) {
    // Any name other than "center" or "right" aligns left.
    align = name == "center" ? kCenter : name == "right" ? kRight : kLeft;
}

// ---- Paths -------------------------------------------------------------------------------------

void Canvas2dContext::flushPendingMove() {
    if (!hasPendingMove)
        return;
    hasPendingMove = false;
    // A moveTo reaches the renderer only when a segment needs it, so of several moveTo calls in a
    // row only the last takes effect.
    renderer->moveTo(pendingMoveX, pendingMoveY);
}

void Canvas2dContext::beginPath() {
    ensureFrame();
    renderer->beginPath();
}

void Canvas2dContext::closePath() {
    ensureFrame();
    renderer->closePath();
}

void Canvas2dContext::moveTo(float x, float y) {
    ensureFrame();
    pendingMoveX = x;
    pendingMoveY = y;
    hasPendingMove = true;
}

void Canvas2dContext::lineTo(float x, float y) {
    ensureFrame();
    flushPendingMove();
    renderer->lineTo(x, y);
}

void Canvas2dContext::quadraticCurveTo(float cx, float cy, float x, float y) {
    ensureFrame();
    flushPendingMove();
    renderer->quadraticCurveTo(cx, cy, x, y);
}

void Canvas2dContext::bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x,
                                    float y) {
    ensureFrame();
    flushPendingMove();
    renderer->bezierCurveTo(c1x, c1y, c2x, c2y, x, y);
}

void Canvas2dContext::arc(float x, float y, float radius, float start, float end,
                          bool anticlockwise) {
    ensureFrame();
    flushPendingMove();
    renderer->arc(x, y, radius, start, end, anticlockwise);
}

void Canvas2dContext::rect(float x, float y, float w, float h) {
    ensureFrame();
    renderer->rect(x, y, w, h);
}

void Canvas2dContext::fill() {
    ensureFrame();
    renderer->fill();
}

void Canvas2dContext::stroke() {
    ensureFrame();
    renderer->stroke();
}

void Canvas2dContext::clip() {
    ensureFrame();
    // The clip target is made with the shared stencil, which GL takes only at the size of the
    // colour it goes with: sized for whichever canvas was bound last, it would drop the clip.
    makeCurrent();
    surface->bind();
    renderer->clip();
}

void Canvas2dContext::fillRect(float x, float y, float w, float h) {
    if (!isVisible(x, y, w, h))
        return;
    ensureFrame();
    renderer->fillRect(x, y, w, h);
}

void Canvas2dContext::clearRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // A zero side clears nothing and opens no frame.
    if (w == 0 || h == 0 || !isVisible(float(x), float(y), float(w), float(h)))
        return;
    ensureFrame();
    renderer->clearRect(float(x), float(y), float(w), float(h));
}

bool Canvas2dContext::isVisible(float x, float y, float w, float h) const {
    // A negative side is flipped: x = 10, w = -4 becomes x = 6, w = 4.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -1, maxY = -1;
    // The rectangle's corners go through the matrix, and the bounding box is tested against the
    // canvas size; identity with fillRect(-10, -10, 5, 5) gives maxX = -5, which is not visible.
    const float corners[4][2] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
    for (const auto& p : corners) {
        float px = matrix[0] * p[0] + matrix[2] * p[1] + matrix[4];
        float py = matrix[1] * p[0] + matrix[3] * p[1] + matrix[5];
        minX = std::min(minX, px);
        minY = std::min(minY, py);
        maxX = std::max(maxX, px);
        maxY = std::max(maxY, py);
    }
    return maxX > 0 && maxY > 0 && minX < float(surface->getWidth()) &&
           minY < float(surface->getHeight());
}

// ---- Text --------------------------------------------------------------------------------------

std::unique_ptr<TextDrawCommand> Canvas2dContext::makeTextCommand(const std::string& text,
                                                                  float x, float y, bool stroke) {
    // Text takes the plain fill or stroke colour, never a gradient, and the renderer's current
    // line width.
    auto make = stroke ? &makeStrokeTextCommand : &makeFillTextCommand;
    return make(fontInfo(), text, stroke ? strokeColour : fillColour, bold, italic, baseline,
                align, matrix, x, y, fontSize, renderer->getLineWidth());
}

void Canvas2dContext::fillText(const std::string& text, float x, float y) {
    // A size within FLT_EPSILON of 0, or empty text, draws nothing and opens no frame; a null
    // command is skipped.
    if (std::fabs(fontSize) < FLT_EPSILON || text.empty())
        return;
    ensureFrame();
    if (auto command = makeTextCommand(text, x, y, false))
        renderer->drawText(std::move(command));
}

void Canvas2dContext::strokeText(const std::string& text, float x, float y) {
    if (std::fabs(fontSize) < FLT_EPSILON || text.empty())
        return;
    ensureFrame();
    if (auto command = makeTextCommand(text, x, y, true))
        renderer->drawText(std::move(command));
}

float Canvas2dContext::getTextWidth(const std::string& text) {
    // Measuring needs no frame; empty text or a size of about 0 measures 0.
    if (std::fabs(fontSize) <= FLT_EPSILON || text.empty())
        return 0;
    return FontCache::shared().measureWidth(fontInfo(), text, bold, italic, fontSize);
}

uint32_t Canvas2dContext::cutTextWithWidth(const std::string& text, float width) {
    // Empty text or a size of about 0 returns 0xFFFFFFFF without asking FontCache.
    if (std::fabs(fontSize) < FLT_EPSILON || text.empty())
        return 0xFFFFFFFF;
    return FontCache::shared().cutTextWithWidth(fontInfo(), text, bold, italic, fontSize, width);
}

}  // namespace velmo
