#pragma once
// The display list's executor on OpenGL ES 2.0. It draws through a WebGLContext of its own (no
// canvas), so every GL call goes through the GL state shadow shared with WebGL and the 2D canvas.
// It owns the vertex and index buffers, the static quad index list (4,096 quads), the program
// cache, the GL side of render targets and the textures made from bitmap data.
//
// Shared GL context: the window's GL context also serves the splash, WebGL and the text canvas,
// which leave their own buffers, framebuffer, viewport, blend pair and program bound. So every
// execution first binds the renderer's buffers and the screen's (or the active buffer's)
// framebuffer and viewport, re-applies its blend pair and forgets which program it had in use;
// what it remembers holds only within one list.
//
// Execution keeps the index offset aligned with the geometry: every draw that consumes indices
// advances it, whether or not it could draw (an object gone, a texture not made, a program that
// failed to link). Main thread only.

#include <cstdint>
#include <memory>

#include "runtime/graphics/webgl/WebGLContext.h"
#include "runtime/graphics/webgl/WebGLObjects.h"
#include "runtime/displaylist/NodeTexture.h"
#include "runtime/displaylist/RenderCommandBuilder.h"
#include "runtime/displaylist/gl/NodeAtlas.h"
#include "runtime/displaylist/gl/ShaderPrograms.h"

namespace velmo {

class FilterRecord;
class GLTextCanvas;
class NodeRasteriser;

// Where pictures of image sources come from (the image system, or a test).
class ImageTextureSource {
public:
    virtual ~ImageTextureSource() = default;
    // Uploads the decoded picture of `imageId` into the texture bound at TEXTURE_2D; false when
    // there is none yet (not decoded, or no such image), and the draw waits for a later frame.
    virtual bool uploadImage(WebGLContext& gl, int32_t imageId) = 0;
};

// A WebGL texture held by a bitmap data or a text or graphics node; a node's picture may be a
// slot of a shared atlas page, which goes back to the atlas with the texture.
class GLNodeTexture final : public NodeTexture {
public:
    explicit GLNodeTexture(ObjectRef<WebGLTexture> made) : texture(std::move(made)) {}
    GLNodeTexture(ObjectRef<WebGLTexture> page, std::shared_ptr<NodeAtlas> from, const NodeAtlas::Slot& taken)
        : texture(std::move(page)), atlas(std::move(from)), slot(taken) {}
    void retain() override { ++references; }
    void release() override {
        if (--references == 0)
            delete this;
    }
    ObjectRef<WebGLTexture> texture;
    int32_t width = 0;  // the size its image was given, 0 x 0 before
    int32_t height = 0;
    std::shared_ptr<NodeAtlas> atlas;  // null: the texture is the picture's own
    NodeAtlas::Slot slot;

private:
    ~GLNodeTexture() {
        if (atlas)
            atlas->release(slot);
    }
    uint32_t references = 0;
};

// The GL objects of a render target: an RGBA texture at the colour attachment of a framebuffer
// and, once a stencil test is wanted on it, a depth-stencil renderbuffer at depth and stencil.
class GLRenderTargetSurface final : public RenderTargetSurface {
public:
    ~GLRenderTargetSurface() override;
    class OpenGLRenderer* owner = nullptr;
    RenderTarget* target = nullptr;
    ObjectRef<WebGLTexture> texture;
    ObjectRef<WebGLFramebuffer> framebuffer;
    ObjectRef<WebGLRenderbuffer> depthStencil;
};

class OpenGLRenderer : public RenderCommandBuilder {
public:
    static constexpr int32_t kStaticIndexCount = kQuadsPerRange * 6;

    OpenGLRenderer();
    ~OpenGLRenderer() override;

    // The live renderer, or null.
    static OpenGLRenderer* getRenderer();

    void beginFrame() override;
    // Without a GL context: ERROR and nothing else.
    void resize(float width, float height) override;
    // A resize that waits for the GL side when there is none yet.
    void requestResize(float width, float height);
    void initGL() override;
    void setViewport(float width, float height);
    // Chooses the surface id 0 draws into: a live render target (resized to width × height), or
    // the screen for an id below 1 or one that names no target.
    void activeBuffer(int32_t targetId, int32_t width, int32_t height);
    // RGBA bytes of the bound framebuffer into `destination` of `byteLength` bytes; a destination
    // too short for the rectangle is refused by the context.
    void getPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination,
                   uint64_t byteLength);
    void setImageSource(ImageTextureSource* source) { imageSource = source; }

    // The texture of a bitmap data, made on first use; null when it cannot be made (yet).
    WebGLTexture* getTexture(int32_t bitmapDataId);
    // Gives the target GL objects of `width` × `height` (a side of 0 becomes 3; a side above the
    // largest texture is clamped with a WARNING).
    void resizeTarget(RenderTarget* target, uint32_t width, uint32_t height);
    void ensureStencil(RenderTarget* target);

    TextCanvas* getCanvasContext() override;
    NodeRasteriser* rasteriser() const { return painter.get(); }

    WebGLContext* context() const { return gl.get(); }
    ShaderProgramCache* programCache() const { return programs.get(); }
    RenderTarget* getActiveTarget() const { return activeTarget; }
    RenderTarget* getBoundTarget() const { return boundTarget; }
    // Vertex bytes uploaded since the frame began.
    uint64_t frameVertexBytes() const { return vertexBytes; }

protected:
    void execute() override;
    // The active render buffer's size while the screen's state draws into it.
    void surfaceSize(const RenderState* state, float& width, float& height) const override;

private:
    friend class GLRenderTargetSurface;
    void targetGone(RenderTarget* target);
    void prepareForExecution();
    void bindTarget(RenderTarget* target, float width, float height);
    GLRenderTargetSurface* surfaceOf(uint32_t targetId) const;
    WebGLTexture* nodeTexture(const int32_t* command, bool filtered);
    void drawTexture(WebGLTexture* texture, int32_t triangles, int32_t indexOffset);
    void drawFiltered(WebGLTexture* texture, int32_t triangles, int32_t indexOffset,
                      FilterRecord* filter, float width, float height);
    void drawMask(int32_t ref, bool push, int32_t indexOffset);
    void drawIndices(int32_t count, int32_t indexOffset);
    void bindProgram(ShaderProgram* program);
    void setUniforms(ShaderProgram* program, const FilterRecord* filter, float textureWidth,
                     float textureHeight);
    void setBlend(GLenum source, GLenum destination);
    void uploadStaticIndices();
    WebGLTexture* makeTexture(BitmapData* data);

    ObjectRef<WebGLContext> gl;
    std::unique_ptr<GLTextCanvas> textCanvas;
    std::unique_ptr<NodeRasteriser> painter;
    std::unique_ptr<ShaderProgramCache> programs;
    ObjectRef<WebGLBuffer> vertexBuffer;
    ObjectRef<WebGLBuffer> indexBuffer;
    RenderTarget* activeTarget = nullptr;
    RenderTarget* boundTarget = nullptr;
    ShaderProgram* currentProgram = nullptr;
    // The uploaded range holds plain (16-byte, colourless) vertices.
    bool plainLayout = false;
    ImageTextureSource* imageSource = nullptr;
    float viewportWidth = 2;
    float viewportHeight = 2;
    GLenum blendSource = GL_ONE;
    GLenum blendDestination = GL_ONE_MINUS_SRC_ALPHA;
    bool staticIndicesLoaded = true;
    bool resizePending = false;
    float pendingWidth = 0;
    float pendingHeight = 0;
    uint64_t vertexBytes = 0;
};

}  // namespace velmo
