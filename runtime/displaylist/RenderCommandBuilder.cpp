/*
 * Turns the display list into a command list of integer words, together with vertex and index
 * arrays that an executor reads back. beginFrame() opens a frame, traversal emits state commands
 * and adds quads and meshes, and flush() closes the open upload range and executes the list.
 * Vertices go into upload ranges opened by startRange(); each range stores its start positions and
 * has end slots that are patched when the next range opens or the frame is flushed. When the
 * arrays fill mid-frame, restartFrame() flushes and begins again while keeping the current render
 * state, and the geometry then continues in the fresh arrays.
 */
#include "runtime/displaylist/RenderCommandBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/core/Logger.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/GraphicsNode.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo {

namespace {

// Holds the most recently constructed builder; only that builder's destructor clears it.
RenderCommandBuilder* currentBuilder = nullptr;

// Without a canvas nothing is painted: the draws stay recorded and the executor skips them,
// which is what it does for any picture not painted yet.
NodePainter& unpaintedNodes() {
    static NodePainter painter;
    return painter;
}

// Vertex counts that fit the arrays: everything but word 0 and entry 0.
constexpr int32_t kQuadVertexLimit = RenderCommandBuilder::kVertexWords - 20;
// Here 6 entries is one quad's indices, and 20 words is the four five-word vertices that addQuad
// counts per quad.
constexpr int32_t kQuadIndexLimit = RenderCommandBuilder::kIndexEntries - 6;

}  // namespace

// The default painter rasterises nothing: it clears the dirty flag so the node isn't retried every
// frame, and it returns false.
bool NodePainter::rasteriseText(TextNode& node) {
    node.textureDirty = 0;
    return false;
}

bool NodePainter::rasteriseGraphics(GraphicsNode& node) {
    node.graphicsDirty = 0;
    return false;
}

RenderCommandBuilder::RenderCommandBuilder()
    : vertexData(new uint32_t[kVertexWords]), indexData(new uint16_t[kIndexEntries]),
      painter(&unpaintedNodes()) {
    // Each new builder replaces the previous one as current().
    currentBuilder = this;
}

RenderCommandBuilder::~RenderCommandBuilder() {
    delete screenState;
    // An older builder being destroyed leaves a newer current builder in place.
    if (currentBuilder == this)
        currentBuilder = nullptr;
}

RenderCommandBuilder* RenderCommandBuilder::current() { return currentBuilder; }

// Passing null restores the default painter that paints nothing.
void RenderCommandBuilder::setPainter(NodePainter* given) { painter = given ? given : &unpaintedNodes(); }

// =============================================================================================
// Frame

void RenderCommandBuilder::initGL() {
    delete screenState;
    screenState = new RenderState();
    // Drawing goes to the new screen state until a render-target state is set.
    currentState = screenState;
}

void RenderCommandBuilder::resize(float width, float height) {
    // Before initGL() there is no screen state, so a resize is ignored.
    if (!screenState)
        return;
    screenState->width = width;
    screenState->height = height;
}

void RenderCommandBuilder::render(DisplayObject* node, const Matrix2D& matrix) {
    // Both render() and resize() do nothing before initGL().
    if (!node || !screenState)
        return;
    // The matrix is put back as it was, not multiplied by the inverse: a frame after frame
    // round trip through an inverse would drift.
    Matrix2D before = screenState->matrix;
    currentState = screenState;
    concat(screenState, matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty);
    traverse(node, screenState, 0, 0);
    screenState->matrix = before;
}

void RenderCommandBuilder::clear() { write({RC_CLEAR, 1, 1}); }

void RenderCommandBuilder::beginFrame() {
    list.restart();
    // Position 0 of each array is never used, so every position starts at 1.
    vertexPos = 1;
    rangeWords = 1;
    indexPos = 1;
    verticesUsed = 1;
    indicesUsed = 1;
    // writePos holds the opcode and writePos + 1 its argument slot, which is remembered so the
    // custom-index flag can be set after the fact.
    int32_t flagIndex = list.writePos + 1;
    write({RC_USE_CUSTOM_INDICES, 0});
    list.customIndexFlagIndex = flagIndex;
    startRange(1, 1);
}

