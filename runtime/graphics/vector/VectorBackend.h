#pragma once
// The interface between the vector renderer's context and its back end: sixteen entries in a
// fixed slot order. The context calls every one but `triangles`; the only back end drawing
// pictures is VectorRenderBackend (OpenGL ES 2.0), and tests put a recording one in its place.
// During a frame a back end only records; `flush` draws the frame and empties it. Geometry comes
// as pointers into the context's path cache, valid for the length of the call.

#include <cstdint>
#include <memory>

#include "runtime/graphics/vector/DrawCommands.h"
#include "runtime/graphics/vector/VectorTypes.h"

namespace velmo {

class VectorBackend {
public:
    // Slot 15, delete.
    virtual ~VectorBackend() = default;

    // 0: true on success.
    virtual bool create() = 0;
    // 1: a texture of `type` (kTextureAlpha, kTextureRGBA) with `flags`; pixels may be null.
    // The id, never reused; 0 on failure.
    virtual int createTexture(int type, int width, int height, int flags, const uint8_t* pixels) = 0;
    // 2..4: true when the id names a texture.
    virtual bool deleteTexture(int id) = 0;
    virtual bool updateTexture(int id, int x, int y, int width, int height,
                               const uint8_t* pixels) = 0;
    virtual bool getTextureSize(int id, int& width, int& height) = 0;
    // 5: the frame's view size.
    virtual void viewport(float width, float height, float pixelRatio) = 0;
    // 6: drops the frame.
    virtual void cancel() = 0;
    // 7: draws the frame into the bound framebuffer and empties it.
    virtual void flush(int flipY) = 0;
    // 8: `bounds` min x, min y, max x, max y of the paths' points.
    virtual void fill(const VectorPaint& paint, const CompositeState& composite,
                      const VectorScissor& scissor, float fringe, const float* bounds,
                      const VectorPath* paths, int pathCount) = 0;
    // 9
    virtual void stroke(const VectorPaint& paint, const CompositeState& composite,
                        const VectorScissor& scissor, float fringe, float strokeWidth,
                        const VectorPath* paths, int pathCount) = 0;
    // 10, 11: drawing after a clip shows only inside its paths until the matching popClip.
    virtual void clip(const CompositeState& composite, const VectorPath* paths, int pathCount) = 0;
    virtual void popClip() = 0;
    // 12, 13: the back end owns the command from here on.
    virtual void textCommand(std::unique_ptr<TextDrawCommand> command,
                             const CompositeState& composite, const VectorPaint& paint,
                             const VectorScissor& scissor) = 0;
    virtual void imageCommand(std::unique_ptr<ImageDrawCommand> command,
                              const CompositeState& composite, const VectorPaint& paint,
                              const VectorScissor& scissor) = 0;
    // 14
    virtual void triangles(const VectorPaint& paint, const CompositeState& composite,
                           const VectorScissor& scissor, const VectorVertex* vertices,
                           int vertexCount) = 0;
};

}  // namespace velmo
