/*
 * Sends paths, paints and text to a vector renderer frame as large as the current surface, then
 * draws that frame into a node's texture through the canvas's own framebuffer and stencil
 * renderbuffer. resize sets the surface and opens a fresh frame, and the drawing calls record into
 * it. flushToTexture picks or replaces the node's texture, clears the area it will fill, ends the
 * frame so that it is drawn, and opens the next frame with the drawing state kept. Fill and stroke
 * colours, line width and font settings are mirrored here because stroking and text commands read
 * them from the canvas.
 */
#include "runtime/displaylist/gl/GLTextCanvas.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "runtime/core/Logger.h"
#include "runtime/graphics/text/FontCache.h"
#include "runtime/graphics/text/TextDrawCommand.h"
#include "runtime/graphics/vector/VectorContext.h"
#include "runtime/graphics/vector/VectorRenderer.h"
#include "runtime/displaylist/gl/OpenGLRenderer.h"

namespace velmo {

// The framebuffer and stencil renderbuffer are made first because the vector renderer is handed
// their names. The frame opened below uses the default 1 × 1 surface, so drawing before the first
// resize still has a frame to record into.
GLTextCanvas::GLTextCanvas(WebGLContext& context) : gl(context) {
    framebuffer = gl.createFramebuffer();
    stencil = gl.createRenderbuffer();
    // y = 0 at the framebuffer's first row, which is the texture's first row.
    vector = std::make_unique<VectorRenderer>(0, framebuffer->name(), stencil->name());
    if (!vector->valid())
        VELMO_LOGE("text canvas: the vector renderer could not be made; text and graphics stay blank");
    vector->beginFrame(float(surfaceWidth), float(surfaceHeight));
    font.setTypeface("Arial");
    atlas = std::make_shared<NodeAtlas>(gl);
}

// The context is made current before anything is deleted. Dropping the pages also clears the
// atlas's context, so any later release of a slot is ignored. The vector renderer goes before the
// framebuffer and renderbuffer it draws into.
GLTextCanvas::~GLTextCanvas() {
    gl.makeCurrent();
    atlas->dropPages();
    vector.reset();
    gl.deleteRenderbuffer(stencil.get());
    gl.deleteFramebuffer(framebuffer.get());
}

void GLTextCanvas::resize(int32_t width, int32_t height) {
    // The limit is held at 1 or more so std::clamp gets a low bound no greater than its high one.
    // With a maximum of 4096, a request of 5000 × 0 becomes 4096 × 1.
    const int32_t limit = std::max(getMaxTextureSize(), 1);
    surfaceWidth = std::clamp(width, 1, limit);
    surfaceHeight = std::clamp(height, 1, limit);
    VectorContext* context = vector->getContext();
    if (!context)
        return;
    // A new frame for the new surface, drawing state carried over: only the surface changes.
    VectorState kept = context->top();
    // The recorded frame is cancelled rather than drawn and its clips go with it, so the carried
    // state starts with none.
    kept.clipCount = 0;
    context->backend().cancel();
    vector->beginFrame(float(surfaceWidth), float(surfaceHeight));
    context->top() = kept;
}

void GLTextCanvas::setTransform(float a, float b, float c, float d, float e, float f) {
    vector->setTransform(a, b, c, d, e, f);
}
void GLTextCanvas::translate(float x, float y) { vector->translate(x, y); }
void GLTextCanvas::transform(float a, float b, float c, float d, float e, float f) {
    vector->transform(a, b, c, d, e, f);
}
void GLTextCanvas::save() { vector->save(); }
void GLTextCanvas::restore() { vector->restore(); }
void GLTextCanvas::beginPath() { vector->beginPath(); }
void GLTextCanvas::moveTo(float x, float y) { vector->moveTo(x, y); }
void GLTextCanvas::lineTo(float x, float y) { vector->lineTo(x, y); }
void GLTextCanvas::quadraticCurveTo(float cx, float cy, float x, float y) {
    vector->quadraticCurveTo(cx, cy, x, y);
}
void GLTextCanvas::bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    vector->bezierCurveTo(c1x, c1y, c2x, c2y, x, y);
}
void GLTextCanvas::fill() { vector->fill(); }

void GLTextCanvas::stroke() {
    // The negated test also catches NaN. A zero width is skipped silently; a negative or NaN width
    // is skipped with a warning.
    if (!(lineWidth > 0)) {
        if (lineWidth < 0 || std::isnan(lineWidth))
            VELMO_LOGW("text canvas: stroke of width %g not drawn", double(lineWidth));
        return;
    }
    vector->stroke();
}