void RenderCommandBuilder::flush() {
    // The open range's vertex end slot and its index end slot, three words later, receive the
    // final positions.
    if (list.rangeEndIndex != 0) {
        list.words[list.rangeEndIndex] = vertexPos;
        list.words[list.rangeEndIndex + 3] = indexPos;
        list.rangeEndIndex = 0;
    }
    execute();
    // A restart leaves pending releases for the real end of the frame.
    if (restarting)
        return;
    if (DisplayListRoot* root = NativeRender::displayList())
        root->pendingReleases.drain();
}

void RenderCommandBuilder::restartFrame() {
    // The render states and matrices are kept, so drawing carries on in the new frame just where
    // it stopped.
    restarting = true;
    flush();
    beginFrame();
    restarting = false;
}

// =============================================================================================
// Emitting

int32_t RenderCommandBuilder::floatWord(float value) {
    int32_t word;
    // The float's bits are copied unchanged into the word, and the executor reads them back as a
    // float.
    std::memcpy(&word, &value, sizeof word);
    return word;
}

void RenderCommandBuilder::write(std::initializer_list<int32_t> command) {
    int32_t count = int32_t(command.size());
    int32_t* at = list.reserve(count);
    // If there is no room, the whole command is dropped and no part of it is written.
    if (!at)
        return;
    std::copy(command.begin(), command.end(), at);
    list.commit(count);
}

void RenderCommandBuilder::emitDraw(int32_t bitmapDataId, int32_t sourceKind, int32_t triangles) {
    int32_t last = list.lastDrawIndex;
    // Two draws in a row that use the same bitmap become one command; for example, draws of 2 and
    // 2 triangles on bitmap 7 become a single draw of 4. The merged draw keeps the first draw's
    // sourceKind.
    if (last != 0 && last == list.writePos - 4 && list.words[last + 1] == bitmapDataId) {
        list.words[last + 2] += triangles;
        return;
    }
    int32_t at = list.writePos;
    // The draw is recorded as the last draw only when its four words fit.
    if (!list.reserve(4))
        return;
    write({RC_DRAW, bitmapDataId, triangles, sourceKind});
    list.lastDrawIndex = at;
}

// A draw with no filter carries filter id 0.
static int32_t filterId(const FilterRecord* filter) { return filter ? int32_t(filter->id) : 0; }

void RenderCommandBuilder::emitDrawFiltered(int32_t bitmapDataId, int32_t triangles,
                                            const FilterRecord* filter, int32_t sourceKind) {
    write({RC_DRAW_FILTERED, bitmapDataId, triangles, filterId(filter), sourceKind});
}

void RenderCommandBuilder::emitDrawTarget(uint32_t targetId, int32_t triangles) {
    write({RC_DRAW_TARGET, int32_t(targetId), triangles});
}

void RenderCommandBuilder::emitDrawTargetFiltered(uint32_t targetId, int32_t triangles,
                                                  const FilterRecord* filter) {
    write({RC_DRAW_TARGET_FILTERED, int32_t(targetId), triangles, filterId(filter)});
}

void RenderCommandBuilder::emitDrawText(uint32_t nodeId, int32_t triangles) {
    write({RC_DRAW_TEXT, int32_t(nodeId), triangles});
}

void RenderCommandBuilder::emitDrawGraphics(uint32_t ownerId, int32_t triangles) {
    write({RC_DRAW_GRAPHICS, int32_t(ownerId), triangles});
}

void RenderCommandBuilder::emitDrawTextFiltered(uint32_t nodeId, int32_t triangles,
                                                const FilterRecord* filter) {
    write({RC_DRAW_TEXT_FILTERED, int32_t(nodeId), triangles, filterId(filter)});
}

void RenderCommandBuilder::emitDrawGraphicsFiltered(uint32_t ownerId, int32_t triangles,
                                                    const FilterRecord* filter) {
    write({RC_DRAW_GRAPHICS_FILTERED, int32_t(ownerId), triangles, filterId(filter)});
}

void RenderCommandBuilder::emitBlend(int32_t mode) { write({RC_SET_BLEND, mode}); }

