#pragma once
// VectorContext: the vector path renderer's front end, drawing the 2D canvas.
//
// It keeps a stack of 32 drawing states, records path commands in one growing float buffer with
// their points already transformed by the state's transform, and, when the canvas fills, strokes
// or clips, flattens the commands added since the last time into its path cache, expands them
// into triangles (PathGeometry.h) and hands geometry, paint, blend factors and scissor to its
// back end (VectorBackend.h), which records them and draws the whole frame at endFrame. Text and
// image commands are handed to the back end in the same order, so one frame draws in call order.
//
// Surprises, kept from the canvas's native design:
// - no operation changes the line join or the miter limit (always miter, 10) or the scissor;
// - a path is not consumed by fill, stroke or clip; only beginPath empties it, and a
//   quadraticCurveTo right after beginPath starts from the last point given before it;
// - clips intersect; each state pops the clips made while it was on top when it is restored,
//   and a restore with one state left pops them and keeps the state;
// - every path is filled by the non-zero rule; there is no even-odd rule.
// Values that are not finite (coordinates, radii, angles, widths, transforms, alphas) drop the
// one command or operation that carries them. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/graphics/vector/PathCache.h"
#include "runtime/graphics/vector/PathGeometry.h"
#include "runtime/graphics/vector/PodArray.h"
#include "runtime/graphics/vector/VectorBackend.h"
#include "runtime/graphics/vector/VectorGradient.h"
#include "runtime/graphics/vector/VectorTypes.h"

namespace velmo {

struct VectorState {
    CompositeState composite;
    VectorPaint fill;
    VectorPaint stroke;
    float strokeWidth;
    float miterLimit;
    int lineJoin;
    int lineCap;
    float alpha;
    float xform[6];
    VectorScissor scissor;
    // Stored and copied with the state; nothing reads them.
    float fontSize, letterSpacing, lineHeight, fontBlur;
    int textAlign, fontId;
    // Clips the back end holds for this state: popped when it is restored.
    int clipCount;
};

class VectorContext {
public:
    static constexpr int kMaxStates = 32;
    static constexpr size_t kInitialCommands = 256;
    // A scaled stroke is never wider than this.
    static constexpr float kMaxStrokeWidth = 200.0f;

    // Calls the back end's create; null (the back end deleted) when that or an allocation fails.
    static std::unique_ptr<VectorContext> create(std::unique_ptr<VectorBackend> backend,
                                                 bool edgeAntialias);
    // Deletes the gradient ramps, then the back end.
    ~VectorContext();
    VectorContext(const VectorContext&) = delete;
    VectorContext& operator=(const VectorContext&) = delete;

    // ---- Frames -------------------------------------------------------------------------------
    // One reset state; tolerances for the pixel ratio; the back end's viewport.
    void beginFrame(float width, float height, float pixelRatio);
    // Empties the command buffer and flushes the back end.
    void endFrame(int flipY);

    // ---- State --------------------------------------------------------------------------------
    void save();
    void restore();
    void reset();
    void setTransform(float a, float b, float c, float d, float e, float f);
    void transform(float a, float b, float c, float d, float e, float f);
    void translate(float x, float y);
    void rotate(float angle);
    void scale(float x, float y);
    void setGlobalAlpha(float alpha);
    // Canvas composite codes 1 (source-over) to 11 (xor); any other code is copy.
    void setCompositeOperation(int code);
    void setFillColor(uint32_t rgba);
    void setStrokeColor(uint32_t rgba);
    void setFillGradient(int kind, const void* data, size_t byteLength);
    void setStrokeGradient(int kind, const void* data, size_t byteLength);
    void setLineWidth(float width);
    float getLineWidth() const { return top().strokeWidth; }
    // 1 round, 2 square, anything else butt.
    void setLineCap(int cap);

    // ---- Paths --------------------------------------------------------------------------------
    void beginPath();
    void closePath();
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void quadraticCurveTo(float cx, float cy, float x, float y);
    void bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void arc(float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise);
    void rect(float x, float y, float w, float h);

    // ---- Drawing ------------------------------------------------------------------------------
    void fill();
    void stroke();
    void clip();
    // Leave the current path alone.
    void fillRect(float x, float y, float w, float h);
    void clearRect(float x, float y, float w, float h);
    void drawText(std::unique_ptr<TextDrawCommand> command);
    void drawImage(std::unique_ptr<ImageDrawCommand> command);

    // ---- Inspection ---------------------------------------------------------------------------
    VectorState& top() { return states[stateCount - 1]; }
    const VectorState& top() const { return states[stateCount - 1]; }
    int stateDepth() const { return stateCount; }
    const float* commandData() const { return commands.data(); }
    size_t commandCount() const { return commands.size(); }
    size_t commandCapacity() const { return commands.capacity(); }
    PathCache& currentCache() { return *cache; }
    const PathTolerances& tolerances() const { return tol; }
    VectorBackend& backend() { return *renderBackend; }
    GradientRampCache& gradientRamps() { return ramps; }

private:
    VectorContext(std::unique_ptr<VectorBackend> backend, bool edgeAntialias);

    // Appends whole commands; the points are transformed by the current state. Dropped when a
    // value is not finite before or after the transform, or the buffer cannot grow.
    void appendCommands(const float* values, size_t n);
    void setTolerances(float pixelRatio);
    void flatten();
    // The state's fill paint under its transform and global alpha.
    VectorPaint transformedFillPaint() const;
    // One closed rectangle in the scratch cache, expanded as a fill and handed to the back end.
    void fillScratchRect(float x, float y, float w, float h, const VectorPaint& paint,
                         const CompositeState& composite);
    void setGradient(VectorPaint& paint, int kind, const void* data, size_t byteLength);

    std::unique_ptr<VectorBackend> renderBackend;
    bool edgeAntialias;
    PodArray<float> commands;
    float lastX = 0, lastY = 0;  // the last point given, untransformed
    VectorState states[kMaxStates];
    int stateCount = 0;
    PathCache caches[2];
    PathCache* cache = &caches[0];
    PathCache* scratch = &caches[1];
    PathTolerances tol;
    float pixelRatio = 1.0f;
    size_t flattenedCount = 0;  // floats of the command buffer already flattened
    GradientRampCache ramps;
};

}  // namespace velmo
