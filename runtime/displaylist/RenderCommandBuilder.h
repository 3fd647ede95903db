#pragma once
// The display list's frame recorder. A frame is drawn in two passes: the traversal walks the
// node tree and, through the operations here, writes a RenderCommandList together with vertex
// and index data; nothing touches GL. Then flush hands everything to the renderer's execute.
//
// Geometry: a vertex is 5 words (x, y, u, v as floats, then the colour bytes red, green, blue,
// alpha, premultiplied by alpha). With plain vertices on (the GL renderer's choice), a range whose
// vertices are all white and opaque, the common sprite, holds them in 4 words without the colour
// (RC_UPLOAD_PLAIN_VERTICES): a fifth less to write, upload and fetch. The first vertex of a range
// decides its form; a coloured vertex later widens the range's plain vertices in place, once.
// Vertices are uploaded in ranges of at most 4,096 quads; a quad
// gets the indices 4n, 4n+1, 4n+2, 4n, 4n+2, 4n+3 within its range, the same as the renderer's
// static quad index list, so frames without meshes need no index upload. Word 0 of the vertex
// array and entry 0 of the index array are never written (positions start at 1).
//
// Batching: consecutive RC_DRAW commands of one bitmap data merge into one draw; anything
// written in between (a blend, a smoothing, a surface or clip change, a range start, any other
// draw) starts a new one.
//
// When the geometry arrays would overflow, the list so far is flushed and executed and a new
// list begins in the same frame (an overflow restart). Objects whose handles died are released
// only after the frame's last flush, never in a restart: the traversal may still hold them.
//
// Text and graphics are painted by a NodePainter; without one, their draws are recorded but
// nothing is painted, so the executor skips them. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/displaylist/DisplayGeometry.h"
#include "runtime/displaylist/RenderCommandList.h"
#include "runtime/displaylist/RenderTarget.h"
#include "runtime/displaylist/TextureRegion.h"

namespace velmo {

class BitmapData;
class BitmapNode;
class DisplayObject;
class TextCanvas;
class FilterRecord;
class GraphicsNode;
class TextNode;
class NodeTexture;

// Paints text and graphics nodes into their textures during the traversal.
class NodePainter {
public:
    virtual ~NodePainter() = default;
    // Paints the node's picture into its texture; true when the texture holds it. A painting
    // clears the node's dirty flag; a node with nothing to paint keeps it.
    virtual bool rasteriseText(TextNode& node);
    virtual bool rasteriseGraphics(GraphicsNode& node);
    // Paintings from now on into textures of their own (TextCanvas::setWholeTexture).
    virtual void setWholeTexture(bool whole) {}
};

class RenderCommandBuilder {
public:
    static constexpr int32_t kVertexWords = 327650;
    static constexpr int32_t kIndexEntries = 800000;
    static constexpr int32_t kWordsPerVertex = 5;
    static constexpr int32_t kPlainWordsPerVertex = 4;
    static constexpr int32_t kQuadsPerRange = 4096;
    static constexpr int32_t kRangeWordLimit = kQuadsPerRange * 20;
    // The most tiles one repeat-filled bitmap draws in a frame (the rest left out, WARNING).
    static constexpr int64_t kMaxRepeatTiles = 65536;

    // Becomes the current renderer.
    RenderCommandBuilder();
    virtual ~RenderCommandBuilder();
    RenderCommandBuilder(const RenderCommandBuilder&) = delete;
    RenderCommandBuilder& operator=(const RenderCommandBuilder&) = delete;

    // The builder made last and still alive, or null.
    static RenderCommandBuilder* current();

    // ---- Frame -------------------------------------------------------------------------------
    // Draws `node`'s subtree into the screen's state, through `matrix`; the node's own position,
    // transform, alpha, tint, visibility, filters, blend mode and masks are not applied (a
    // parent applies those), its cacheAsBitmap is.
    virtual void render(DisplayObject* node, const Matrix2D& matrix);
    virtual void clear();
    // Starts a new list: {25, 0}, then a vertex and an index range from 1.
    virtual void beginFrame();
    // Closes the open range, executes the list and, unless this is an overflow restart, destroys
    // what the display list queued for release.
    virtual void flush();
    virtual void resize(float width, float height);
    // Makes the screen's state, which becomes the current state.
    virtual void initGL();