void RenderCommandBuilder::emitBindTarget(uint32_t targetId, float width, float height) {
    write({RC_BIND_TARGET, int32_t(targetId), floatWord(width), floatWord(height)});
}

void RenderCommandBuilder::emitResizeTarget(uint32_t targetId, float width, float height) {
    write({RC_RESIZE_TARGET, int32_t(targetId), floatWord(width), floatWord(height)});
}

void RenderCommandBuilder::emitScissor(float x, float y, float width, float height) {
    write({RC_SCISSOR, floatWord(x), floatWord(y), floatWord(width), floatWord(height)});
}

void RenderCommandBuilder::emitNoScissor() { write({RC_NO_SCISSOR}); }
void RenderCommandBuilder::emitStencilOn() { write({RC_STENCIL_ON}); }
void RenderCommandBuilder::emitStencilOff() { write({RC_STENCIL_OFF}); }

void RenderCommandBuilder::emitClearBuffers(bool colour, bool depth, bool stencil) {
    write({RC_CLEAR_BUFFERS, colour ? 1 : 0, depth ? 1 : 0, stencil ? 1 : 0});
}

void RenderCommandBuilder::emitSmoothing(int32_t bitmapDataId, int32_t smoothing) {
    write({RC_SET_SMOOTHING, bitmapDataId, smoothing});
}

void RenderCommandBuilder::startRange(int32_t vertexPosition, int32_t indexPosition) {
    // The range that is still open ends where the new one begins.
    if (list.rangeEndIndex != 0) {
        list.words[list.rangeEndIndex] = vertexPosition;
        list.words[list.rangeEndIndex + 3] = indexPosition;
        list.rangeEndIndex = 0;
    }
    rangeStart = vertexPosition;
    // A range is fixed as plain or coloured when it opens, from plainVertices at that moment.
    rangePlain = plainVertices;
    int32_t at = list.writePos;
    // Both commands in one write: an executor pairs them by position.
    if (!list.reserve(6))
        return;
    write({rangePlain ? RC_UPLOAD_PLAIN_VERTICES : RC_UPLOAD_VERTICES, vertexPosition, 0, RC_UPLOAD_INDICES,
           indexPosition, 0});
    // This points at the vertex upload's end slot; the opcode lies two words before it and the
    // index end slot three words after it.
    list.rangeEndIndex = at + 2;
}

// =============================================================================================
// Geometry

uint32_t RenderCommandBuilder::colourWord(float alpha) const {
    uint32_t tint = currentState->tint & 0xFFFFFF;
    // Alpha is clamped to 0..1 before it becomes a byte: a tween that overshoots below 0 must
    // draw nothing, not opaque.
    uint32_t A = 0;
    if (alpha >= 1)
        A = 255;
    else if (alpha > 0)
        A = uint32_t(alpha * 255 + 0.5f);
    // Fully opaque keeps the tint unscaled.
    if (A >= 255)
        return tint | 0xFF000000u;
    // Each channel is premultiplied by alpha using a rounded division by 255. For example, tint
    // 0xFF8000 at alpha 0.5 gives A 128 and the word 0x80804000. A NaN alpha gives A 0.
    uint32_t word = A << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t c = (tint >> shift) & 0xFF;
        uint32_t t = c * A + 128;
        word |= (((t + (t >> 8)) >> 8) & 0xFF) << shift;
    }
    return word;
}

Matrix2D RenderCommandBuilder::placedMatrix(float destX, float destY, float sx, float sy) const {
    Matrix2D m = currentState->matrix;
    // The offsets move the origin in local coordinates, through the untouched linear part; the
    // scale is applied only after them. For example, dest (10, 20) with sx 2 on identity gives tx
    // 10, ty 20, a 2.
    if (drawOffsetX != 0 || drawOffsetY != 0) {
        m.tx += drawOffsetX * m.a + drawOffsetY * m.c;
        m.ty += drawOffsetX * m.b + drawOffsetY * m.d;
    }
    if (destX != 0 || destY != 0) {
        m.tx += destX * m.a + destY * m.c;
        m.ty += destX * m.b + destY * m.d;
    }
    if (sx != 1) {
        m.a *= sx;
        m.b *= sx;
    }
    if (sy != 1) {
        m.c *= sy;
        m.d *= sy;
    }
    return m;
}

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// A vertex of `words` words: the colour only in a fifth.
void putVertex(uint32_t* at, int32_t words, float x, float y, float u, float v, uint32_t colour) {
    std::memcpy(at, &x, 4);
    std::memcpy(at + 1, &y, 4);
    std::memcpy(at + 2, &u, 4);
    std::memcpy(at + 3, &v, 4);
    if (words == RenderCommandBuilder::kWordsPerVertex)
        at[4] = colour;
}

}  // namespace

