/*
 * Plays the command list recorded by RenderCommandBuilder onto a GL context made at the first
 * beginFrame. execute walks the words in order, switching blend, target, scissor and stencil
 * state. It issues indexed draws from a vertex range uploaded by an earlier command, using either
 * the static quad indices or uploaded custom ones. Textures come from bitmap data (made on first
 * use and cached there), from render-target surfaces this renderer creates and resizes, or from
 * node pictures painted by the text canvas and rasteriser. The current program, vertex layout,
 * blend pair, targets and index offset carry from one command to the next.
 */
#include "runtime/displaylist/gl/OpenGLRenderer.h"

#include <algorithm>
#include <cstdio>

#include "runtime/core/Logger.h"
#include "runtime/displaylist/BitmapData.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/GraphicsContainerNode.h"
#include "runtime/displaylist/GraphicsNode.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/NodeRasteriser.h"
#include "runtime/displaylist/TextNode.h"
#include "runtime/displaylist/gl/GLTextCanvas.h"

namespace velmo {

namespace {

// Each constructor sets this pointer, and only the destructor of the renderer it names clears it.
// getRenderer therefore answers the latest renderer or null.
OpenGLRenderer* liveRenderer = nullptr;

// The renderer's context: alpha, antialias and stencil.
constexpr uint32_t kContextOptions = 11;

struct BlendPair {
    GLenum source, destination;
};
// Normal (premultiplied), add, erase, and mask (keeps the destination where the source is
// opaque).
constexpr BlendPair kBlendModes[] = {
    {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
    {GL_ONE, GL_ONE},
    {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA},
    {GL_ZERO, GL_SRC_ALPHA},
};

// PVRTC, which OpenGL ES on Linux does not offer.
bool isPvrtc(int32_t format) { return format >= 0x8C00 && format <= 0x8C03; }

// Reads a command word's bits as a float. memcpy avoids reading an int through a float pointer.
float floatOf(const int32_t* word) {
    float value;
    std::memcpy(&value, word, sizeof value);
    return value;
}

// Built once. Quad q uses vertices 4q to 4q+3 as the triangles (4q, 4q+1, 4q+2) and (4q, 4q+2,
// 4q+3), so q = 2 gives 8, 9, 10, 8, 10, 11.
const std::vector<uint16_t>& staticQuadIndices() {
    static const std::vector<uint16_t> indices = [] {
        std::vector<uint16_t> list(OpenGLRenderer::kStaticIndexCount);
        for (int32_t q = 0; q < RenderCommandBuilder::kQuadsPerRange; ++q) {
            const uint16_t base = uint16_t(4 * q);
            const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                      base, uint16_t(base + 2), uint16_t(base + 3)};
            std::copy(quad, quad + 6, list.begin() + 6 * q);
        }
        return list;
    }();
    return indices;
}

}  // namespace

// A surface without an owner frees nothing. Otherwise the owner first forgets the target, so no
// bound or active pointer is left to it. The GL names are deleted only while the owner still has a
// context.
GLRenderTargetSurface::~GLRenderTargetSurface() {
    if (owner) {
        owner->targetGone(target);
        if (WebGLContext* gl = owner->context()) {
            gl->deleteFramebuffer(framebuffer.get());
            gl->deleteRenderbuffer(depthStencil.get());
        }
    }
}

OpenGLRenderer::OpenGLRenderer() {
    liveRenderer = this;
    setPlainVertices(true);
}

OpenGLRenderer::~OpenGLRenderer() {
    // A renderer whose context was never made has no GL objects to free and only clears the live
    // pointer.
    if (gl) {
        gl->makeCurrent();
        gl->deleteBuffer(vertexBuffer.get());
        gl->deleteBuffer(indexBuffer.get());
        activeTarget = nullptr;
        // The target records belong to their render buffers and cached nodes; their GL objects
        // go with the renderer that made them.
        NativeObjectTable& targets = renderTargetTable();
        // Ids run from 1 to used() inclusive, and ids with nothing behind them are skipped. Each
        // surface reset runs the surface's destructor, which calls targetGone and deletes its GL
        // names while gl is still set; this is why gl is cleared last.
        for (uint64_t id = 1; id <= targets.used(); ++id) {
            if (auto* target = targets.lookupAs<RenderTarget>(uint32_t(id)))
                target->surface.reset();
        }
        NativeObjectTable& filters = displayListFilterTable();
        for (uint64_t id = 1; id <= filters.used(); ++id) {
            // Custom filter programs belong to the program cache destroyed below. Clearing the
            // record's pointer makes drawFiltered build a new program on the next renderer.
            if (auto* filter = filters.lookupAs<FilterRecord>(uint32_t(id)))
                filter->program = nullptr;
        }
        // Painted text and graphics go with the GL context too; a later renderer paints them
        // again.
        NativeObjectTable& nodes = displayListNodeTable();
        for (uint64_t id = 1; id <= nodes.used(); ++id) {
            auto* node = nodes.lookupAs<DisplayObject>(uint32_t(id));
            if (!node)
                continue;
            if (node->kind == NodeKindText) {
                auto* text = static_cast<TextNode*>(node);
                text->texture.reset();
                text->textureDirty = 1;
            } else if (node->kind == NodeKindGraphics) {
                auto* graphics = static_cast<GraphicsNode*>(node);
                graphics->texture.reset();
                graphics->graphicsDirty = 1;
            }
        }
        // The painter is unregistered before it is destroyed, and destroyed before the text canvas
        // it paints through. The canvas then drops its atlas pages while the context is still
        // alive.
        setPainter(nullptr);
        painter.reset();
        textCanvas.reset();
        programs.reset();
        currentProgram = nullptr;
        boundTarget = nullptr;
        gl = nullptr;
    }
    if (liveRenderer == this)
        liveRenderer = nullptr;
}

OpenGLRenderer* OpenGLRenderer::getRenderer() { return liveRenderer; }

TextCanvas* OpenGLRenderer::getCanvasContext() { return textCanvas.get(); }

// =============================================================================================
// Set-up, surfaces

void OpenGLRenderer::initGL() {
    // The canvas works on the GL context it was made with.
    setPainter(nullptr);
    painter.reset();
    textCanvas.reset();
    // The renderer takes ownership of the new context. The program cache, buffers, text canvas and
    // painter below are all made on it.
    gl = ObjectRef<WebGLContext>::adopt(new WebGLContext(nullptr, kContextOptions));
    programs = std::make_unique<ShaderProgramCache>(gl.get());
    RenderCommandBuilder::initGL();
    setMaxTargetSize(gl->getMaxTextureSize());
    gl->disable(GL_DEPTH_TEST);
    gl->disable(GL_CULL_FACE);
    gl->enable(GL_BLEND);
    // Goes through setBlend so the pair is recorded and prepareForExecution can set it again.
    setBlend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl->colorMask(true, true, true, true);
    gl->activeTexture(GL_TEXTURE0);
    vertexBuffer = gl->createBuffer();
    gl->bindBuffer(GL_ARRAY_BUFFER, vertexBuffer.get());
    indexBuffer = gl->createBuffer();
    gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer.get());
    // The index buffer was bound just above, so the static quad indices go into it.
    uploadStaticIndices();
    // Binding the texture program now gives the context a current program and projection before
    // the first execute.
    ShaderProgram* texture = programs->getProgram(ProgramTexture);
    bindProgram(texture);
    setUniforms(texture, nullptr, -1, -1);
    textCanvas = std::make_unique<GLTextCanvas>(*gl);
    textCanvas->setFontPath("Arial");
    textCanvas->setTextAlign("left");
    textCanvas->setTextBaseline("middle");
    painter = std::make_unique<NodeRasteriser>(*textCanvas);
    setPainter(painter.get());
    // A size requested before the context existed is applied now. Only the last such request was
    // kept.
    if (resizePending) {
        resizePending = false;
        resize(pendingWidth, pendingHeight);
    }
}

