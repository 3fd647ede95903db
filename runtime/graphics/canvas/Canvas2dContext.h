#pragma once
// Canvas2dContext: the native side of the script class CanvasRenderingContext2D, a render
// context of type 0 that draws with the vector path renderer into its own CanvasSurface inside
// the shared 2D GL context. Besides the scripts, the glbatch stream and the display-list
// renderer drive it (the latter through contexts without a canvas, to draw text and vector
// graphics into textures).
//
// Frames. Drawing is queued in a vector renderer frame that opens lazily on the first drawing
// operation and is rendered into the surface on a flush: once a tick for the main canvas, and for
// any canvas when it is read back, resized with a frame open, copied into a texture or flushed to
// one. The context keeps its own copy of the drawing state that outlives a frame: the transform,
// global alpha, composite operation, text settings, and the fill and stroke styles (a colour or a
// copy of the gradient data), line width and cap, and a save stack that keeps all of them, the
// font included. Opening a frame hands all of them to the renderer, whose own state starts from
// its defaults in every frame, so a style set in one frame still applies in the next (the fill
// and stroke start black, as in HTML).
//
// Pixels. putImageData replaces the pixels it covers (no transform, blending, clip or alpha):
// the pending drawing is rendered first, the bytes are premultiplied and written into the surface
// texture. getImageData answers straight (un-premultiplied) colours and transparent black outside
// the surface. The surface keeps canvas row r in framebuffer row r, so texture coordinate v = 0
// is the top row of every picture and read-back comes out top row first.
//
// Bad input draws nothing: non-finite numbers (the renderer drops them), zero or sub-pixel image
// sizes, rectangles outside the surface, short pixel or gradient buffers. A canvas whose picture
// would be more than one call may allocate has none (CanvasSurface): its drawing goes nowhere,
// it is not presented or copied, reads back transparent black and encodes as "data:,".
// Main thread only.

#include <GLES2/gl2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/graphics/RenderContext.h"
#include "runtime/graphics/Shared2dContext.h"
#include "runtime/graphics/text/FontInfo.h"
#include "runtime/graphics/vector/VectorRenderer.h"
#include "runtime/script/ScriptClass.h"

namespace velmo {

class NativeTexture;
class WebGLTexture;

class Canvas2dContext : public ScriptClass<Canvas2dContext, RenderContext> {
    VELMO_NATIVE_CLASS(Canvas2dContext, RenderContext)

    // Text codes (names compared exactly). Baseline: unknown names give middle.
    enum Baseline : uint32_t {
        kAlphabetic = 0, kTop = 1, kHanging = 2, kMiddle = 3, kIdeographic = 4, kBottom = 5
    };
    enum Align : uint32_t { kLeft = 0, kCenter = 1, kRight = 2 };
    static constexpr uint32_t kSourceOver = 1;
    static constexpr uint32_t kOpaqueBlack = 0x000000FF;

    // With a canvas the surface takes the canvas's size; null: a context without a canvas
    // (300 × 150), as the display-list renderer makes them.
    explicit Canvas2dContext(HTMLCanvasElement* canvas);
    ~Canvas2dContext() override;

    static JSClassRef scriptClass();

    // ---- RenderContext ------------------------------------------------------------------------
    // Resizes the surface; a frame open renders into the new (cleared) storage at once.
    void resize(int32_t width, int32_t height) override;
    // "data:image/png;base64," and the PNG of the whole surface, read and encoded a strip of rows
    // at a time; "data:," without a picture.
    std::string toDataURL() override;
    // The shared GL context current, this surface its bound target.
    void makeCurrent() override;
    // Renders the surface picture into `texture` at `level` (always RGBA, the surface size).
    void copyToTexture(GLuint texture, GLenum target, GLint level, GLenum internalFormat,
                       bool flipY, bool premultiplied) override;
    void copyToSubTexture(GLuint texture, GLenum target, GLint level, GLint xoffset,
                          GLint yoffset, bool premultiplied) override;
    // A copy of the picture, made once a frame: later calls in the same frame share it. None
    // while the surface has no picture.
    ObjectRef<WebGLTexture> getTexture() override;
    // The surface's size; false while it has no picture.
    bool pictureSize(uint32_t& w, uint32_t& h) const override;
    // As the main canvas: flushes the frame, attaches to the window GL context and has it
    // present the surface texture (flipped: canvas row 0 at the top of the screen).
    void prepareFrame() override;