int32_t RenderCommandBuilder::vertexWordsFor(uint32_t colour, int32_t count) {
    // Coloured ranges always use the wide layout.
    if (!rangePlain)
        return kWordsPerVertex;
    // In a plain range, opaque white needs no colour word and stays plain.
    if (colour == kOpaqueWhite)
        return kPlainWordsPerVertex;
    // plain is the number of vertices in the range so far.
    const int32_t plain = (vertexPos - rangeStart) / kPlainWordsPerVertex;
    // The caller made room for the new vertices; an empty range needs no more.
    if (verticesUsed + plain + count * kWordsPerVertex > kVertexWords) {
        // After the restart the range is empty, so the retry widens nothing.
        restartFrame();
        return vertexWordsFor(colour, count);
    }
    // From the last vertex back, each read whole before it is written: a widened vertex only
    // reaches over plain ones already moved.
    uint32_t* base = vertexData.get() + rangeStart;
    // For example, 3 plain vertices take 12 words and become 15 white five-word vertices, so
    // vertexPos moves on by 3.
    for (int32_t i = plain - 1; i >= 0; --i) {
        const uint32_t* from = base + i * kPlainWordsPerVertex;
        uint32_t x = from[0], y = from[1], u = from[2], v = from[3];
        uint32_t* to = base + i * kWordsPerVertex;
        to[0] = x;
        to[1] = y;
        to[2] = u;
        to[3] = v;
        to[4] = kOpaqueWhite;
    }
    vertexPos += plain;
    verticesUsed += plain;
    rangePlain = false;
    if (list.rangeEndIndex != 0)
        list.words[list.rangeEndIndex - 2] = RC_UPLOAD_VERTICES;
    return kWordsPerVertex;
}

void RenderCommandBuilder::addQuad(bool rotated, float srcX, float srcY, float srcW, float srcH,
                                   float destX, float destY, float destW, float destH, float texW,
                                   float texH) {
    // A new range begins before the word count passes its limit; from then on the quad's indices
    // count from the new range's start.
    if (rangeWords > kRangeWordLimit) {
        rangeWords = 1;
        startRange(vertexPos, indexPos);
    }
    // The restart happens before any position is read, so the quad lands whole in the fresh
    // arrays.
    if (verticesUsed > kQuadVertexLimit || indicesUsed > kQuadIndexLimit)
        restartFrame();
    uint32_t colour = colourWord(currentState->alpha);
    const int32_t words = vertexWordsFor(colour, 4);
    Matrix2D m = placedMatrix(destX, destY, destW / srcW, destH / srcH);
    float ul = srcX / texW, vt = srcY / texH;
    float uw, vh;
    uint32_t* at = vertexData.get() + vertexPos;
    if (!rotated) {
        uw = srcW / texW;
        vh = srcH / texH;
        // The corners go top-left, top-right, bottom-right, bottom-left of the source rect,
        // through the placed matrix.
        putVertex(at, words, m.tx, m.ty, ul, vt, colour);
        putVertex(at + words, words, m.a * srcW + m.tx, m.b * srcW + m.ty, ul + uw, vt, colour);
        putVertex(at + 2 * words, words, m.a * srcW + m.c * srcH + m.tx, m.b * srcW + m.d * srcH + m.ty,
                  ul + uw, vt + vh, colour);
        putVertex(at + 3 * words, words, m.c * srcH + m.tx, m.d * srcH + m.ty, ul, vt + vh, colour);
    } else {
        // The region lies in the texture turned by a quarter turn: srcH wide, srcW high.
        uw = srcH / texW;
        vh = srcW / texH;
        // The texture corners move one place around the quad, so the quarter-turned region lands
        // upright.
        putVertex(at, words, m.tx, m.ty, ul + uw, vt, colour);
        putVertex(at + words, words, m.a * srcW + m.tx, m.b * srcW + m.ty, ul + uw, vt + vh, colour);
        putVertex(at + 2 * words, words, m.a * srcW + m.c * srcH + m.tx, m.b * srcW + m.d * srcH + m.ty, ul,
                  vt + vh, colour);
        putVertex(at + 3 * words, words, m.c * srcH + m.tx, m.d * srcH + m.ty, ul, vt, colour);
    }
    vertexPos += 4 * words;
    rangeWords += 20;
    // rangeWords is 1 plus 5 per vertex, so base is the vertex count of the range, even for plain
    // vertices. For example, the first quad raises it from 1 to 21, base becomes 4, and the
    // indices are 0 1 2 0 2 3.
    uint16_t base = uint16_t(rangeWords / 5);
    uint16_t* index = indexData.get() + indexPos;
    index[0] = uint16_t(base - 4);
    index[1] = uint16_t(base - 3);
    index[2] = uint16_t(base - 2);
    index[3] = uint16_t(base - 4);
    index[4] = uint16_t(base - 2);
    index[5] = uint16_t(base - 1);
    indexPos += 6;
    verticesUsed += 4 * words;
    indicesUsed += 6;
}