void OpenGLRenderer::beginFrame() {
    // The context is made at the first frame, not at construction.
    if (!gl)
        initGL();
    // vertexBytes counts uploads across a frame. A restarted frame goes on counting instead of
    // starting over.
    if (!restartingFrame())
        vertexBytes = 0;
    RenderCommandBuilder::beginFrame();
}

void OpenGLRenderer::requestResize(float width, float height) {
    if (gl) {
        resize(width, height);
        return;
    }
    pendingWidth = width;
    pendingHeight = height;
    resizePending = true;
}

void OpenGLRenderer::resize(float width, float height) {
    if (!gl) {
        VELMO_LOGE("OpenGLRenderer::resize: gl context is null");
        return;
    }
    // Rendering falls back to the screen: the bound target is forgotten and the default
    // framebuffer is bound, so the new viewport is the screen's.
    boundTarget = nullptr;
    gl->bindFramebuffer(GL_FRAMEBUFFER, nullptr);
    RenderCommandBuilder::resize(width, height);
    setViewport(width, height);
    VELMO_LOGI("resize: %f, %f", double(width), double(height));
}

void OpenGLRenderer::setViewport(float width, float height) {
    if (!gl) {
        VELMO_LOGE("OpenGLRenderer::setViewport: gl context is null");
        return;
    }
    viewportWidth = width;
    viewportHeight = height;
    // projectionVector is pushed now only when the cached program is the one GL is using.
    // Otherwise the next setUniforms sets it from viewportWidth and viewportHeight. An 800 × 600
    // viewport gives (400, -300), with the y half negated.
    if (currentProgram && currentProgram->program.get() == gl->getCurrentProgram()) {
        int32_t location = gl->getUniformLocationRaw(currentProgram->program.get(), "projectionVector");
        if (location >= 0)
            gl->uniform2f(location, width * 0.5f, height * -0.5f);
    }
    gl->viewport(0, 0, int32_t(width), int32_t(height));
}