    // ---- Target and frames --------------------------------------------------------------------
    // Renders the open frame into the surface (bound first; a dirty surface is remade). Without
    // `force`, nothing when no frame is open and the surface is clean. Callers make current.
    void flush(bool force);
    // A frame open or a dirty surface: make current and flush.
    void flushFrame();
    // Resize one side (the glbatch canvas-size opcodes); no flush.
    void setCanvasWidth(int32_t width);
    void setCanvasHeight(int32_t height);
    GLuint getTextureId() const { return surface->getColorTexture(); }
    int32_t getMaxTextureSize() const { return surface->getMaxTextureSize(); }
    bool isFrameOpen() const { return frameOpen; }
    CanvasSurface& getSurface() { return *surface; }
    VectorRenderer& getRenderer() { return *renderer; }

    // ---- State --------------------------------------------------------------------------------
    void save();
    void restore();
    void scale(float sx, float sy);
    void rotate(float angle);
    void translate(float tx, float ty);
    void transform(float a, float b, float c, float d, float e, float f);
    void setTransform(float a, float b, float c, float d, float e, float f);
    void setComposite(uint32_t code);
    void setGlobalAlpha(float alpha);
    // Colours are 0xRRGGBBAA.
    void setFillStyle(uint32_t colour);
    void setStrokeStyle(uint32_t colour);
    // Kind 0: linear with a 16-byte head (x0, y0, x1, y1); other kinds radial with a 24-byte head
    // (x0, y0, r0, x1, y1, r1); then 8-byte stops (f32 offset, u32 colour). A buffer shorter than
    // its head sets nothing.
    void setFillGradient(int32_t kind, const void* data, size_t byteLength);
    void setStrokeGradient(int32_t kind, const void* data, size_t byteLength);
    void setLineWidth(float width);
    // 1 round, 2 square, anything else butt.
    void setLineCap(uint32_t cap);
    void setFontInfo(float size, bool bold, bool italic);
    void setFontPath(const std::string& typefaceOrPath);
    void setTextBaseline(const std::string& name);
    void setTextAlign(const std::string& name);

    const float* getTransform() const { return matrix; }
    float getGlobalAlpha() const { return globalAlpha; }
    uint32_t getComposite() const { return composite; }
    uint32_t getFillColor() const { return fillColour; }
    uint32_t getStrokeColor() const { return strokeColour; }
    uint32_t getTextBaseline() const { return baseline; }
    uint32_t getTextAlign() const { return align; }
    float getFontSize() const { return fontSize; }

    // ---- Paths --------------------------------------------------------------------------------
    void beginPath();
    void closePath();
    // Only remembered: the move reaches the renderer just before the next segment.
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void quadraticCurveTo(float cx, float cy, float x, float y);
    void bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void arc(float x, float y, float radius, float start, float end, bool anticlockwise);
    void rect(float x, float y, float w, float h);
    void fill();
    void stroke();
    void clip();
    void fillRect(float x, float y, float w, float h);
    void clearRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Whether the rectangle (negative sizes move its edge) mapped by the transform touches the
    // surface.
    bool isVisible(float x, float y, float w, float h) const;

    // ---- Text ---------------------------------------------------------------------------------
    void fillText(const std::string& text, float x, float y);
    void strokeText(const std::string& text, float x, float y);
    float getTextWidth(const std::string& text);
    // UTF-8 bytes of the longest prefix that fits `width`; 0xFFFFFFFF when all fits.
    uint32_t cutTextWithWidth(const std::string& text, float width);

    // ---- Images and canvases ------------------------------------------------------------------
    void drawImage(NativeTexture* image, float dx, float dy);
    void drawImage(NativeTexture* image, float dx, float dy, float dw, float dh);
    void drawImage(NativeTexture* image, float sx, float sy, float sw, float sh, float dx,
                   float dy, float dw, float dh);
    void drawCanvas(HTMLCanvasElement* canvas, float dx, float dy);
    void drawCanvas(HTMLCanvasElement* canvas, float dx, float dy, float dw, float dh);
    void drawCanvas(HTMLCanvasElement* canvas, float sx, float sy, float sw, float sh, float dx,
                    float dy, float dw, float dh);

