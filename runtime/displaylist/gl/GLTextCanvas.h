#pragma once
// The renderer's text canvas on GL: paths and gradients go to the vector renderer, text to canvas
// text's fonts (the same font cache measures and draws, so laid-out widths are drawn widths).
// A painting is recorded between resize and flushToTexture and drawn then, on the renderer's GL
// context, premultiplied, into the node's texture through a framebuffer of its own with a
// stencil the vector renderer fills with. A small picture goes into a slot of an atlas page
// shared with other nodes (NodeAtlas), a large one into a texture of its own. The picture's first
// row is its top, which is where the renderer's quads sample v0. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/graphics/text/FontInfo.h"
#include "runtime/graphics/webgl/WebGLContext.h"
#include "runtime/graphics/webgl/WebGLObjects.h"
#include "runtime/displaylist/TextCanvas.h"

namespace velmo {

class GLNodeTexture;
class NodeAtlas;
class VectorRenderer;

class GLTextCanvas final : public TextCanvas {
public:
    // On `gl`'s GL context, which must outlive the canvas. Font "Arial", alignment "left",
    // baseline "middle", as every node's painting expects.
    explicit GLTextCanvas(WebGLContext& gl);
    ~GLTextCanvas() override;

    void resize(int32_t width, int32_t height) override;
    void setTransform(float a, float b, float c, float d, float e, float f) override;
    void translate(float x, float y) override;
    void transform(float a, float b, float c, float d, float e, float f) override;
    void save() override;
    void restore() override;
    void beginPath() override;
    void moveTo(float x, float y) override;
    void lineTo(float x, float y) override;
    void quadraticCurveTo(float cx, float cy, float x, float y) override;
    void bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y) override;
    void fill() override;
    void stroke() override;
    void setLineWidth(float width) override;
    void setFillStyle(uint32_t rgba) override;
    void setStrokeStyle(uint32_t rgba) override;
    void setFillGradient(int32_t kind, const void* data, size_t byteLength) override;
    void setFontPath(const std::string& path) override;
    void setFontInfo(float size, bool bold, bool italic) override;
    void setTextAlign(const std::string& name) override;
    void setTextBaseline(const std::string& name) override;
    void fillText(const std::string& text, float x, float y) override;
    void strokeText(const std::string& text, float x, float y) override;
    float getTextWidth(const std::string& text) override;
    int32_t cutTextWithWidth(const std::string& text, float width) override;
    void flushToTexture(CountedRef<NodeTexture>& texture) override;
    int32_t getMaxTextureSize() override;
    void setWholeTexture(bool whole) override { wholeTexture = whole; }

    int32_t width() const { return surfaceWidth; }
    int32_t height() const { return surfaceHeight; }

private:
    void text(const std::string& text, float x, float y, bool stroke);
    // The texture the next picture goes into, replacing `texture` when it cannot take it.
    GLNodeTexture* textureFor(CountedRef<NodeTexture>& texture);

    WebGLContext& gl;
    ObjectRef<WebGLFramebuffer> framebuffer;
    ObjectRef<WebGLRenderbuffer> stencil;
    std::unique_ptr<VectorRenderer> vector;
    std::shared_ptr<NodeAtlas> atlas;  // small pictures share its pages
    bool wholeTexture = false;
    int32_t surfaceWidth = 1;
    int32_t surfaceHeight = 1;
    int32_t stencilWidth = 0;
    int32_t stencilHeight = 0;
    FontInfo font;
    float fontSize = 10;
    bool bold = false;
    bool italic = false;
    uint32_t align = 0;
    uint32_t baseline = 3;
    uint32_t fillColour = 0x000000FF;
    uint32_t strokeColour = 0x000000FF;
    float lineWidth = 1;
};

}  // namespace velmo