void OpenGLRenderer::bindTarget(RenderTarget* target, float width, float height) {
    // With no target, or a target that has no surface, the screen is bound at screenState's size,
    // and the width and height passed in are ignored.
    auto* surface = target ? static_cast<GLRenderTargetSurface*>(target->surface.get()) : nullptr;
    if (!surface) {
        boundTarget = nullptr;
        gl->bindFramebuffer(GL_FRAMEBUFFER, nullptr);
        setViewport(screenState->width, screenState->height);
        return;
    }
    boundTarget = target;
    gl->bindFramebuffer(GL_FRAMEBUFFER, surface->framebuffer.get());
    setViewport(width, height);
}

void OpenGLRenderer::activeBuffer(int32_t targetId, int32_t width, int32_t height) {
    RenderTarget* target = nullptr;
    // Ids below 1 mean the screen. A target is sized before it is bound; a negative size counts as
    // 0, which resizeTarget turns into 3.
    if (targetId >= 1) {
        target = renderTargetTable().lookupAs<RenderTarget>(uint32_t(targetId));
        if (target && gl)
            resizeTarget(target, uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0)));
    }
    // The target is recorded even without a context, so a later prepareForExecution binds it.
    activeTarget = target;
    if (!gl) {
        VELMO_LOGE("OpenGLRenderer::activeBuffer: gl context is null");
        return;
    }
    if (target)
        bindTarget(target, float(target->width), float(target->height));
    else
        bindTarget(nullptr, 0, 0);
}

void OpenGLRenderer::surfaceSize(const RenderState* state, float& width, float& height) const {
    // While a target is active, the screen state's surface is that target.
    if (state == screenState && activeTarget) {
        width = float(activeTarget->width);
        height = float(activeTarget->height);
        return;
    }
    RenderCommandBuilder::surfaceSize(state, width, height);
}

void OpenGLRenderer::getPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                               void* destination, uint64_t byteLength) {
    if (!gl) {
        VELMO_LOGE("OpenGLRenderer::getPixels: gl context is null");
        return;
    }
    gl->readPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination, 1, byteLength);
}

void OpenGLRenderer::targetGone(RenderTarget* target) {
    // Called as a surface is destroyed, so neither pointer keeps naming it.
    if (activeTarget == target)
        activeTarget = nullptr;
    if (boundTarget == target)
        boundTarget = nullptr;
}

void OpenGLRenderer::resizeTarget(RenderTarget* target, uint32_t width, uint32_t height) {
    // A zero side becomes 3, and a side above the largest texture is clamped with a warning. With
    // a maximum of 4096, a request of 0 × 5000 becomes 3 × 4096.
    if (width == 0)
        width = 3;
    if (height == 0)
        height = 3;
    uint32_t limit = uint32_t(std::max(gl->getMaxTextureSize(), 1));
    if (width > limit || height > limit) {
        VELMO_LOGW("render target %u x %u exceeds the largest texture (%u): clamped", width, height, limit);
        width = std::min(width, limit);
        height = std::min(height, limit);
    }
    auto* surface = static_cast<GLRenderTargetSurface*>(target->surface.get());
    // A first surface gets a texture with linear, clamped sampling and a framebuffer that uses it
    // as colour. Stencil storage is added only by ensureStencil. The new framebuffer is left
    // bound.
    if (!surface) {
        auto made = std::make_unique<GLRenderTargetSurface>();
        made->owner = this;
        made->target = target;
        made->texture = gl->createTexture();
        gl->bindTexture(GL_TEXTURE_2D, made->texture.get());
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, int32_t(width), int32_t(height), 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, nullptr, 0);
        made->framebuffer = gl->createFramebuffer();
        gl->bindFramebuffer(GL_FRAMEBUFFER, made->framebuffer.get());
        gl->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                 made->texture.get(), 0);
        target->surface = std::move(made);
    } else if (width != target->width || height != target->height) {
        gl->bindTexture(GL_TEXTURE_2D, surface->texture.get());
        gl->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, int32_t(width), int32_t(height), 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, nullptr, 0);
        if (surface->depthStencil) {
            gl->deleteRenderbuffer(surface->depthStencil.get());
            surface->depthStencil = nullptr;
        }
    }
    target->width = width;
    target->height = height;
}

void OpenGLRenderer::ensureStencil(RenderTarget* target) {
    // Made at most once per size, the first time a stencil is switched on while the target is
    // bound.
    auto* surface = static_cast<GLRenderTargetSurface*>(target->surface.get());
    if (!surface || surface->depthStencil)
        return;
    gl->bindFramebuffer(GL_FRAMEBUFFER, surface->framebuffer.get());
    surface->depthStencil = gl->createRenderbuffer();
    gl->bindRenderbuffer(GL_RENDERBUFFER, surface->depthStencil.get());
    gl->renderbufferStorage(GL_RENDERBUFFER, kDepthStencilWebGL, int32_t(target->width),
                            int32_t(target->height));
    // OpenGL ES 2.0 has no combined depth-stencil attachment point: one storage, two points.
    gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                surface->depthStencil.get());
    gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                surface->depthStencil.get());
}

