#pragma once
// VectorRenderBackend: the vector renderer's back end on OpenGL ES 2.0.
//
// During a frame it only records: geometry is copied into one vertex array, paints become
// uniform blocks, and every fill, stroke, clip, text or image becomes a call. A fill or stroke
// joins the call before it when paint, blend factors, scissor and fringe are the same and
// joining cannot change the picture: its shape lies apart from the call's (a merged call paints
// each pixel once) or the paint is opaque source-over colour. At flush the vertices and the
// indices are uploaded once and the calls replayed with one program:
//   fill         non-zero winding counted in the stencil (front faces up, back faces down), the
//                antialiasing fringe where the count is 0, then a cover quad where it is not,
//                which also clears the stencil;
//   convex fill  the fan and its fringe directly;
//   stroke       three passes over the strip so that every pixel is painted once: the solid
//                core (marking the stencil), the fringe outside it, then the stencil cleared;
//   clip         drawing after a clip goes into an offscreen texture; at the next clip, pop or
//                frame end that texture is copied onto the target through the clips on the
//                stack: bit 7 of the stencil holds "inside every clip so far" while the low 7
//                bits count the next clip's winding, so nested clips intersect;
//   text, image  drawn by their commands from client memory with the fill alpha; image calls in
//                a row of one texture, blending and paint as one draw.
// Every GL state change and draw goes through GLStateShadow's wrappers, so the shared context's
// record stays equal to GL and draws are counted; small caches skip repeated texture, stencil
// and blend calls. Indices are 16-bit and relative to each call's first vertex, so a frame may
// hold any number of vertices; a call grows to at most 65,535.

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>

#include "runtime/graphics/vector/PodArray.h"
#include "runtime/graphics/vector/VectorBackend.h"
#include "runtime/graphics/vector/VectorShader.h"

namespace velmo {

class VectorContext;

class VectorRenderBackend final : public VectorBackend {
public:
    enum Flag : int {
        kAntialias = 1,
        kStencilStrokes = 2,
        kDebugErrors = 4,  // glGetError after each step, logged
    };
    // Bytes between uniform blocks (11 vec4 and room to spare).
    static constexpr int kUniformStride = 180;
    static constexpr int kUniformVec4s = 11;

    // A context over a new back end; null when the program cannot be made. `yDown` 1 or more
    // puts y = 0 at the top of the framebuffer; `framebuffer` is the target drawn into and
    // `stencilRenderbuffer` its stencil, shared by the clip target.
    static std::unique_ptr<VectorContext> createContext(int flags, int yDown, GLuint framebuffer,
                                                        GLuint stencilRenderbuffer);

    VectorRenderBackend(int flags, int yDown, GLuint framebuffer, GLuint stencilRenderbuffer);
    ~VectorRenderBackend() override;

    bool create() override;
    int createTexture(int type, int width, int height, int flags, const uint8_t* pixels) override;
    bool deleteTexture(int id) override;
    bool updateTexture(int id, int x, int y, int width, int height,
                       const uint8_t* pixels) override;
    bool getTextureSize(int id, int& width, int& height) override;
    void viewport(float width, float height, float pixelRatio) override;
    void cancel() override;
    void flush(int flipY) override;
    void fill(const VectorPaint& paint, const CompositeState& composite,
              const VectorScissor& scissor, float fringe, const float* bounds,
              const VectorPath* paths, int pathCount) override;
    void stroke(const VectorPaint& paint, const CompositeState& composite,
                const VectorScissor& scissor, float fringe, float strokeWidth,
                const VectorPath* paths, int pathCount) override;
    void clip(const CompositeState& composite, const VectorPath* paths, int pathCount) override;
    void popClip() override;
    void textCommand(std::unique_ptr<TextDrawCommand> command, const CompositeState& composite,
                     const VectorPaint& paint, const VectorScissor& scissor) override;
    void imageCommand(std::unique_ptr<ImageDrawCommand> command, const CompositeState& composite,
                      const VectorPaint& paint, const VectorScissor& scissor) override;
    void triangles(const VectorPaint& paint, const CompositeState& composite,
                   const VectorScissor& scissor, const VectorVertex* vertices,
                   int vertexCount) override;