    // ---- Emitting ----------------------------------------------------------------------------
    void emitDraw(int32_t bitmapDataId, int32_t sourceKind, int32_t triangles);
    void emitDrawFiltered(int32_t bitmapDataId, int32_t triangles, const FilterRecord* filter,
                          int32_t sourceKind);
    void emitDrawTarget(uint32_t targetId, int32_t triangles);
    void emitDrawTargetFiltered(uint32_t targetId, int32_t triangles, const FilterRecord* filter);
    void emitDrawText(uint32_t nodeId, int32_t triangles);
    void emitDrawGraphics(uint32_t ownerId, int32_t triangles);
    void emitDrawTextFiltered(uint32_t nodeId, int32_t triangles, const FilterRecord* filter);
    void emitDrawGraphicsFiltered(uint32_t ownerId, int32_t triangles, const FilterRecord* filter);
    void emitBlend(int32_t mode);
    void emitBindTarget(uint32_t targetId, float width, float height);
    void emitResizeTarget(uint32_t targetId, float width, float height);
    void emitScissor(float x, float y, float width, float height);
    void emitNoScissor();
    void emitStencilOn();
    void emitStencilOff();
    void emitClearBuffers(bool colour, bool depth, bool stencil);
    void emitSmoothing(int32_t bitmapDataId, int32_t smoothing);
    // Closes the open range at these positions and opens the next from them.
    void startRange(int32_t vertexPosition, int32_t indexPosition);
    // White opaque vertices in 4 words from the next range on (off: every vertex has 5).
    void setPlainVertices(bool on) { plainVertices = on; }

    // The texture region (srcX, srcY, srcW, srcH) of a texW × texH texture as a destW × destH
    // rectangle at (destX, destY) of the current node's space, coloured by the current state.
    void addQuad(bool rotated, float srcX, float srcY, float srcW, float srcH, float destX,
                 float destY, float destW, float destH, float texW, float texH);
    // The quad of a text or graphics picture at (x, y), w × h in node units, sampling the part
    // of its texture the picture lies in (all of it without a texture yet).
    void addPictureQuad(const NodeTexture* texture, float x, float y, float w, float h);
    // Whether a text or graphics picture drawn under `state` needs a texture of its own;
    // `repaint` when the one it has is shared.
    static bool needsWholeTexture(const NodeTexture* texture, const RenderState* state, bool& repaint);
        void addQuad(bool rotated, const float (&quad)[kQuadFloats]) {
        addQuad(rotated, quad[0], quad[1], quad[2], quad[3], quad[4], quad[5], quad[6], quad[7],
                quad[8], quad[9]);
    }
    // A mesh: (x, y) pairs, (u, v) pairs in the region and indices (floats) into the pairs.
    // Refused (ERROR, false, nothing written) when the counts disagree, the index count is not a
    // multiple of 3, an index names no vertex or the mesh cannot fit even in an empty list.
    bool addMesh(const std::vector<float>& vertices, const std::vector<float>& uvs,
                 const std::vector<uint32_t>& indexWords, const float (&quad)[kQuadFloats]);

    // ---- Surfaces ----------------------------------------------------------------------------
    // A new offscreen state and target, bound and cleared, made current. A side below 1 becomes
    // 1; a side above the largest target becomes that (WARNING).
    RenderState* newRenderState(float width, float height);
    void setRenderState(RenderState* state);
    void emitClipState(const RenderState* state);
    static void applyPendingOffset(RenderState* state);
    // Prepends (pa, pb, pc, pd, ptx, pty) to state's matrix: points go through it first.
    static void concat(RenderState* state, float pa, float pb, float pc, float pd, float ptx,
                       float pty);

    // ---- Traversal (DisplayListTraversal.cpp) ------------------------------------------------
    // Draws `node` into `state` (always the current state) with (offsetX, offsetY) added in
    // state's space before its local coordinates; answers how many things it drew.
    int32_t traverse(DisplayObject* node, RenderState* state, float offsetX, float offsetY);

    // ---- Filters, masks, clips and cached bitmaps (RenderPaths.cpp) ---------------------------
    int32_t drawCached(DisplayObject* node, RenderState* state, float offsetX, float offsetY);
    int32_t drawWithFilters(DisplayObject* node, RenderState* state, float offsetX, float offsetY);
    int32_t drawWithBlendOrMask(DisplayObject* node, RenderState* state, float offsetX,
                                float offsetY);
    int32_t drawClipped(DisplayObject* node, RenderState* state, float offsetX, float offsetY);
    void pushMaskRect(float x, float y, float width, float height);
    void popMaskRect(float x, float y, float width, float height);
    static void setScissorRect(RenderState* state, float x, float y, float width, float height);
    void drawTargetTexture(const RenderState* source, float srcX, float srcY, float srcW,
                           float srcH, float destX, float destY, float destW, float destH,
                           float texW, float texH);
    void drawTargetWithFilter(const FilterRecord* filter, const RenderState* source);