bool RenderCommandBuilder::addMesh(const std::vector<float>& vertices, const std::vector<float>& uvs,
                                   const std::vector<uint32_t>& indexWords,
                                   const float (&quad)[kQuadFloats]) {
    size_t pairs = vertices.size() / 2;
    size_t count = indexWords.size();
    // What cannot fit after a restart, or would read outside its arrays or leave indices the
    // next draw would take for its own, is refused as a whole.
    const char* fault = nullptr;
    if (vertices.size() % 2 != 0 || uvs.size() != vertices.size())
        fault = "vertex and uv counts differ";
    else if (count % 3 != 0)
        fault = "index count is not a multiple of 3";
    else if (pairs * kWordsPerVertex > size_t(kVertexWords - 1) || count > size_t(kIndexEntries - 1))
        fault = "too large";
    if (!fault) {
        // Indices arrive as float bits, and a NaN fails this test.
        for (uint32_t word : indexWords) {
            float value;
            std::memcpy(&value, &word, sizeof value);
            if (!(value >= 0 && value < float(pairs))) {
                fault = "index names no vertex";
                break;
            }
        }
    }
    if (fault) {
        VELMO_LOGE("mesh refused: %s (%zu vertices, %zu indices)", fault, pairs, count);
        return false;
    }
    int32_t words = int32_t(pairs) * kWordsPerVertex;
    int32_t indexCount = int32_t(count);
    if (rangeWords + words > kRangeWordLimit) {
        rangeWords = 1;
        startRange(vertexPos, indexPos);
    }
    if (verticesUsed > kVertexWords - words || indicesUsed > kIndexEntries - indexCount)
        restartFrame();
    // Unlike addQuad, the mesh clamps alpha here before colourWord.
    float alpha = std::clamp(currentState->alpha, 0.0f, 1.0f);
    uint32_t colour = colourWord(alpha);
    const int32_t vertexWords = vertexWordsFor(colour, int32_t(pairs));
    // The quad layout is the source rect in 0-3, the destination position in 4-5, the destination
    // size in 6-7 and the texture size in 8-9.
    const float srcX = quad[0], srcY = quad[1], srcW = quad[2], srcH = quad[3];
    const float texW = quad[8], texH = quad[9];
    Matrix2D m = placedMatrix(quad[4], quad[5], quad[6] / srcW, quad[7] / srcH);
    uint32_t* at = vertexData.get() + vertexPos;
    for (size_t i = 0; i < pairs; ++i, at += vertexWords) {
        float x = vertices[2 * i], y = vertices[2 * i + 1];
        // UVs run 0..1 over the source rect and are mapped into the texture.
        putVertex(at, vertexWords, m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty,
                  (uvs[2 * i] * srcW + srcX) / texW, (uvs[2 * i + 1] * srcH + srcY) / texH, colour);
    }
    // Mesh indices are offset by the vertices already in the range; for example, after one quad
    // base is 4, so mesh index 0 becomes 4.
    float base = float(rangeWords / 5);
    uint16_t* index = indexData.get() + indexPos;
    for (uint32_t word : indexWords) {
        float value;
        std::memcpy(&value, &word, sizeof value);
        *index++ = uint16_t(int32_t(value + base));
    }
    vertexPos += int32_t(pairs) * vertexWords;
    rangeWords += words;
    verticesUsed += int32_t(pairs) * vertexWords;
    indexPos += indexCount;
    indicesUsed += indexCount;
    return true;
}