GLRenderTargetSurface* OpenGLRenderer::surfaceOf(uint32_t targetId) const {
    auto* target = renderTargetTable().lookupAs<RenderTarget>(targetId);
    return target ? static_cast<GLRenderTargetSurface*>(target->surface.get()) : nullptr;
}

// =============================================================================================
// Textures of bitmap data

WebGLTexture* OpenGLRenderer::getTexture(int32_t bitmapDataId) {
    DisplayListRoot* root = NativeRender::displayList();
    // An id of -1, or no display list, answers null. A texture already made for the bitmap is
    // reused.
    BitmapData* data = bitmapDataId != -1 && root ? root->findBitmapData(bitmapDataId) : nullptr;
    if (!data)
        return nullptr;
    if (data->texture)
        return static_cast<GLNodeTexture*>(data->texture.get())->texture.get();
    return makeTexture(data);
}

// Builds the texture according to the bitmap's source kind and caches it on the bitmap data, so
// this runs again only while it fails. An unhandled kind, or a source with nothing to show, is
// logged and answers null.
WebGLTexture* OpenGLRenderer::makeTexture(BitmapData* data) {
    ObjectRef<WebGLTexture> made;
    const int32_t kind = data->sourceKind;
    auto linearClamped = [this] {
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    if (kind == BitmapSourceImage) {
        if (!imageSource)
            return nullptr;
        made = gl->createTexture();
        gl->bindTexture(GL_TEXTURE_2D, made.get());
        // Premultiplying is switched on only for this upload and off again after it, so later
        // uploads see it off.
        gl->pixelStorei(kUnpackPremultiplyAlphaWebGL, 1);
        linearClamped();
        bool uploaded = imageSource->uploadImage(*gl, data->sourceValue);
        gl->pixelStorei(kUnpackPremultiplyAlphaWebGL, 0);
        if (!uploaded) {
            // Not decoded yet: nothing is cached, so the next frame asks again.
            gl->deleteTexture(made.get());
            return nullptr;
        }
    } else if (kind == BitmapSourceRenderBuffer) {
        // A render buffer's bitmap shares the target's own texture, so drawing the bitmap shows
        // what was last rendered into the target. A target with no surface yet leaves `made`
        // empty.
        GLRenderTargetSurface* surface = surfaceOf(uint32_t(data->sourceValue));
        if (surface)
            made = surface->texture;
    } else if (kind == BitmapSourceCompressed && data->sourceValue != -1) {
        CompressedTextureData* compressed = data->compressedData.get();
        if (!compressed || compressed->bytes.isNull())
            return nullptr;
        // PVRTC data creates no texture and ends in the warning below.
        if (!isPvrtc(compressed->internalFormat)) {
            made = gl->createTexture();
            gl->bindTexture(GL_TEXTURE_2D, made.get());
            linearClamped();
            gl->compressedTexImage2D(GL_TEXTURE_2D, compressed->level, GLenum(compressed->internalFormat),
                                     compressed->width, compressed->height, 0, compressed->bytes.size(),
                                     compressed->bytes.data());
            if (data->companionId != -1) {
                // The companion bitmap's texture, made on demand through getTexture, becomes this
                // texture's alpha mask. drawTexture then binds it on unit 1.
                if (WebGLTexture* mask = getTexture(data->companionId))
                    made->setAlphaMaskTexture(mask);
            }
        }
        // The bytes are not needed again: uploaded, or in a format this GL cannot read.
        data->compressedData.reset();
    }
    if (!made) {
        VELMO_LOGW("%s getTexture id=%d type =%ld error ", "getTexture", int32_t(data->id), long(kind));
        return nullptr;
    }
    data->texture = CountedRef<NodeTexture>(new GLNodeTexture(made));
    return made.get();
}

// =============================================================================================
// Programs

void OpenGLRenderer::bindProgram(ShaderProgram* program) {
    // A program that is already bound keeps its attribute set-up. Plain vertices are 16 bytes:
    // position and texture coordinate as float pairs at offsets 0 and 8. Full vertices add four
    // normalised colour bytes at 16, for 20 bytes in all.
    if (program == currentProgram)
        return;
    gl->useProgram(program->program.get());
    const int32_t stride = plainLayout ? 16 : 20;
    for (const ShaderAttribute& attribute : program->attributes) {
        if (attribute.location < 0)
            continue;
        uint32_t location = uint32_t(attribute.location);
        if (attribute.name == "aVertexPosition") {
            gl->enableVertexAttribArray(location);
            gl->vertexAttribPointer(location, 2, GL_FLOAT, false, stride, 0);
        } else if (attribute.name == "aTextureCoord") {
            gl->enableVertexAttribArray(location);
            gl->vertexAttribPointer(location, 2, GL_FLOAT, false, stride, 8);
        } else if (attribute.name == "aColor" && plainLayout) {
            // Plain vertices are white and opaque: every vertex reads the same colour.
            gl->disableVertexAttribArray(location);
            gl->vertexAttrib4f(location, 1, 1, 1, 1);
        } else if (attribute.name == "aColor") {
            gl->enableVertexAttribArray(location);
            gl->vertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, true, 20, 16);
        }
    }
    currentProgram = program;
}