void GLTextCanvas::setLineWidth(float width) {
    // The width is stored even when it is not forwarded, so stroke() can refuse it. Meanwhile the
    // renderer keeps the last positive finite width it was given.
    lineWidth = width;
    if (width > 0 && std::isfinite(width))
        vector->setLineWidth(width);
}

void GLTextCanvas::setFillStyle(uint32_t rgba) {
    fillColour = rgba;
    vector->setFillColor(rgba);
}

void GLTextCanvas::setStrokeStyle(uint32_t rgba) {
    strokeColour = rgba;
    vector->setStrokeColor(rgba);
}

void GLTextCanvas::setFillGradient(int32_t kind, const void* data, size_t byteLength) {
    vector->setFillGradient(kind, data, byteLength);
}

void GLTextCanvas::setFontPath(const std::string& path) { font.setTypeface(path); }

void GLTextCanvas::setFontInfo(float size, bool isBold, bool isItalic) {
    fontSize = size;
    bold = isBold;
    italic = isItalic;
}

void GLTextCanvas::setTextAlign(const std::string& name) {
    // "center" gives 1 and "right" or "end" gives 2. Any other name, "left" and "start" included,
    // gives 0.
    align = name == "center" ? 1 : (name == "right" || name == "end") ? 2 : 0;
}

void GLTextCanvas::setTextBaseline(const std::string& name) {
    // A name's index in this list is the stored code, so the default 3 is "middle". An unknown
    // name leaves the baseline as it was.
    static const char* const names[] = {"alphabetic", "top", "hanging", "middle", "ideographic", "bottom"};
    for (uint32_t i = 0; i < 6; ++i)
        if (name == names[i])
            baseline = i;
}

void GLTextCanvas::text(const std::string& text, float x, float y, bool stroke) {
    VectorContext* context = vector->getContext();
    if (!context)
        return;
    const float* xform = context->top().xform;
    // Text takes its alpha from the fill paint: a stroke draws with the stroke colour's.
    const uint32_t colour = stroke ? strokeColour : fillColour;
    auto command = stroke ? makeStrokeTextCommand(font, text, colour, bold, italic, baseline, align,
                                                  xform, x, y, fontSize, lineWidth)
                          : makeFillTextCommand(font, text, colour, bold, italic, baseline, align,
                                                xform, x, y, fontSize, 0);
    if (!command)
        return;
    // The stroke colour is set only around this one draw. The fill colour is restored right after,
    // so later fills keep theirs.
    if (stroke)
        vector->setFillColor(strokeColour);
    vector->drawText(std::move(command));
    if (stroke)
        vector->setFillColor(fillColour);
}

void GLTextCanvas::fillText(const std::string& value, float x, float y) { text(value, x, y, false); }
void GLTextCanvas::strokeText(const std::string& value, float x, float y) { text(value, x, y, true); }

float GLTextCanvas::getTextWidth(const std::string& text) {
    if (text.empty() || std::fabs(fontSize) <= FLT_EPSILON)
        return 0;
    return FontCache::shared().measureWidth(font, text, bold, italic, fontSize);
}

int32_t GLTextCanvas::cutTextWithWidth(const std::string& text, float width) {
    if (text.empty() || std::fabs(fontSize) < FLT_EPSILON)
        return -1;
    uint32_t cut = FontCache::shared().cutTextWithWidth(font, text, bold, italic, fontSize, width);
    // The cache's all-ones answer becomes -1, the same answer as for empty text or a zero size.
    // Any other value is returned unchanged.
    return cut == 0xFFFFFFFFu ? -1 : int32_t(cut);
}

int32_t GLTextCanvas::getMaxTextureSize() { return gl.getMaxTextureSize(); }