    // ---- Fields ------------------------------------------------------------------------------
    void setPainter(NodePainter* painter);
    // The canvas that text layout measures with and nodes are painted on; null without one.
    virtual TextCanvas* getCanvasContext() { return nullptr; }
    // The largest target side (the GL texture limit); 0 for none.
    void setMaxTargetSize(int32_t size) { maxTargetSize = size; }

    // The main thread's processor time of the last screen frame's build (the traversal into
    // commands and geometry, before execution), in ms: the benchmarks tell it from the driver's.
    double lastBuildCpuMs = 0;
    RenderCommandList list;
    std::unique_ptr<uint32_t[]> vertexData;
    std::unique_ptr<uint16_t[]> indexData;
    int32_t vertexPos = 1;
    int32_t indexPos = 1;
    // 1 + 5 × the open range's vertices, whatever their form: indices and the range's limit
    // count vertices.
    int32_t rangeWords = 1;
    // Where the open range's vertices begin, and whether they are plain (4 words).
    int32_t rangeStart = 1;
    bool rangePlain = false;
    int32_t verticesUsed = 1;
    int32_t indicesUsed = 1;
    float drawOffsetX = 0;
    float drawOffsetY = 0;
    int32_t currentBlendMode = 0;
    RenderState* currentState = nullptr;
    RenderState* screenState = nullptr;  // owned

protected:
    // Runs the list as closed by flush (the base records only).
    virtual void execute() {}
    // Inside the flush of an overflow restart.
    bool restartingFrame() const { return restarting; }
    // The size in pixels of the surface `state` draws on: the state's own, unless the renderer
    // draws the screen's state into another buffer.
    virtual void surfaceSize(const RenderState* state, float& width, float& height) const {
        width = state->width;
        height = state->height;
    }

private:
    // The arrays are full: executes what was emitted and starts a new list in the same frame.
    void restartFrame();
    // One command written as given (nothing once emission stopped).
    void write(std::initializer_list<int32_t> command);
    static int32_t floatWord(float value);
    uint32_t colourWord(float alpha) const;
    // The words per vertex of `count` vertices of `colour` about to be written to the open
    // range: a plain range takes white opaque ones as they are, and is widened for any other
    // (after an overflow restart when the widening would not fit).
    int32_t vertexWordsFor(uint32_t colour, int32_t count);
    // currentState's matrix moved by the draw offset and (destX, destY), its columns scaled by
    // sx and sy (each only when not exactly 1).
    Matrix2D placedMatrix(float destX, float destY, float sx, float sy) const;
    void clampTargetSize(float& width, float& height) const;

    // Per-kind draws of the traversal.
    int32_t drawChildren(DisplayObject* node, RenderState* state, float offsetX, float offsetY);
    void drawBitmapNode(DisplayObject* node, RenderState* state);
    void drawBitmapRegion(BitmapData* data, const TextureRegion& region, RenderState* state,
                          float srcX, float srcY, float srcW, float srcH, float destX, float destY,
                          float destW, float destH, uint8_t smoothing);
    void drawRepeated(BitmapNode* bitmap, BitmapData* data, RenderState* state);
    void drawClippedRegion(BitmapData* data, const TextureRegion& region, RenderState* state,
                           float w, float h, float x, float y, uint8_t smoothing);
    void emitBitmapDraw(const BitmapData* data, int32_t bitmapDataId, int32_t triangles,
                        const RenderState* state);
    void emitSmoothingIfChanged(BitmapData* data, uint8_t smoothing);
    int32_t drawText(TextNode* node, RenderState* state, float offsetX, float offsetY);
    int32_t drawGraphics(GraphicsNode* graphics, RenderState* state, float offsetX, float offsetY);
    void drawParticles(DisplayObject* node, RenderState* state, float offsetX, float offsetY);
    int32_t drawBitmapBatch(DisplayObject* node, RenderState* state);
    int32_t drawMesh(DisplayObject* node, RenderState* state);

    NodePainter* painter;
    bool plainVertices = false;
    bool restarting = false;
    int32_t maxTargetSize = 0;
};

}  // namespace velmo
