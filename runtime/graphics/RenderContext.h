#pragma once
// RenderContext: the base of every context a script can get from a canvas, the 2D context and
// the WebGL context. It ties the context to the native context (through its GraphicsHost), to
// the canvas that owns it and to a serial number, keeps the viewport and scissor box that the
// window GL context applies to the context attached to it, and declares the six operations
// through which the rest of the runtime treats both kinds alike: resize, export as a data URL,
// make current, copy the picture into (part of) a texture, and hand the picture out as a
// texture.
//
// The context holds its canvas natively (its reference count, not its script object): the
// canvas's script object keeps the context's alive (getContext remembers the context for its
// canvas, and the context's script object names its canvas), so a context that also protected
// the canvas's script object made a cycle the collector never broke, and every canvas a page
// dropped kept its context, its buffers and its GL objects for the rest of the run. The canvas
// points back without a count, and the context's destructor clears that pointer. Main thread
// only; only the serial counter is atomic.

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/dom/CanvasRenderingContext.h"
#include "runtime/graphics/GLContext.h"

namespace velmo {

class GraphicsHost;
class HTMLCanvasElement;
class WebGLTexture;

// What the glbatch stream keeps of a context: the context's id in one GLBatch's table. The
// context owns it, so destroying the context also takes the id out of that table.
class BatchRecord {
public:
    virtual ~BatchRecord() = default;
    const void* batch() const { return owner; }
    uint32_t batchId() const { return id; }

protected:
    explicit BatchRecord(const void* batch) : owner(batch) {}
    const void* owner;
    uint32_t id = 0;
};

class RenderContext : public CanvasRenderingContext, public GLContextAttachment {
    VELMO_NATIVE_CLASS(RenderContext, CanvasRenderingContext)

    // Reference count 1; the host is the current one; `canvas` (may be null) is held by its
    // reference count; the serial is drawn from the process-wide counter (the first context gets 0).
    RenderContext(HTMLCanvasElement* canvas, uint32_t type);
    ~RenderContext() override;

    virtual void makeCurrent() = 0;
    // Copies the picture into level `level` of the GL texture `texture` bound to `target`: row 0
    // of the texture is the picture's top row, or its bottom row with `flipY` (WebGL's
    // UNPACK_FLIP_Y_WEBGL of the uploading context). `premultiplied` false asks for straight
    // alpha (UNPACK_PREMULTIPLY_ALPHA_WEBGL false) from a picture kept premultiplied.
    virtual void copyToTexture(GLuint texture, GLenum target, GLint level, GLenum internalFormat,
                               bool flipY, bool premultiplied) = 0;
    virtual void copyToSubTexture(GLuint texture, GLenum target, GLint level, GLint xoffset,
                                  GLint yoffset, bool premultiplied) = 0;
    // A new texture (one reference for the caller) holding a copy of the picture.
    virtual ObjectRef<WebGLTexture> getTexture() = 0;
    // The size of the picture copyToTexture copies; false when the context has none (a 2D
    // canvas past the budget one call may allocate).
    virtual bool pictureSize(uint32_t& width, uint32_t& height) const = 0;

    GLBox viewportBox() const override { return viewportRect; }
    GLBox scissorBox() const override { return scissorRect; }

    GraphicsHost* host() const { return nativeContext; }
    HTMLCanvasElement* canvas() const { return ownerCanvas.get(); }
    uint32_t contextType() const override { return type; }
    uint32_t serial() const { return serialNumber; }
    // How many contexts exist now, of both kinds: a soak checks that dropped canvases take
    // theirs along.
    static size_t liveCount();
    // The glbatch record of this context (null: none); a new one deletes the one before.
    void setBatchRecord(std::unique_ptr<BatchRecord> record) { batchRecord = std::move(record); }
    BatchRecord* getBatchRecord() const { return batchRecord.get(); }

protected:
    GraphicsHost* nativeContext;
    GLBox viewportRect;
    GLBox scissorRect;

private:
    ObjectRef<HTMLCanvasElement> ownerCanvas;
    uint32_t type;
    uint32_t serialNumber;
    std::unique_ptr<BatchRecord> batchRecord;
};

}  // namespace velmo