// A held texture that cannot take this picture is replaced: an own texture for a picture that
// now fits a slot, a slot of another size class, a slot on a page that is gone.
GLNodeTexture* GLTextCanvas::textureFor(CountedRef<NodeTexture>& texture) {
    auto* held = static_cast<GLNodeTexture*>(texture.get());
    int32_t classWidth = 0, classHeight = 0;
    // `fits` is false when the canvas was told to use whole textures or when the surface falls
    // outside every slot class. For example, a 100 × 20 surface falls in the 128 × 32 class.
    const bool fits = !wholeTexture && NodeAtlas::classOf(surfaceWidth, surfaceHeight, classWidth, classHeight);
    // A held slot is kept only when it is on this canvas's atlas, has the new size's class, and
    // its page is still the atlas's texture at that index. Any other slot is given up. A held
    // texture of its own is given up when the picture now fits a slot.
    if (held && held->atlas) {
        if (fits && held->atlas == atlas && held->slot.classWidth == classWidth && held->slot.classHeight == classHeight &&
            atlas->page(held->slot.page) == held->texture.get())
            return held;
        held = nullptr;
    } else if (held && fits) {
        held = nullptr;
    }
    if (held)
        return held;
    if (fits) {
        NodeAtlas::Slot slot = atlas->allocate(classWidth, classHeight);
        if (slot.valid()) {
            held = new GLNodeTexture(ObjectRef<WebGLTexture>(atlas->page(slot.page)), atlas, slot);
            texture = CountedRef<NodeTexture>(held);
            return held;
        }
    }
    // No storage is allocated here. flushToTexture allocates it whenever the held width and height
    // differ from the surface.
    held = new GLNodeTexture(gl.createTexture());
    texture = CountedRef<NodeTexture>(held);
    gl.bindTexture(GL_TEXTURE_2D, held->texture.get());
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return held;
}

void GLTextCanvas::flushToTexture(CountedRef<NodeTexture>& texture) {
    gl.makeCurrent();
    GLNodeTexture* held = textureFor(texture);
    // Where the picture goes: its own texture whole, or inside its slot, a pixel in.
    int32_t x = 0, y = 0, targetSize[2] = {surfaceWidth, surfaceHeight};
    if (held->atlas) {
        // A slot at (32, 16) holding a 100 × 20 picture draws at (33, 17). It samples u from
        // 33/1024 to 133/1024 and v from 17/1024 to 37/1024.
        x = held->slot.x + 1;
        y = held->slot.y + 1;
        targetSize[0] = targetSize[1] = NodeAtlas::kPageSize;
        held->u0 = float(x) / NodeAtlas::kPageSize;
        held->v0 = float(y) / NodeAtlas::kPageSize;
        held->u1 = float(x + surfaceWidth) / NodeAtlas::kPageSize;
        held->v1 = float(y + surfaceHeight) / NodeAtlas::kPageSize;
    } else if (held->width != surfaceWidth || held->height != surfaceHeight) {
        gl.bindTexture(GL_TEXTURE_2D, held->texture.get());
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surfaceWidth, surfaceHeight, 0, GL_RGBA,
                      GL_UNSIGNED_BYTE, nullptr, 0);
    }
    held->width = surfaceWidth;
    held->height = surfaceHeight;
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer.get());
    gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                            held->texture.get(), 0);
    // The stencil storage follows the colour target's size: a whole page for a slot, the surface
    // for a texture of its own. Moving between the two therefore remakes it.
    if (stencilWidth != targetSize[0] || stencilHeight != targetSize[1]) {
        gl.bindRenderbuffer(GL_RENDERBUFFER, stencil.get());
        gl.renderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, targetSize[0], targetSize[1]);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   stencil.get());
        stencilWidth = targetSize[0];
        stencilHeight = targetSize[1];
    }
    gl.viewport(x, y, surfaceWidth, surfaceHeight);
    gl.disable(GL_STENCIL_TEST);
    gl.colorMask(true, true, true, true);
    gl.stencilMask(0xFF);
    gl.clearColor(0, 0, 0, 0);
    if (held->atlas) {
        // The whole slot: the picture and the transparent pixels around it.
        gl.enable(GL_SCISSOR_TEST);
        // The scissor keeps the clear off the other pictures that share the page.
        gl.scissor(held->slot.x, held->slot.y, held->slot.classWidth, held->slot.classHeight);
    } else {
        gl.disable(GL_SCISSOR_TEST);
    }
    gl.clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl.disable(GL_SCISSOR_TEST);
    gl.enable(GL_BLEND);
    gl.blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    VectorContext* context = vector->getContext();
    VectorState kept{};
    if (context)
        kept = context->top();
    // Ending the frame draws everything recorded since the resize or the last flush into the
    // framebuffer bound above. The new frame reopens with the same surface and the kept drawing
    // state, minus its clips.
    vector->endFrame(false);
    vector->beginFrame(float(surfaceWidth), float(surfaceHeight));
    if (context) {
        kept.clipCount = 0;
        context->top() = kept;
    }
}

}  // namespace velmo