    // ---- Pixels -------------------------------------------------------------------------------
    // Reads (x, y, width, height) of the canvas into `destination` (width × height × 4 bytes,
    // top row first) as straight RGBA; what lies outside the surface reads transparent black.
    void getImageData(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination);
    // Writes the dirty rectangle (dirtyX, dirtyY, dirtyWidth, dirtyHeight) of the width × height
    // straight RGBA `pixels` at (dx + dirtyX, dy + dirtyY), replacing what is there; the
    // rectangle is clamped to the data and to the surface. Nothing when the buffer is short.
    void putImageData(const uint8_t* pixels, size_t byteLength, int32_t width, int32_t height,
                      int32_t dx, int32_t dy, int32_t dirtyX, int32_t dirtyY, int32_t dirtyWidth,
                      int32_t dirtyHeight);
    // Saves the rectangle as a PNG or JPEG (quality a fraction in (0, 1], handed on as a
    // percentage) scaled to destWidth × destHeight in a new temporary file; the path scripts use,
    // or "" when none could be written.
    std::string toTempFilePathSync(int32_t x, int32_t y, int32_t width, int32_t height,
                                   int32_t destWidth, int32_t destHeight, bool isJpeg,
                                   float quality);

    // ---- Texture hand-out ---------------------------------------------------------------------
    // Renders the pending drawing into `texture` (null: a new texture) and hands it out; the
    // surface starts over with a fresh, cleared texture.
    ObjectRef<WebGLTexture> flushToTexture(WebGLTexture* texture);

private:
    // getImageData's read of the flushed surface into `destination`, which the caller zeroed:
    // what lies inside the surface, as straight RGBA.
    void readPicture(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* destination);

    struct Style {
        uint32_t colour = kOpaqueBlack;
        int32_t gradientKind = -1;  // -1: the colour is the style
        std::vector<uint8_t> gradient;
    };

    void beginFrame();
    // Opens a frame when none is; a long one at a point where ending it loses nothing is drawn
    // first (a pending move belongs to the frame: it waits).
    void ensureFrame();
    void flushPendingMove();
    FontInfo& fontInfo();
    void queueImage(float sx, float sy, float sw, float sh, float sourceWidth,
                    float sourceHeight, float dx, float dy, float dw, float dh,
                    std::unique_ptr<ImageDrawCommand> command);
    bool setGradient(Style& style, int32_t kind, const void* data, size_t byteLength);
    void applyStyles();
    // The copy behind copyToTexture and the straight-alpha copyToSubTexture: the flushed picture
    // drawn into `texture` at (x, y), as stored or with its colours divided by alpha.
    void drawPictureInto(GLuint texture, GLenum target, GLint level, GLint x, GLint y, bool flipY,
                         bool premultiplied, bool clearFirst);
    std::unique_ptr<TextDrawCommand> makeTextCommand(const std::string& text, float x, float y,
                                                     bool stroke);

    // What save keeps and restore brings back, beside the renderer's own stack (which lasts one
    // frame): the next frame starts from these values, so a restored style must be restored here.
    struct SavedState {
        std::array<float, 6> matrix;
        Style fillStyle, strokeStyle;
        uint32_t fillColour, strokeColour;
        float lineWidth;
        uint32_t lineCap;
        float globalAlpha;
        uint32_t composite;
        uint32_t baseline, align;
        float fontSize;
        bool bold, italic;
        FontInfo font;
    };

    float matrix[6] = {1, 0, 0, 1, 0, 0};
    std::vector<SavedState> savedStates;
    std::unique_ptr<CanvasSurface> surface;
    std::unique_ptr<FontInfo> font;
    std::unique_ptr<VectorRenderer> renderer;
    float globalAlpha = 1;
    uint32_t composite = kSourceOver;
    float pendingMoveX = 0, pendingMoveY = 0;
    bool hasPendingMove = false;
    bool frameOpen = false;
    uint32_t baseline = kAlphabetic;
    uint32_t align = kLeft;
    uint32_t fillColour = kOpaqueBlack;
    uint32_t strokeColour = kOpaqueBlack;
    Style fillStyle;
    Style strokeStyle;
    float lineWidth = 1;
    uint32_t lineCap = 0;
    float fontSize = 10;
    bool bold = false;
    bool italic = false;
    bool textureCopyValid = false;
    ObjectRef<WebGLTexture> textureCopy;
    // The canvas copy whose memory the open frame counted last (compared, never used).
    const WebGLTexture* lastHeldCopy = nullptr;
};

}  // namespace velmo