void OpenGLRenderer::setUniforms(ShaderProgram* program, const FilterRecord* filter,
                                 float textureWidth, float textureHeight) {
    for (ShaderUniform& uniform : program->uniforms) {
        const std::string& name = uniform.name;
        // The built-in names are set from the viewport, the arguments and fixed units (0 for the
        // main texture, 1 for the alpha mask). Any other name is looked up in the filter's uniform
        // list; without a filter it keeps its value.
        if (name == "projectionVector") {
            gl->uniform2f(uniform.location, viewportWidth * 0.5f, viewportHeight * -0.5f);
        } else if (name == "uTextureSize") {
            gl->uniform2f(uniform.location, textureWidth, textureHeight);
        } else if (name == "uSampler") {
            gl->uniform1i(uniform.location, 0);
        } else if (name == "uSamplerAlphaMask") {
            gl->uniform1i(uniform.location, 1);
        } else if (filter) {
            auto found = filter->uniformIndex.find(name);
            const FilterUniform* values =
                found != filter->uniformIndex.end() && found->second < filter->uniforms.size()
                    ? &filter->uniforms[found->second]
                    : nullptr;
            // A name the filter does not know, a filter with no values, or a range running past
            // its values is skipped with a warning, and the uniform keeps its last value.
            if (!values || !filter->hasValues || size_t(values->first) + values->count > filter->values.size()) {
                VELMO_LOGW("%s%s", "filter custom: uniform not defined: ", name.c_str());
                continue;
            }
            // The filter stores doubles. Each is converted to a saturated 32-bit int for integer,
            // boolean and sampler types, or to a float otherwise, and written as a 4-byte word. A
            // uniform whose first is 3 and count is 2 reads values 3 and 4.
            const double* from = filter->values.data() + values->first;
            const uint32_t count = values->count;
            uniform.values.resize(count);
            bool integers = false;
            switch (uniform.type) {
            case GL_INT:
            case GL_BOOL:
            case GL_SAMPLER_2D:
            case GL_SAMPLER_CUBE:
            case GL_INT_VEC2:
            case GL_BOOL_VEC2:
            case GL_INT_VEC3:
            case GL_BOOL_VEC3:
            case GL_INT_VEC4:
            case GL_BOOL_VEC4:
                integers = true;
                break;
            default:
                break;
            }
            for (uint32_t i = 0; i < count; ++i) {
                if (integers) {
                    int32_t v = saturatingInt(from[i]);
                    std::memcpy(&uniform.values[i], &v, 4);
                } else {
                    float v = float(from[i]);
                    std::memcpy(&uniform.values[i], &v, 4);
                }
            }
            const float* f = reinterpret_cast<const float*>(uniform.values.data());
            const int32_t* n = reinterpret_cast<const int32_t*>(uniform.values.data());
            const int32_t at = uniform.location;
            switch (uniform.type) {
            case GL_FLOAT: gl->uniform1fv(at, f, count); break;
            case GL_FLOAT_VEC2: gl->uniform2fv(at, f, count); break;
            case GL_FLOAT_VEC3: gl->uniform3fv(at, f, count); break;
            case GL_FLOAT_VEC4: gl->uniform4fv(at, f, count); break;
            case GL_INT: case GL_BOOL: case GL_SAMPLER_2D: case GL_SAMPLER_CUBE: gl->uniform1iv(at, n, count); break;
            case GL_INT_VEC2: case GL_BOOL_VEC2: gl->uniform2iv(at, n, count); break;
            case GL_INT_VEC3: case GL_BOOL_VEC3: gl->uniform3iv(at, n, count); break;
            case GL_INT_VEC4: case GL_BOOL_VEC4: gl->uniform4iv(at, n, count); break;
            case GL_FLOAT_MAT3: gl->uniformMatrix3fv(at, false, f, count); break;
            case GL_FLOAT_MAT4: gl->uniformMatrix4fv(at, false, f, count); break;
            default: break;  // 2 × 2 matrices and the other sampler kinds are not set
            }
        }
    }
}

void OpenGLRenderer::setBlend(GLenum source, GLenum destination) {
    // Recorded so prepareForExecution can set the same pair again after other users of the context
    // have changed it.
    blendSource = source;
    blendDestination = destination;
    gl->blendFunc(source, destination);
}

void OpenGLRenderer::uploadStaticIndices() {
    const std::vector<uint16_t>& indices = staticQuadIndices();
    gl->bufferDataRaw(GL_ELEMENT_ARRAY_BUFFER, int64_t(indices.size() * sizeof(uint16_t)), indices.data(),
                      GL_STATIC_DRAW);
    // Custom index uploads overwrite the buffer; this flag tells RC_UPLOAD_INDICES when the quads
    // must be uploaded again.
    staticIndicesLoaded = true;
}

// =============================================================================================
// Execution