// =============================================================================================
// Surfaces

void RenderCommandBuilder::clampTargetSize(float& width, float& height) const {
    // A NaN or a size below 1 becomes 1.
    if (!(width >= 1))
        width = 1;
    if (!(height >= 1))
        height = 1;
    // A maxTargetSize of 0 or below means there is no limit. For example, 5000 x 300 with a limit
    // of 4096 becomes 4096 x 300.
    if (maxTargetSize > 0 && (width > float(maxTargetSize) || height > float(maxTargetSize))) {
        VELMO_LOGW("render target %.0f x %.0f exceeds the largest texture (%d): clamped", width, height,
                   maxTargetSize);
        width = std::min(width, float(maxTargetSize));
        height = std::min(height, float(maxTargetSize));
    }
}

RenderState* RenderCommandBuilder::newRenderState(float width, float height) {
    clampTargetSize(width, height);
    auto* state = new RenderState();
    state->target = new RenderTarget();
    state->targetId = state->target->id;
    // The clip commands come first, then the target is resized and bound, and then the new target
    // is cleared.
    emitClipState(state);
    emitResizeTarget(state->targetId, width, height);
    emitBindTarget(state->targetId, width, height);
    state->width = width;
    state->height = height;
    clear();
    state->clipping = 0;
    currentState = state;
    return state;
}

void RenderCommandBuilder::setRenderState(RenderState* state) {
    // The state becomes current and is rebound, and its clip is restored, with no clear.
    currentState = state;
    emitBindTarget(state->targetId, state->width, state->height);
    emitClipState(state);
}

void RenderCommandBuilder::emitClipState(const RenderState* state) {
    if (state->stencilEnabled)
        emitStencilOn();
    else
        emitStencilOff();
    if (state->scissorEnabled)
        emitScissor(state->scissorRect.x, state->scissorRect.y, state->scissorRect.width,
                    state->scissorRect.height);
    else
        emitNoScissor();
}

void RenderCommandBuilder::applyPendingOffset(RenderState* state) {
    Matrix2D& m = state->matrix;
    m.tx += m.a * state->pendingOffsetX + m.c * state->pendingOffsetY;
    m.ty += m.b * state->pendingOffsetX + m.d * state->pendingOffsetY;
    // The offset is zeroed so that it is applied only once.
    state->pendingOffsetX = 0;
    state->pendingOffsetY = 0;
}

void RenderCommandBuilder::concat(RenderState* state, float pa, float pb, float pc, float pd,
                                  float ptx, float pty) {
    Matrix2D& m = state->matrix;
    float a = m.a, b = m.b, c = m.c, d = m.d;
    // The linear part changes only when the given matrix has one; the translation is always added.
    // The given matrix acts in local coordinates first.
    if (pa != 1 || pb != 0 || pc != 0 || pd != 1) {
        m.a = pa * a + pb * c;
        m.b = pa * b + pb * d;
        m.c = pc * a + pd * c;
        m.d = pc * b + pd * d;
    }
    // The saved, unmodified a..d are used here; for example, a = d = 2 with a translate of (5, 0)
    // adds 10 to tx.
    m.tx += ptx * a + pty * c;
    m.ty += ptx * b + pty * d;
}

}  // namespace velmo