    // What the last flush drew: calls after merging, vertices and indices uploaded.
    struct FlushStats {
        int calls = 0;
        int vertices = 0;
        int indices = 0;
        int clears = 0;  // fills over the whole view made as clears
        int texelForPixelQuads = 0;  // image quads drawn with nearest filtering, texel for pixel
    };
    const FlushStats& lastFlush() const { return stats; }
    // Calls recorded so far this frame (the last one may still take more paths).
    int pendingCalls() const { return int(calls.size()); }
    int pendingVertices() const { return int(vertices.size()); }
    // The held bytes of the image calls recorded so far this frame (ImageDrawCommand::heldBytes).
    size_t pendingImageBytes() const { return heldImageBytes; }

    enum CallType : int {
        kCallFill = 1,
        kCallConvexFill = 2,
        kCallStroke = 3,
        kCallTriangles = 4,
        kCallClip = 5,
        kCallPopClip = 6,
        kCallText = 7,
        kCallImage = 8,
        kCallClear = 9,  // the whole view to one premultiplied colour
    };

private:
    struct Call {
        int type;
        int image;  // texture id; for text and image calls the index of the command
        int pathOffset, pathCount;
        int triangleOffset, triangleCount;  // the cover quad of a fill, or triangles
        int uniformOffset;                  // bytes into the uniform blocks
        GLenum blend[4];
        int stripIndexCount;
        int triangleIndexCount;
        int vertexTotal;
        int firstVertex;      // indices of this call count from here
        float coverBounds[4];  // the fill's merged point bounds, for its cover quad
        float mergeBounds[4];  // what the call's pixels may cover, for the merge test
        float clearColour[4];  // a clear's colour, premultiplied
        bool finished;         // its indices are written: it takes no more paths
    };
    struct Path {
        int triangleIndexOffset;
        int fillCount;
        int stripIndexOffset;
        int stripCount;
        int fillOffset;
        int stripOffset;
    };
    struct Texture {
        int id;
        GLuint name;
        int width, height;
        int type;
        int flags;
    };
    struct ClipTarget {
        GLuint framebuffer = 0;
        GLuint texture = 0;
        int width = 0, height = 0;
        bool active = false;
        bool dirty = false;
        int quadOffset = -1;
    };
    struct MergeKey {
        VectorPaint paint;
        CompositeState composite;
        VectorScissor scissor;
        float fringe;
    };

    // ---- Recording ----------------------------------------------------------------------------
    Call* appendCall(int type);
    void dropLastCall();
    int reservePaths(int n);
    int reserveUniforms(int n);
    bool reserveVertices(uint64_t n);
    bool reserveIndices(uint64_t n);
    float* uniformBlock(int offset);
    void paintToUniforms(float* block, const VectorPaint& paint, const VectorScissor& scissor,
                         float width, float fringe, float strokeThreshold);
    void blendFactors(const CompositeState& composite, GLenum* out) const;
    // The last fill or stroke takes these paths when the merge rules allow it.
    bool canMerge(int type, const MergeKey& key, const float* mergeBounds, bool opaque,
                  uint64_t vertexCount) const;
    // The call a fill or stroke goes into: the last one when the merge rules allow it, else a
    // new one with `uniformBlocks` blocks (`fresh`). Reserves `pathCount` paths (at
    // `pathOffset`) and room for `vertexCount` + `spare` vertices; null when any of it fails.
    Call* shapeCall(int type, const MergeKey& key, const float* mergeBounds, uint64_t vertexCount,
                    uint64_t spare, int uniformBlocks, int pathCount, int& pathOffset,
                    bool& fresh);
    // Copies the paths' fill polygons (with `fills`) and strips after the call's vertices.
    void copyShapeVertices(Call& call, int pathOffset, const VectorPath* from, int pathCount,
                           bool fills);
    void finishLastCall();
    // The colour every pixel of the view takes from this fill, whatever it held, when the fill
    // is one: an axis-aligned rectangle over the whole view, no clip in the frame so far, a
    // plain colour that is opaque source-over, or any paint copied with no alpha.
    bool fillPaintsTheView(const VectorPaint& paint, const CompositeState& composite,
                           const VectorScissor& scissor, const float* bounds,
                           const VectorPath* fillPaths, int pathCount, float* colour) const;
    // A text or image call owning `command` from here on; false (nothing kept) when it fails.
    struct Command;
    bool commandCall(int type, Command command, const CompositeState& composite,
                     const VectorPaint& paint, const VectorScissor& scissor);
    bool finishFill(Call& call);
    bool finishStroke(Call& call);
    void writeStripIndices(Call& call);
    bool makeClipTarget();
    bool addClipQuad();