void OpenGLRenderer::prepareForExecution() {
    // Other users of the context, such as the text canvas's flush, leave their framebuffer,
    // scissor, blend and bindings behind, so all of the renderer's state is set again.
    // currentProgram is cleared so the first draw rebinds its program and attribute pointers onto
    // this vertex buffer.
    gl->makeCurrent();
    gl->bindBuffer(GL_ARRAY_BUFFER, vertexBuffer.get());
    gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer.get());
    gl->disable(GL_DEPTH_TEST);
    gl->disable(GL_CULL_FACE);
    gl->disable(GL_SCISSOR_TEST);
    gl->disable(GL_STENCIL_TEST);
    gl->enable(GL_BLEND);
    gl->blendFunc(blendSource, blendDestination);
    gl->colorMask(true, true, true, true);
    gl->activeTexture(GL_TEXTURE0);
    currentProgram = nullptr;
    if (activeTarget)
        bindTarget(activeTarget, float(activeTarget->width), float(activeTarget->height));
    else
        bindTarget(nullptr, 0, 0);
}

void OpenGLRenderer::drawIndices(int32_t count, int32_t indexOffset) {
    // indexOffset counts indices; the byte offset is two bytes per 16-bit index.
    gl->drawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, int64_t(indexOffset) * 2);
}

void OpenGLRenderer::drawTexture(WebGLTexture* texture, int32_t triangles, int32_t indexOffset) {
    if (!texture)
        return;
    WebGLTexture* mask = texture->alphaMask.get();
    // A texture with an alpha mask takes the mask program, with the mask bound to unit 1.
    // Otherwise the program follows the vertex layout of the last upload.
    ShaderProgram* program =
        programs->getProgram(mask ? ProgramEtcAlpha : plainLayout ? ProgramTexturePlain : ProgramTexture);
    // An unlinked program draws nothing, but execute still moves its index offset past the draw.
    if (!program->linked)
        return;
    if (mask) {
        gl->activeTexture(GL_TEXTURE1);
        gl->bindTexture(GL_TEXTURE_2D, mask);
    }
    gl->activeTexture(GL_TEXTURE0);
    gl->bindTexture(GL_TEXTURE_2D, texture);
    bindProgram(program);
    setUniforms(program, nullptr, -1, -1);
    drawIndices(3 * triangles, indexOffset);
}

void OpenGLRenderer::drawFiltered(WebGLTexture* texture, int32_t triangles, int32_t indexOffset,
                                  FilterRecord* filter, float width, float height) {
    // Width and height reach uTextureSize. Callers pass -1 unless the source is a render target.
    if (!texture || !filter)
        return;
    ShaderProgram* program = nullptr;
    switch (filter->type) {
    case FilterBlur:
        program = programs->getProgram(ProgramBlur);
        break;
    case FilterGlow:
        program = programs->getProgram(ProgramGlow);
        break;
    case FilterCustom: {
        // The cache answers the same record for the same sources, so asking again when the
        // script changed them costs one comparison.
        ShaderProgram* own = filter->program;
        if (!own || own->vertexSource != filter->vertexSource || own->fragmentSource != filter->fragmentSource)
            filter->program = programs->createProgram("custom", filter->vertexSource, filter->fragmentSource);
        program = filter->program;
        break;
    }
    case FilterColorTransform:
        // The mask is bound to unit 1 and unit 0 is made active again, so the bindTexture below
        // sets the main texture.
        if (WebGLTexture* mask = texture->alphaMask.get()) {
            program = programs->getProgram(ProgramColorTransformEtcAlpha);
            gl->activeTexture(GL_TEXTURE1);
            gl->bindTexture(GL_TEXTURE_2D, mask);
            gl->activeTexture(GL_TEXTURE0);
        } else {
            program = programs->getProgram(ProgramColorTransform);
        }
        break;
    default:
        // Any other filter type draws nothing.
        return;
    }
    if (!program->linked)
        return;
    gl->bindTexture(GL_TEXTURE_2D, texture);
    bindProgram(program);
    setUniforms(program, filter, width, height);
    drawIndices(3 * triangles, indexOffset);
}