    // ---- Flush --------------------------------------------------------------------------------
    void checkError(const char* step);
    void bindTexture(GLuint name);
    void setStencilFunc(GLenum func, GLint ref, GLuint mask);
    void setStencilMask(GLuint mask);
    void setBlend(const GLenum* blend);
    void setUniforms(int uniformOffset, int image);
    void bindVertexBuffers(int firstVertex);
    void drawArraysAt(GLenum mode, int absoluteFirst, int count);
    void drawIndexed(GLenum mode, int count, int indexOffset, int firstVertex);
    void drawFill(const Call& call);
    void drawConvexFill(const Call& call);
    void drawStroke(const Call& call);
    void drawTriangles(const Call& call);
    void drawClip(const Call& call);
    void drawPopClip();
    void drawText(const Call& call);
    void drawClear(const Call& call);
    ImageDrawCommand* imageCommandOf(const Call& call);
    // Draws the image call at `first` with those after it that can join it; the last drawn.
    size_t drawImages(size_t first);
    // The program that computes a uniform block's draw.
    static VectorVariant variantOf(const float* block);
    // Puts the variant's program in use (made on first use) with this flush's view size, flip
    // and sampler; the general program when the variant cannot be made. Its "frag" location.
    GLint useVariant(VectorVariant variant);
    void compositeClip();
    void clearClipTarget();
    void endFrame();
    const Texture* findTexture(int id) const;
    Texture* findTexture(int id);

    int flags;
    int yDown;
    GLuint targetFramebuffer;
    GLuint stencilRenderbuffer;
    GLenum frontFace;
    GLint maxTextureSize = 0;

    // One program a variant: the general one made by create, the others on first use.
    struct ProgramSlot {
        VectorProgram built;
        GLint viewSize = -1, tex = -1, frag = -1, flipY = -1;
        bool failed = false;
        bool ready = false;  // its view size, flip and sampler are this flush's
    };
    bool makeProgram(VectorVariant variant);
    ProgramSlot programs[int(VectorVariant::Count)];
    int currentVariant = -1;  // in use during a flush, -1 before the first
    GLuint vertexBuffer = 0, indexBuffer = 0;
    float viewSize[2] = {0, 0};

    PodArray<Texture> textures;
    int lastTextureId = 0;

    PodArray<Call> calls;
    PodArray<Path> paths;
    PodArray<VectorVertex> vertices;
    PodArray<uint16_t> indices;
    PodArray<uint8_t> uniforms;  // blocks of kUniformStride bytes

    // Cached GL state during a flush.
    GLuint boundTexture = 0;
    GLuint stencilMaskValue = 0;
    GLenum stencilFuncValue = 0;
    GLint stencilRefValue = 0;
    GLuint stencilFuncMask = 0;
    GLenum blendValue[4] = {0, 0, 0, 0};
    int boundFirstVertex = -1;  // attribute pointers' vertex offset, -1 when unbound
    int flipYValue = 0;

    std::unique_ptr<ClipTarget> clipTarget;
    PodArray<Call> clipStack;
    bool clippedThisFrame = false;  // a clip call was recorded

    // Text and image commands of the frame, by index; destroyed when drawn or dropped.
    struct Command {
        TextDrawCommand* text;
        ImageDrawCommand* image;
    };
    PodArray<Command> commands;
    size_t heldImageBytes = 0;

    // The corners of image calls drawn as one, and their indices (16-bit: 16,384 quads a draw).
    struct Quad {
        VectorVertex corners[4];
    };
    static constexpr size_t kMaxBatchQuads = 16384;
    PodArray<Quad> batchQuads;
    PodArray<uint16_t> batchIndices;

    // The paint, blending, scissor and fringe of the last fill or stroke call.
    MergeKey lastKey = {};
    bool buffersBound = false;

    FlushStats stats;
};

}  // namespace velmo