void OpenGLRenderer::drawMask(int32_t ref, bool push, int32_t indexOffset) {
    ShaderProgram* program = programs->getProgram(ProgramPrimitive);
    if (!program->linked)
        return;
    bindProgram(program);
    setUniforms(program, nullptr, -1, -1);
    // The mask quad writes only stencil. A push passes where the stencil equals ref and raises it
    // to ref + 1, and later draws pass only at ref + 1. A pop passes at ref + 1, lowers it back,
    // and later draws pass at ref. With ref 1, a push turns pixels at 1 under the quad into 2 and
    // limits drawing to them.
    gl->colorMask(false, false, false, false);
    gl->stencilFunc(GL_EQUAL, push ? ref : ref + 1, 0xFF);
    gl->stencilOp(GL_KEEP, GL_KEEP, push ? GL_INCR : GL_DECR);
    drawIndices(6, indexOffset);
    gl->stencilFunc(GL_EQUAL, push ? ref + 1 : ref, 0xFF);
    gl->colorMask(true, true, true, true);
    gl->stencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// The picture of a text or graphics draw: the node must still be of its kind and painted.
WebGLTexture* OpenGLRenderer::nodeTexture(const int32_t* command, bool filtered) {
    // The words are the opcode, the node id, the triangle count and, for filtered draws, a filter
    // id. A missing node or a node of the wrong kind is logged. A container node draws its inner
    // graphics.
    const int32_t opcode = command[0], id = command[1];
    const bool text = opcode == RC_DRAW_TEXT || opcode == RC_DRAW_TEXT_FILTERED;
    DisplayObject* node = findDisplayObject(id);
    NodeTexture* picture = nullptr;
    bool ready = false;
    if (text) {
        if (!node || node->kind != NodeKindText) {
            VELMO_LOGE("%s%d", "draw text id error = ", id);
            return nullptr;
        }
        auto* textNode = static_cast<TextNode*>(node);
        picture = textNode->texture.get();
        ready = textNode->textReady;
    } else {
        GraphicsNode* graphics = nullptr;
        if (node && node->kind == NodeKindGraphics)
            graphics = static_cast<GraphicsNode*>(node);
        else if (node && node->kind == NodeKindGraphicsContainer)
            graphics = static_cast<GraphicsContainerNode*>(node)->graphics;
        if (!graphics) {
            VELMO_LOGE("%s%d", "draw graphic id error = ", id);
            return nullptr;
        }
        picture = graphics->texture.get();
        ready = graphics->graphicsReady;
    }
    // With no texture yet, or a painting that did not fill it, nothing is drawn this frame.
    if (!picture || !ready)
        return nullptr;
    WebGLTexture* texture = static_cast<GLNodeTexture*>(picture)->texture.get();
    // Only unfiltered draws refuse a texture whose GL name is 0.
    if (!texture || (!filtered && texture->name() == 0))
        return nullptr;
    return texture;
}

void OpenGLRenderer::execute() {
    if (!gl)
        return;
    int32_t* words = list.words;
    const int32_t end = list.writePos;
    // The first word receives the list's end, so the words carry their own length.
    words[0] = end;
    prepareForExecution();
    int32_t indexOffset = 0;
    bool customIndices = false;
    const uint32_t* vertices = vertexData.get();
    for (int32_t at = 1; at < end;) {
        const int32_t* w = words + at;
        const int32_t size = renderCommandWords(w[0]);
        // A size of 0, or a command running past the end, is reported and skipped one word at a
        // time, and the walk resumes at the next word.
        if (size == 0 || at + size > end) {
            std::printf("openGLRender undefined cmd id: %d \n", w[0]);
            ++at;
            continue;
        }
        at += size;
        switch (w[0]) {
        case RC_CLEAR:
            gl->clearColor(0, 0, 0, 0);
            gl->clear(GL_COLOR_BUFFER_BIT);
            break;
        case RC_DRAW:
            drawTexture(getTexture(w[1]), w[2], indexOffset);
            // indexOffset is the next unused index of the current upload. Each draw moves it by 3
            // per triangle, each mask by 6, and uploads reset it. A 4-triangle draw from 0 uses
            // indices 0 to 11, and the next draw starts at 12.
            indexOffset += 3 * w[2];
            break;
        case RC_SET_BLEND:
            // Only the four modes in kBlendModes are accepted; any other word keeps the current
            // blend.
            if (w[1] >= 0 && w[1] <= 3)
                setBlend(kBlendModes[w[1]].source, kBlendModes[w[1]].destination);
            break;
        case RC_BIND_TARGET:
            // Target 0 returns to the active target when there is one, else to the screen. An id
            // with no target also binds the screen. Words 2 and 3 carry the size as float bits.
            if (w[1] == 0 && activeTarget)
                bindTarget(activeTarget, float(activeTarget->width), float(activeTarget->height));
            else
                bindTarget(w[1] == 0 ? nullptr : renderTargetTable().lookupAs<RenderTarget>(uint32_t(w[1])),
                           floatOf(w + 2), floatOf(w + 3));
            break;
        case RC_RESIZE_TARGET:
            // Negative sizes count as 0, which resizeTarget turns into 3. An unknown id is
            // ignored.
            if (auto* target = renderTargetTable().lookupAs<RenderTarget>(uint32_t(w[1])))
                resizeTarget(target, uint32_t(saturatingInt(std::max(floatOf(w + 2), 0.0f))),
                             uint32_t(saturatingInt(std::max(floatOf(w + 3), 0.0f))));
            break;
        case RC_SCISSOR: {
            gl->enable(GL_SCISSOR_TEST);
            // The y word is added to the height of the surface in use: the bound target, else the
            // active target, else the viewport. On a 600-high surface, a y word of -150 puts the
            // box's bottom edge at 450.
            float H = boundTarget ? float(boundTarget->height) : activeTarget ? float(activeTarget->height) : viewportHeight;
            gl->scissor(saturatingInt(floatOf(w + 1)), saturatingInt(H + floatOf(w + 2)),
                        saturatingInt(floatOf(w + 3)), saturatingInt(floatOf(w + 4)));
            break;
        }
        case RC_NO_SCISSOR:
            gl->disable(GL_SCISSOR_TEST);
            break;
        case RC_STENCIL_ON:
            // A render target gets its stencil storage the first time a stencil is switched on for
            // it; the screen uses the context's own stencil.
            if (boundTarget)
                ensureStencil(boundTarget);
            gl->enable(GL_STENCIL_TEST);
            break;
        case RC_STENCIL_OFF:
            gl->disable(GL_STENCIL_TEST);
            break;
        case RC_PUSH_MASK:
        case RC_POP_MASK:
            drawMask(w[1], w[0] == RC_PUSH_MASK, indexOffset);
            indexOffset += 6;
            break;
        case RC_CLEAR_BUFFERS:
            if (w[1])
                gl->clear(GL_COLOR_BUFFER_BIT);
            if (w[2])
                gl->clear(GL_DEPTH_BUFFER_BIT);
            if (w[3])
                gl->clear(GL_STENCIL_BUFFER_BIT);
            break;
        case RC_UPLOAD_VERTICES:
        case RC_UPLOAD_PLAIN_VERTICES: {
            // The range is clamped to the vertex store with last at least first. A word pair of
            // 100 and 50 therefore uploads nothing rather than a negative size.
            int32_t first = std::clamp(w[1], 0, kVertexWords), last = std::clamp(w[2], first, kVertexWords);
            gl->bufferDataRaw(GL_ARRAY_BUFFER, int64_t(last - first) * 4, vertices + first, GL_STREAM_DRAW);
            vertexBytes += uint64_t(last - first) * 4;
            indexOffset = 0;
            const bool plain = w[0] == RC_UPLOAD_PLAIN_VERTICES;
            if (plain != plainLayout) {
                // The next draw binds its program again, with this range's layout.
                plainLayout = plain;
                currentProgram = nullptr;
            }
            break;
        }
        case RC_DRAW_TARGET: {
            GLRenderTargetSurface* surface = surfaceOf(uint32_t(w[1]));
            drawTexture(surface ? surface->texture.get() : nullptr, w[2], indexOffset);
            indexOffset += 3 * w[2];
            break;
        }
        case RC_DRAW_FILTERED:
            drawFiltered(getTexture(w[1]), w[2], indexOffset, findFilterRecord(w[3]), -1, -1);
            indexOffset += 3 * w[2];
            break;
        case RC_DRAW_TARGET_FILTERED: {
            auto* target = renderTargetTable().lookupAs<RenderTarget>(uint32_t(w[1]));
            auto* surface = target ? static_cast<GLRenderTargetSurface*>(target->surface.get()) : nullptr;
            // Only target sources pass their real size for uTextureSize.
            drawFiltered(surface ? surface->texture.get() : nullptr, w[2], indexOffset, findFilterRecord(w[3]),
                         target ? float(target->width) : -1, target ? float(target->height) : -1);
            indexOffset += 3 * w[2];
            break;
        }
        case RC_DRAW_TEXT:
        case RC_DRAW_GRAPHICS:
            drawTexture(nodeTexture(w, false), w[2], indexOffset);
            indexOffset += 3 * w[2];
            break;
        case RC_DRAW_TEXT_FILTERED:
        case RC_DRAW_GRAPHICS_FILTERED:
            drawFiltered(nodeTexture(w, true), w[2], indexOffset, findFilterRecord(w[3]), -1, -1);
            indexOffset += 3 * w[2];
            break;
        case RC_USE_CUSTOM_INDICES:
            // A value of 1 switches later index uploads to the custom indices; any other value
            // switches back to the static quads.
            customIndices = w[1] == 1;
            break;
        case RC_UPLOAD_INDICES:
            // Custom indices replace the buffer's contents and clear staticIndicesLoaded. A static
            // upload happens only when custom indices had replaced the quads. Either way the
            // offset restarts at 0.
            if (customIndices) {
                int32_t first = std::clamp(w[1], 0, kIndexEntries), last = std::clamp(w[2], first, kIndexEntries);
                gl->bufferDataRaw(GL_ELEMENT_ARRAY_BUFFER, int64_t(last - first) * 2, indexData.get() + first,
                                  GL_STREAM_DRAW);
                staticIndicesLoaded = false;
            } else if (!staticIndicesLoaded) {
                uploadStaticIndices();
            }
            indexOffset = 0;
            break;
        case RC_SET_SMOOTHING:
            // getTexture may create the texture here. Word 2 equal to 1 gives linear filtering and
            // anything else gives nearest. For a render-buffer bitmap the texture is the target's
            // own, so the target's filtering changes too. filterFlag records the choice on the
            // bitmap's texture.
            if (WebGLTexture* texture = getTexture(w[1])) {
                GLint filter = w[2] == 1 ? GL_LINEAR : GL_NEAREST;
                gl->bindTexture(GL_TEXTURE_2D, texture);
                gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
                gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
                if (DisplayListRoot* root = NativeRender::displayList()) {
                    if (BitmapData* data = root->findBitmapData(w[1]); data && data->texture)
                        data->texture->filterFlag = w[2] == 1 ? 1 : 0;
                }
            }
            break;
        default:
            break;
        }
    }
}

}  // namespace velmo
