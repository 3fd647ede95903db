// The GL back end's creation, textures and recording; the flush is in
// VectorRenderBackendFlush.cpp.

#include "runtime/graphics/vector/VectorRenderBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/eagl/EAGLContext.h"
#include "runtime/core/Logger.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/vector/PreparedVectorPrograms.h"
#include "runtime/graphics/vector/VectorContext.h"
#include "runtime/graphics/vector/VectorShader.h"
#include "runtime/graphics/vector/VectorTransform.h"

namespace velmo {

namespace {

using S = GLStateShadow;

// Growth floors of the per-frame arrays and the texture records.
constexpr uint64_t kMinPaths = 128;
// Counted in uniform blocks; reserveUniforms multiplies it by kUniformStride before asking the
// array for room.
constexpr uint64_t kMinUniforms = 128;
constexpr uint64_t kMinCalls = 128;
// Also the growth floor of the index array: reserveIndices passes it too.
constexpr uint64_t kMinVertices = 4096;
// Floor of the text and image commands recorded by commandCall.
constexpr uint64_t kMinCommands = 8;
// Floor of the texture records, which createTexture reuses by id 0 before growing.
constexpr uint64_t kMinTextures = 4;
// Indices are 16-bit and count from a call's first vertex.
constexpr uint64_t kMaxCallVertices = 65535;
// Two triangles over a box: the cover quad that finishFill appends to each fill call, and the quad
// addClipQuad appends for a clip target; fills reserve this many as spare, so the quad still fits
// in a call's 16-bit index range.
constexpr int kCoverVertices = 6;
// The solid core of a stencil stroke: edge coverage at least this.
constexpr float kStrokeCoreThreshold = 1.0f - 0.5f / 255.0f;
// How far beyond its points a fill's pixels may reach, in fringe widths (the fringe strip goes
// half a fringe out, mitred corners a little more).
constexpr float kFillReach = 2.0f;

// One row of the table that maps the composite state's blend bits to GL blend factors.
struct BlendEntry {
    int bit;
    GLenum factor;
};
constexpr BlendEntry kBlendTable[] = {
    {kBlendZero, GL_ZERO},
    {kBlendOne, GL_ONE},
    {kBlendSrcColor, GL_SRC_COLOR},
    {kBlendOneMinusSrcColor, GL_ONE_MINUS_SRC_COLOR},
    {kBlendDstColor, GL_DST_COLOR},
    {kBlendOneMinusDstColor, GL_ONE_MINUS_DST_COLOR},
    {kBlendSrcAlpha, GL_SRC_ALPHA},
    {kBlendOneMinusSrcAlpha, GL_ONE_MINUS_SRC_ALPHA},
    {kBlendDstAlpha, GL_DST_ALPHA},
    {kBlendOneMinusDstAlpha, GL_ONE_MINUS_DST_ALPHA},
    {kBlendSrcAlphaSaturate, GL_SRC_ALPHA_SATURATE},
};

// Linear scan of the table. A bit that has no row gives GL_INVALID_ENUM, which blendFactors looks
// for so that it can replace the whole set.
GLenum blendEnum(int bit) {
    for (const BlendEntry& entry : kBlendTable)
        if (entry.bit == bit)
            return entry.factor;
    // Matches no factor in the table, so blendFactors can tell it apart from a real factor.
    return GL_INVALID_ENUM;
}

// Zero and negatives fail. 64 & 63 is 0 and passes; 48 & 47 is 32 and fails.
bool isPowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// Writes a transform's inverse as three vec4 columns (a, b, 0, 0), (c, d, 0, 0), (e, f, 1, 0).
void writeMatrix(float* out, const float* inverse) {
    out[0] = inverse[0];
    out[1] = inverse[1];
    // The zeros pad each column to a full vec4, so the 12 floats fill three vec4 slots of the
    // uniform block.
    out[2] = 0;
    out[3] = 0;
    out[4] = inverse[2];
    out[5] = inverse[3];
    out[6] = 0;
    out[7] = 0;
    out[8] = inverse[4];
    out[9] = inverse[5];
    out[10] = 1;
    out[11] = 0;
}

// Premultiplies by alpha: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5). Alpha itself is kept.
void writePremultiplied(float* out, const VectorColor& c) {
    out[0] = c.r * c.a;
    out[1] = c.g * c.a;
    out[2] = c.b * c.a;
    out[3] = c.a;
}

// Uniform block layout, in floats.
enum : int {
    // The two matrices take 12 floats each (three vec4 columns) and each colour takes 4. The float
    // pairs hold x and y. kBlockFloats, 44 floats, is 11 vec4s.
    kScissorMatrix = 0,
    kPaintMatrix = 12,
    kInnerColor = 24,
    kOuterColor = 28,
    kScissorExtent = 32,
    kScissorScale = 34,
    kExtent = 36,
    kRadius = 38,
    kFeather = 39,
    kStrokeMultiplier = 40,
    kStrokeThreshold = 41,
    kTextureType = 42,
    kShaderKind = 43,
    kBlockFloats = 44,
};

// A block with no paint: all zeros, no stroke threshold (-1, as fill and stroke pass), and the
// given shader kind. Its scissor fields stay 0, unlike the extent and scale of 1 that
// paintToUniforms writes for "no scissor".
void plainBlock(float* block, int kind) {
    memset(block, 0, kBlockFloats * sizeof(float));
    block[kStrokeThreshold] = -1.0f;
    block[kShaderKind] = float(kind);
}

// Source replaces destination in both colour and alpha.
bool isCopy(const CompositeState& c) {
    return c.srcRGB == kBlendOne && c.dstRGB == kBlendZero && c.srcAlpha == kBlendOne &&
           c.dstAlpha == kBlendZero;
}

// Exact float comparison: colours that differ by rounding count as different.
bool sameColour(const VectorColor& a, const VectorColor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Premultiplied source-over with no image and both colours fully opaque. Each covered pixel then
// comes out the same whether it is painted once or twice, so canMerge lets such shapes overlap.
bool isOpaqueSourceOver(const VectorPaint& paint, const CompositeState& c) {
    return paint.image == 0 && paint.innerColor.a == 1.0f && paint.outerColor.a == 1.0f &&
           c.srcRGB == kBlendOne && c.dstRGB == kBlendOneMinusSrcAlpha && c.srcAlpha == kBlendOne &&
           c.dstAlpha == kBlendOneMinusSrcAlpha;
}

// What paintToUniforms writes for "no scissor": the matrix zero, extent and scale 1, so that
// the scissor coverage is 1 everywhere.
bool scissorIsOff(const float* block) {
    // All 12 matrix floats must be exactly zero.
    for (int i = 0; i < 12; ++i)
        if (block[kScissorMatrix + i] != 0.0f)
            return false;
    return block[kScissorExtent] == 1.0f && block[kScissorExtent + 1] == 1.0f &&
           block[kScissorScale] == 1.0f && block[kScissorScale + 1] == 1.0f;
}

// Boxes are (minX, minY, maxX, maxY). Boxes that share only an edge (a[2] == b[0]) still count as
// meeting.
bool disjoint(const float* a, const float* b) {
    return a[2] < b[0] || b[2] < a[0] || a[3] < b[1] || b[3] < a[1];
}

// Grows `into` to hold b as well. Starting from an inverted box such as (1e30, 1e30, -1e30,
// -1e30), the first unite takes b as it is.
void unite(float* into, const float* b) {
    into[0] = std::min(into[0], b[0]);
    into[1] = std::min(into[1], b[1]);
    into[2] = std::max(into[2], b[2]);
    into[3] = std::max(into[3], b[3]);
}

}  // namespace

// ---- Creation ---------------------------------------------------------------------------------

std::unique_ptr<VectorContext> VectorRenderBackend::createContext(int flags, int yDown,
                                                                  GLuint framebuffer,
                                                                  GLuint stencilRenderbuffer) {
    // The back end is owned by the context it is handed to. The antialias flag is passed on to the
    // context as well as kept in flags.
    auto backend =
        std::make_unique<VectorRenderBackend>(flags, yDown, framebuffer, stencilRenderbuffer);
    return VectorContext::create(std::move(backend), (flags & kAntialias) != 0);
}

// frontFace is GL_CW when yDown is below 1 and GL_CCW otherwise: flipping y reverses the winding
// of every triangle.
VectorRenderBackend::VectorRenderBackend(int flags, int yDown, GLuint framebuffer,
                                         GLuint stencilRenderbuffer)
    : flags(flags),
      yDown(yDown),
      targetFramebuffer(framebuffer),
      stencilRenderbuffer(stencilRenderbuffer),
      frontFace(yDown < 1 ? GL_CW : GL_CCW) {}

VectorRenderBackend::~VectorRenderBackend() {
    // Runs before any GL object below is deleted.
    endFrame();
    for (const ProgramSlot& slot : programs) {
        // A slot that was never built, or that failed, has no program and no shaders to delete.
        if (!slot.built.program)
            continue;
        S::deleteProgram(slot.built.program);
        S::deleteShader(slot.built.vertexShader);
        S::deleteShader(slot.built.fragmentShader);
    }
    if (vertexBuffer)
        S::deleteBuffer(vertexBuffer);
    if (indexBuffer)
        S::deleteBuffer(indexBuffer);
    for (size_t i = 0; i < textures.size(); ++i) {
        const Texture& texture = textures[i];
        // Freed records have name 0. Textures flagged kTextureNoDelete keep their GL name alive.
        if (texture.name && !(texture.flags & kTextureNoDelete))
            S::deleteTexture(texture.name);
    }
    if (clipTarget) {
        if (clipTarget->framebuffer)
            S::deleteFramebuffer(clipTarget->framebuffer);
        if (clipTarget->texture)
            S::deleteTexture(clipTarget->texture);
    }
}

void VectorRenderBackend::checkError(const char* step) {
    // GL errors are polled only when kDebugErrors is set. Otherwise no glGetError call is made at
    // all.
    if (!(flags & kDebugErrors))
        return;
    GLenum error = S::getError();
    if (error != GL_NO_ERROR)
        VELMO_LOGE("Error %08x after %s\n", error, step);
}

// Builds programs lazily, one per variant. A success is cached in slot.built.program, and a
// failure in slot.failed, so that a broken variant is not rebuilt on every draw.
bool VectorRenderBackend::makeProgram(VectorVariant variant) {
    ProgramSlot& slot = programs[int(variant)];
    if (slot.built.program)
        return true;
    if (slot.failed)
        return false;
    // A worker of the start may have made it in this context already, and drawn with it
    // (PreparedVectorPrograms.h).
    GLContext* gl = GLContext::current();
    // Null when there is no current GL context or it has no EAGL context. That handle is the key
    // takePreparedVectorProgram matches against.
    void* context = gl && gl->getEAGLContext() ? gl->getEAGLContext()->eglContextHandle() : nullptr;
    bool antialias = (flags & kAntialias) != 0;
    // A prepared program is taken first and a fresh build is tried only when none matches. Both
    // get the antialias flag and whether y points down.
    if (!takePreparedVectorProgram(context, antialias, yDown >= 1, variant, slot.built) &&
        !buildVectorProgram(antialias, yDown >= 1, variant, slot.built)) {
        slot.failed = true;
        return false;
    }
    // Reports any error left by the take or the build, labelled with the next step.
    checkError("uniform locations");
    // Looked up by name in each variant. GL gives -1 for a uniform the variant's shaders do not
    // use.
    slot.viewSize = S::getUniformLocation(slot.built.program, "viewSize");
    slot.tex = S::getUniformLocation(slot.built.program, "tex");
    slot.frag = S::getUniformLocation(slot.built.program, "frag");
    slot.flipY = S::getUniformLocation(slot.built.program, "flipY");
    return true;
}

// Only the General variant is built here; the others are built on first use by makeProgram.
// maxTextureSize starts out as whatever the member was set to before, and createTexture and
// makeClipTarget refuse sizes above it, so this must run before either.
bool VectorRenderBackend::create() {
    checkError("init");
    if (!makeProgram(VectorVariant::General))
        return false;
    vertexBuffer = S::genBuffer();
    indexBuffer = S::genBuffer();
    S::getIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    checkError("create done");
    // Blocks until GL has carried out all the work above.
    S::finish();
    return true;
}

// ---- Textures ---------------------------------------------------------------------------------

const VectorRenderBackend::Texture* VectorRenderBackend::findTexture(int id) const {
    // Id 0 is never looked up, because freed records carry id 0.
    if (id == 0)
        return nullptr;
    // Linear scan over all the records, freed ones included.
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i].id == id)
            return &textures[i];
    return nullptr;
}

VectorRenderBackend::Texture* VectorRenderBackend::findTexture(int id) {
    // Delegates to the const overload and casts the constness away again.
    return const_cast<Texture*>(std::as_const(*this).findTexture(id));
}

int VectorRenderBackend::createTexture(int type, int width, int height, int textureFlags,
                                       const uint8_t* pixels) {
    // Sizes must lie in 1..maxTextureSize: 0 x 16 or a side above the GL limit is refused, and the
    // return is 0.
    if (width <= 0 || height <= 0 || width > maxTextureSize || height > maxTextureSize) {
        VELMO_LOGW("Vector texture of %d x %d refused: sizes run from 1 to %d", width, height,
                   maxTextureSize);
        return 0;
    }
    Texture* record = nullptr;
    // A freed record (id 0) is reused before the array grows.
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i].id == 0) {
            record = &textures[i];
            break;
        }
    if (!record) {
        // Returns 0 when the record array cannot grow.
        if (!textures.push(Texture{}, kMinTextures))
            return 0;
        record = &textures.back();
    }
    // Non-power-of-two sizes such as 100 x 64 lose repeat and mip-maps with a printed note. The
    // texture is still made, clamped to edge and without mip-maps.
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) {
        if (textureFlags & (kTextureRepeatX | kTextureRepeatY)) {
            printf("Repeat X/Y is not supported for non power-of-two textures (%d x %d)\n", width,
                   height);
            textureFlags &= ~(kTextureRepeatX | kTextureRepeatY);
        }
        if (textureFlags & kTextureGenerateMipmaps) {
            printf("Mip-maps is not support for non power-of-two textures (%d x %d)\n", width,
                   height);
            textureFlags &= ~kTextureGenerateMipmaps;
        }
    }
    *record = Texture{++lastTextureId, S::genTexture(), width, height, type, textureFlags};
    // The bound texture is the one that the upload and the parameters below act on.
    S::bindTexture(GL_TEXTURE_2D, record->name);
    S::pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Every type other than kTextureRGBA is uploaded as one byte per texel, as luminance.
    GLenum format = type == kTextureRGBA ? GL_RGBA : GL_LUMINANCE;
    S::texImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                  pixels);
    // Nearest sampling also picks nearest mip-map selection when mip-maps are made.
    bool nearest = textureFlags & kTextureNearest;
    GLint minFilter = nearest ? GL_NEAREST : GL_LINEAR;
    // Mip-mapped minification only when the flag survived the power-of-two check above.
    if (textureFlags & kTextureGenerateMipmaps)
        minFilter = nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                     textureFlags & kTextureRepeatX ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                     textureFlags & kTextureRepeatY ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    S::pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Built from the level 0 just uploaded, while the texture is still bound.
    if (textureFlags & kTextureGenerateMipmaps)
        S::generateMipmap(GL_TEXTURE_2D);
    checkError("create tex");
    // Unbinds, so that later texture calls do not change this texture.
    S::bindTexture(GL_TEXTURE_2D, 0);
    // Ids come from lastTextureId, which only counts up: a reused record gets a new id, so a stale
    // id of a deleted texture finds nothing.
    return record->id;
}

// Returns false for an unknown id or 0. Otherwise the GL texture is deleted (unless
// kTextureNoDelete is set) and the record is reset to id 0, free for createTexture.
bool VectorRenderBackend::deleteTexture(int id) {
    Texture* texture = findTexture(id);
    if (!texture)
        return false;
    // Same rule as the destructor: kTextureNoDelete names are left alone.
    if (texture->name && !(texture->flags & kTextureNoDelete))
        S::deleteTexture(texture->name);
    *texture = Texture{};
    return true;
}

bool VectorRenderBackend::updateTexture(int id, int x, int y, int width, int height,
                                        const uint8_t* pixels) {
    // x and width are not used: whole rows are uploaded, clipped to the texture's height.
    Texture* texture = findTexture(id);
    if (!texture)
        return false;
    // Whole rows from x 0, within the texture.
    int first = std::max(y, 0), end = std::min(y + std::max(height, 0), texture->height);
    // `pixels` holds the whole image. y -2 with height 5 on a 10-row texture uploads rows 0..2; y
    // 8 with height 5 uploads rows 8..9. Nothing left to upload still returns true.
    if (!pixels || first >= end)
        return true;
    size_t texelBytes = texture->type == kTextureRGBA ? 4 : 1;
    // Skips to the first row in the full image: row 8 of a 16-wide RGBA texture starts 8 * 16 * 4
    // = 512 bytes in.
    const uint8_t* rows = pixels + size_t(first) * size_t(texture->width) * texelBytes;
    GLenum format = texture->type == kTextureRGBA ? GL_RGBA : GL_LUMINANCE;
    S::bindTexture(GL_TEXTURE_2D, texture->name);
    S::pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    S::texSubImage2D(GL_TEXTURE_2D, 0, 0, first, texture->width, end - first, format,
                     GL_UNSIGNED_BYTE, rows);
    S::pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    S::bindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Fails, leaving width and height untouched, for an unknown id.
bool VectorRenderBackend::getTextureSize(int id, int& width, int& height) {
    const Texture* texture = findTexture(id);
    if (!texture)
        return false;
    width = texture->width;
    height = texture->height;
    return true;
}

// The third argument is ignored. The size is the view that fillPaintsTheView tests against and
// that sizes the clip target when yDown is below 1.
void VectorRenderBackend::viewport(float width, float height, float) {
    viewSize[0] = width;
    viewSize[1] = height;
}

// ---- Reservations -----------------------------------------------------------------------------

VectorRenderBackend::Call* VectorRenderBackend::appendCall(int type) {
    // Returns null when the call array cannot grow. The pointer stays valid only until the array
    // grows again.
    if (!calls.push(Call{}, kMinCalls))
        return nullptr;
    Call& call = calls.back();
    call.type = type;
    // A call's vertices start here; path offsets and indices inside the call count from this
    // vertex.
    call.firstVertex = int(vertices.size());
    return &call;
}

void VectorRenderBackend::dropLastCall() {
    // Undoes the last appendCall. Callers only call it right after an appendCall that succeeded.
    calls.resize(calls.size() - 1);
}

// Returns the index of the first new record, or -1 when the array cannot grow. The new records are
// zeroed, so their counts and offsets start at 0.
int VectorRenderBackend::reservePaths(int n) {
    size_t offset = paths.size();
    if (!paths.ensure(uint64_t(offset) + uint64_t(n), kMinPaths))
        return -1;
    paths.resize(offset + size_t(n));
    memset(&paths[offset], 0, size_t(n) * sizeof(Path));
    return int(offset);
}

int VectorRenderBackend::reserveUniforms(int n) {
    // With 3 blocks in use and n 2, it asks for room for 5 blocks and returns 3 * kUniformStride,
    // the offset of the first new block.
    uint64_t blocks = uniforms.size() / kUniformStride;
    uint64_t needed = (blocks + uint64_t(n)) * kUniformStride;
    uint64_t floor = kMinUniforms * kUniformStride;
    if (!uniforms.ensure(needed, floor))
        return -1;
    uniforms.resize(size_t(needed));
    return int(blocks * kUniformStride);
}

// Only ensures capacity for n more vertices; the size is unchanged until a caller appends.
bool VectorRenderBackend::reserveVertices(uint64_t n) {
    return vertices.ensure(uint64_t(vertices.size()) + n, kMinVertices);
}

bool VectorRenderBackend::reserveIndices(uint64_t n) {
    // Indices grow with the same floor as vertices.
    return indices.ensure(uint64_t(indices.size()) + n, kMinVertices);
}

// A raw pointer into the uniform array. Any reservation may move the array, so take it after all
// of a call's reservations.
float* VectorRenderBackend::uniformBlock(int offset) {
    return reinterpret_cast<float*>(uniforms.data() + offset);
}

// ---- Paints and blending ----------------------------------------------------------------------

void VectorRenderBackend::blendFactors(const CompositeState& composite, GLenum* out) const {
    // If any one of the four bits is unknown, all four become premultiplied source-over (ONE,
    // ONE_MINUS_SRC_ALPHA), not just the unknown one.
    out[0] = blendEnum(composite.srcRGB);
    out[1] = blendEnum(composite.dstRGB);
    out[2] = blendEnum(composite.srcAlpha);
    out[3] = blendEnum(composite.dstAlpha);
    if (std::find(out, out + 4, GLenum(GL_INVALID_ENUM)) != out + 4) {
        out[0] = out[2] = GL_ONE;
        out[1] = out[3] = GL_ONE_MINUS_SRC_ALPHA;
    }
}

void VectorRenderBackend::paintToUniforms(float* block, const VectorPaint& paint,
                                          const VectorScissor& scissor, float width, float fringe,
                                          float strokeThreshold) {
    // Fields left unset below, such as the texture type of a gradient, stay 0.
    memset(block, 0, kBlockFloats * sizeof(float));
    writePremultiplied(block + kInnerColor, paint.innerColor);
    writePremultiplied(block + kOuterColor, paint.outerColor);
    // An extent below -0.5 on either axis means no scissor: scissor extent and scale 1 with a zero
    // matrix, which scissorIsOff recognises.
    if (scissor.extent[0] < -0.5f || scissor.extent[1] < -0.5f) {
        block[kScissorExtent] = block[kScissorExtent + 1] = 1.0f;
        block[kScissorScale] = block[kScissorScale + 1] = 1.0f;
    } else {
        float inverse[6];
        transformInverse(inverse, scissor.xform);
        writeMatrix(block + kScissorMatrix, inverse);
        const float* t = scissor.xform;
        block[kScissorExtent] = scissor.extent[0];
        block[kScissorExtent + 1] = scissor.extent[1];
        // Each axis's scale from the transform, in fringe widths: a scissor transform of (2, 0, 0,
        // 3) with fringe 0.5 gives scales 4 and 6.
        block[kScissorScale] = std::sqrt(t[0] * t[0] + t[2] * t[2]) / fringe;
        block[kScissorScale + 1] = std::sqrt(t[1] * t[1] + t[3] * t[3]) / fringe;
    }
    block[kExtent] = paint.extent[0];
    block[kExtent + 1] = paint.extent[1];
    // Half the stroke width plus half a fringe, in fringes: width 3 with fringe 1 gives 2. Fills
    // pass width = fringe, giving 1.
    block[kStrokeMultiplier] = (width * 0.5f + fringe * 0.5f) / fringe;
    block[kStrokeThreshold] = strokeThreshold;

    float inverse[6];
    if (paint.image) {
        const Texture* texture = findTexture(paint.image);
        // An unknown image leaves the shader kind 0 and the paint matrix zero, with only colours,
        // scissor and extents written.
        if (!texture)
            return;
        if (texture->flags & kTextureFlipY) {
            // The image is stored upside down: flip it about half its extent first.
            float m[6] = {1, 0, 0, 1, 0, -paint.extent[1] * 0.5f};
            const float flip[6] = {1, 0, 0, -1, 0, 0};
            const float back[6] = {1, 0, 0, 1, 0, paint.extent[1] * 0.5f};
            transformMultiply(m, flip);
            transformMultiply(m, back);
            transformMultiply(m, paint.xform);
            transformInverse(inverse, m);
        } else {
            transformInverse(inverse, paint.xform);
        }
        // A ramp recomputes the inverse from paint.xform alone, so the flip computed above has no
        // effect on it.
        if (paint.rampKind) {
            block[kShaderKind] = kShaderRamp;
            block[kRadius] = paint.radius;
            block[kFeather] = paint.feather;
            transformInverse(inverse, paint.xform);
        } else {
            block[kShaderKind] = kShaderImage;
        }
        // RGBA textures are sampled as premultiplied or straight according to their flag. Every
        // other type reads as alpha only.
        if (texture->type == kTextureRGBA)
            block[kTextureType] = (texture->flags & kTexturePremultiplied)
                                      ? kShaderTexturePremultiplied
                                      : kShaderTextureStraight;
        else
            block[kTextureType] = kShaderTextureAlpha;
    } else {
        // With no image the paint is a gradient, from inner to outer colour over radius and
        // feather.
        block[kShaderKind] = kShaderGradient;
        block[kRadius] = paint.radius;
        block[kFeather] = paint.feather;
        transformInverse(inverse, paint.xform);
    }
    writeMatrix(block + kPaintMatrix, inverse);
}

// Picks the program from the block's shader kind. Stencil blocks use the Stencil variant.
// Texture-times-alpha, and text with no scissor, use the Texture variant. Everything else,
// including scissored text, uses General.
VectorVariant VectorRenderBackend::variantOf(const float* block) {
    const int kind = int(block[kShaderKind]);
    if (kind == kShaderStencil)
        return VectorVariant::Stencil;
    if (kind == kShaderTextureTimesAlpha || (kind == kShaderText && scissorIsOff(block)))
        return VectorVariant::Texture;
    return VectorVariant::General;
}

// ---- Recording --------------------------------------------------------------------------------

bool VectorRenderBackend::canMerge(int type, const MergeKey& key, const float* mergeBounds,
                                   bool opaque, uint64_t vertexCount) const {
    // With nothing recorded there is no call to append to.
    if (calls.empty())
        return false;
    const Call& last = calls.back();
    // A finished call already has its indices and cover written, so it takes no more shapes.
    if (last.type != type || last.finished)
        return false;
    // Compared byte for byte: merging needs identical bytes in paint, composite and scissor, not
    // just equal values, and the same fringe.
    if (memcmp(&key.paint, &lastKey.paint, sizeof(key.paint)) != 0 ||
        memcmp(&key.composite, &lastKey.composite, sizeof(key.composite)) != 0 ||
        memcmp(&key.scissor, &lastKey.scissor, sizeof(key.scissor)) != 0 ||
        key.fringe != lastKey.fringe)
        return false;
    // Fills leave room for the cover quad that finishFill appends. With a span of 65000, 500 new
    // vertices fit (65506); 600 do not.
    uint64_t cover = type == kCallStroke ? 0 : kCoverVertices;
    uint64_t span = uint64_t(vertices.size()) - uint64_t(last.firstVertex);
    if (span + vertexCount + cover > kMaxCallVertices)
        return false;
    // A merged call paints each pixel once: only where the shapes do not meet, or where painting
    // twice gives the same pixel anyway.
    return opaque || disjoint(mergeBounds, last.mergeBounds);
}

// Gives the call a shape goes into: the last one when canMerge allows, else a new one. fresh says
// which, so only a new call's uniforms are written. On any failure the reserved path records are
// taken back and null is returned.
VectorRenderBackend::Call* VectorRenderBackend::shapeCall(int type, const MergeKey& key,
                                                          const float* mergeBounds,
                                                          uint64_t vertexCount, uint64_t spare,
                                                          int uniformBlocks, int pathCount,
                                                          int& pathOffset, bool& fresh) {
    // A shape too big for any call is dropped, not split.
    if (vertexCount + spare > kMaxCallVertices) {
        VELMO_LOGW("Vector shape of %llu vertices dropped: a call holds at most %llu",
                   (unsigned long long)vertexCount, (unsigned long long)kMaxCallVertices);
        return nullptr;
    }
    bool merge = canMerge(type, key, mergeBounds, isOpaqueSourceOver(key.paint, key.composite),
                          vertexCount);
    // The previous call is closed before the new reservations, so its indices and cover go in
    // before this shape's vertices.
    if (!merge)
        finishLastCall();
    // Path records are needed whether the shape merges or not.
    pathOffset = reservePaths(pathCount);
    if (pathOffset < 0)
        return nullptr;
    Call* call = nullptr;
    // Room only. copyShapeVertices appends the vertices after the caller has written the uniforms.
    if (reserveVertices(vertexCount + spare)) {
        if (merge) {
            call = &calls.back();
            unite(call->mergeBounds, mergeBounds);
        } else if ((call = appendCall(type))) {
            int uniformOffset = reserveUniforms(uniformBlocks);
            if (uniformOffset < 0) {
                dropLastCall();
                call = nullptr;
            } else {
                call->pathOffset = pathOffset;
                call->image = key.paint.image;
                call->uniformOffset = uniformOffset;
                blendFactors(key.composite, call->blend);
                memcpy(call->mergeBounds, mergeBounds, sizeof(call->mergeBounds));
                // Only a new call changes the key; a merged shape has the same key already.
                lastKey = key;
            }
        }
    }
    if (!call) {
        // Drops the path records reserved above, leaving the array as it was.
        paths.resize(size_t(pathOffset));
        return nullptr;
    }
    fresh = !merge;
    return call;
}

// Offsets are relative to call.firstVertex: with firstVertex 1000 and 1040 vertices recorded, the
// next path starts at 40. Fill fans all come before the strips, since fills take the first loop.
void VectorRenderBackend::copyShapeVertices(Call& call, int pathOffset, const VectorPath* from,
                                            int pathCount, bool fills) {
    if (fills) {
        for (int i = 0; i < pathCount; ++i) {
            Path& path = paths[size_t(pathOffset + i)];
            path.fillOffset = int(vertices.size()) - call.firstVertex;
            path.fillCount = from[i].fillCount;
            vertices.append(from[i].fill, size_t(from[i].fillCount));
        }
    }
    for (int i = 0; i < pathCount; ++i) {
        Path& path = paths[size_t(pathOffset + i)];
        path.stripOffset = int(vertices.size()) - call.firstVertex;
        path.stripCount = from[i].strokeCount;
        vertices.append(from[i].stroke, size_t(from[i].strokeCount));
    }
    // vertexTotal counts only what was copied: strip vertices for strokes, and both fans and
    // strips for fills.
    call.pathCount += pathCount;
    for (int i = 0; i < pathCount; ++i)
        call.vertexTotal += (fills ? from[i].fillCount : 0) + from[i].strokeCount;
}

// True when a fill would cover every pixel of the view with one colour. colour then gets that
// colour, premultiplied.
bool VectorRenderBackend::fillPaintsTheView(const VectorPaint& paint,
                                            const CompositeState& composite,
                                            const VectorScissor& scissor, const float* bounds,
                                            const VectorPath* fillPaths, int pathCount,
                                            float* colour) const {
    const bool scissorOff = scissor.extent[0] < -0.5f || scissor.extent[1] < -0.5f;
    // Only a single path with no scissor, and no clip so far this frame, can cover the view with
    // one colour.
    if (pathCount != 1 || clippedThisFrame || !scissorOff)
        return false;
    // A copy of a fully transparent paint clears to transparent, whatever its colour channels
    // hold.
    const bool clearing = isCopy(composite) && paint.innerColor.a == 0.0f &&
                          paint.outerColor.a == 0.0f;
    // Otherwise a solid colour is needed: no image, equal inner and outer colours, and either
    // opaque source-over or a copy.
    if (!clearing && !(paint.image == 0 && sameColour(paint.innerColor, paint.outerColor) &&
                       (isOpaqueSourceOver(paint, composite) || isCopy(composite))))
        return false;
    // The bounds must hold the view: a 320 x 480 view passes bounds (0, 0, 320, 480) but fails (0,
    // 1, 320, 480).
    if (bounds[0] > 0.0f || bounds[1] > 0.0f || bounds[2] < viewSize[0] || bounds[3] < viewSize[1])
        return false;
    // An axis-aligned rectangle: its four polygon corners are the corners of their own bounds
    // (its points' bounds hold the view; the antialiased polygon is half a pixel inside them,
    // and every pixel centre of the view lies in it or on its edge, where coverage is full).
    const VectorPath& path = fillPaths[0];
    if (!path.convex || path.fillCount != 4)
        return false;
    // Box of the four fill points, started from the first one.
    float box[4] = {path.fill[0].x, path.fill[0].y, path.fill[0].x, path.fill[0].y};
    for (int i = 1; i < 4; ++i) {
        const float corner[4] = {path.fill[i].x, path.fill[i].y, path.fill[i].x, path.fill[i].y};
        unite(box, corner);
    }
    int corners = 0;
    for (int i = 0; i < 4; ++i) {
        // Each point must sit on a vertical and a horizontal edge of the box. A diamond fails
        // here.
        const bool left = path.fill[i].x == box[0], right = path.fill[i].x == box[2];
        const bool top = path.fill[i].y == box[1], bottom = path.fill[i].y == box[3];
        if ((!left && !right) || (!top && !bottom))
            return false;
        // Bit 0 is top-left, 1 top-right, 2 bottom-left, 3 bottom-right. 0xF needs all four; a
        // repeated corner leaves a bit unset.
        corners |= 1 << ((right ? 1 : 0) + (bottom ? 2 : 0));
    }
    if (corners != 0xF)
        return false;
    // A clear writes transparent black; otherwise the inner colour, equal to the outer one.
    const VectorColor& c = clearing ? VectorColor{0, 0, 0, 0} : paint.innerColor;
    writePremultiplied(colour, c);
    return true;
}

void VectorRenderBackend::fill(const VectorPaint& paint, const CompositeState& composite,
                               const VectorScissor& scissor, float fringe, const float* bounds,
                               const VectorPath* fillPaths, int pathCount) {
    // An empty fill records nothing, and does not close the last call.
    if (pathCount <= 0)
        return;
    float colour[4];
    if (fillPaintsTheView(paint, composite, scissor, bounds, fillPaths, pathCount, colour)) {
        // Nothing the frame drew so far can show through: it goes unseen, and the fill is a
        // clear (a software rasteriser clears a tile far faster than it shades one).
        endFrame();
        // The clear is marked finished at once, so no shape can merge into it.
        if (Call* call = appendCall(kCallClear)) {
            call->finished = true;
            memcpy(call->clearColour, colour, sizeof(call->clearColour));
        }
        return;
    }
    // A lone convex path draws directly with one uniform block. Anything else uses a stencil pass
    // and then a cover with a paint block: two blocks.
    int type = pathCount == 1 && fillPaths[0].convex ? kCallConvexFill : kCallFill;
    uint64_t vertexCount = 0;
    // Fills carry both their fan and their fringe strip.
    for (int i = 0; i < pathCount; ++i)
        vertexCount += uint64_t(fillPaths[i].fillCount) + uint64_t(fillPaths[i].strokeCount);
    // The merge box is grown by the fill's reach: fringe 1 widens the bounds by 2 on each side, so
    // shapes whose fringes could touch are not counted as disjoint.
    float reach = kFillReach * fringe;
    float mergeBounds[4] = {bounds[0] - reach, bounds[1] - reach, bounds[2] + reach,
                            bounds[3] + reach};
    int pathOffset = 0;
    bool fresh = false;
    // The spare room keeps the cover quad inside the call's 16-bit range.
    Call* call = shapeCall(type, MergeKey{paint, composite, scissor, fringe}, mergeBounds,
                           vertexCount, kCoverVertices, type == kCallFill ? 2 : 1, pathCount,
                           pathOffset, fresh);
    if (!call)
        return;
    if (fresh) {
        // A new call's cover starts at this fill's bounds; merged fills widen it below.
        memcpy(call->coverBounds, bounds, sizeof(call->coverBounds));
        float* block = uniformBlock(call->uniformOffset);
        if (type == kCallFill) {
            // In a stencil fill the first block drives the stencil pass and the second holds the
            // paint.
            plainBlock(block, kShaderStencil);
            block = uniformBlock(call->uniformOffset + kUniformStride);
        }
        // Width = fringe gives a stroke multiplier of 1.
        paintToUniforms(block, paint, scissor, fringe, fringe, -1.0f);
    } else {
        unite(call->coverBounds, bounds);
    }
    copyShapeVertices(*call, pathOffset, fillPaths, pathCount, true);
}

void VectorRenderBackend::stroke(const VectorPaint& paint, const CompositeState& composite,
                                 const VectorScissor& scissor, float fringe, float strokeWidth,
                                 const VectorPath* strokePaths, int pathCount) {
    if (pathCount <= 0)
        return;
    uint64_t vertexCount = 0;
    // Inverted box, so the first point sets it.
    float mergeBounds[4] = {1e30f, 1e30f, -1e30f, -1e30f};
    for (int i = 0; i < pathCount; ++i) {
        const VectorPath& path = strokePaths[i];
        vertexCount += uint64_t(path.strokeCount);
        for (int v = 0; v < path.strokeCount; ++v) {
            const float point[4] = {path.stroke[v].x, path.stroke[v].y, path.stroke[v].x,
                                    path.stroke[v].y};
            unite(mergeBounds, point);
        }
    }
    // Stencil strokes need a second block whose threshold picks out the stroke's solid core.
    bool stencilStrokes = flags & kStencilStrokes;
    int pathOffset = 0;
    bool fresh = false;
    // Strokes reserve no spare vertices: they get no cover quad.
    Call* call = shapeCall(kCallStroke, MergeKey{paint, composite, scissor, fringe}, mergeBounds,
                           vertexCount, 0, stencilStrokes ? 2 : 1, pathCount, pathOffset, fresh);
    if (!call)
        return;
    if (fresh) {
        // The first block has no threshold: it draws the whole stroke, fringe included.
        paintToUniforms(uniformBlock(call->uniformOffset), paint, scissor, strokeWidth, fringe,
                        -1.0f);
        if (stencilStrokes)
            paintToUniforms(uniformBlock(call->uniformOffset + kUniformStride), paint, scissor,
                            strokeWidth, fringe, kStrokeCoreThreshold);
    }
    copyShapeVertices(*call, pathOffset, strokePaths, pathCount, false);
}

// Joins every path's strip in the call into one strip. Strips at offsets 0 (4 vertices) and 4 (6
// vertices) give 0 1 2 3 3 4 4 5 6 7 8 9: twelve indices. The trailing repeat is left off the last
// path that has a strip.
void VectorRenderBackend::writeStripIndices(Call& call) {
    int lastWithStrip = -1;
    for (int i = 0; i < call.pathCount; ++i)
        if (paths[size_t(call.pathOffset + i)].stripCount > 0)
            lastWithStrip = i;
    bool first = true;
    for (int i = 0; i < call.pathCount; ++i) {
        Path& path = paths[size_t(call.pathOffset + i)];
        // Set for every path, even one with no strip, as the current index count.
        path.stripIndexOffset = int(indices.size());
        if (path.stripCount <= 0)
            continue;
        // One strip for the whole call: each path's strip is joined to the one before by
        // repeating its last and the next one's first vertex (degenerate triangles; every strip
        // has an even count, so the next keeps its facing). The room was reserved.
        uint16_t base = uint16_t(path.stripOffset);
        // The indices written for this path are added to the call's count below.
        size_t before = indices.size();
        if (!first)
            indices.push(base);
        for (int v = 0; v < path.stripCount; ++v)
            indices.push(uint16_t(base + v));
        if (i != lastWithStrip)
            indices.push(uint16_t(base + path.stripCount - 1));
        call.stripIndexCount += int(indices.size() - before);
        first = false;
    }
}

// Writes a fill call's fan indices and strip indices and appends its cover quad. It fails,
// changing nothing, when the room cannot be reserved. A 5-point fan needs (5 - 2) * 3 = 9 indices;
// a strip needs its count plus the two joining repeats.
bool VectorRenderBackend::finishFill(Call& call) {
    uint64_t triangleIndices = 0, stripIndices = 0;
    for (int i = 0; i < call.pathCount; ++i) {
        const Path& path = paths[size_t(call.pathOffset + i)];
        if (path.fillCount >= 3)
            triangleIndices += uint64_t(path.fillCount - 2) * 3;
        if (path.stripCount > 0)
            stripIndices += uint64_t(path.stripCount) + 2;
    }
    if (!reserveIndices(triangleIndices + stripIndices) || !reserveVertices(kCoverVertices))
        return false;
    for (int i = 0; i < call.pathCount; ++i) {
        Path& path = paths[size_t(call.pathOffset + i)];
        // Where this path's triangles begin in the index array. A path of fewer than 3 points adds
        // none.
        path.triangleIndexOffset = int(indices.size());
        // The fan as a triangle list, so that all the call's paths make one draw.
        for (int v = 1; v + 1 < path.fillCount; ++v) {
            size_t at = indices.size();
            indices.resize(at + 3);
            indices[at] = uint16_t(path.fillOffset);
            indices[at + 1] = uint16_t(path.fillOffset + v);
            indices[at + 2] = uint16_t(path.fillOffset + v + 1);
            call.triangleIndexCount += 3;
        }
    }
    writeStripIndices(call);
    // The cover rectangle over all the call's fill bounds, as two triangles. Every vertex has uv
    // (0.5, 1).
    const float* b = call.coverBounds;
    const VectorVertex cover[kCoverVertices] = {
        {b[0], b[3], 0.5f, 1.0f}, {b[2], b[3], 0.5f, 1.0f}, {b[2], b[1], 0.5f, 1.0f},
        {b[0], b[3], 0.5f, 1.0f}, {b[2], b[1], 0.5f, 1.0f}, {b[0], b[1], 0.5f, 1.0f},
    };
    // triangleOffset is an absolute vertex index, not one relative to firstVertex.
    call.triangleOffset = int(vertices.size());
    call.triangleCount = kCoverVertices;
    vertices.append(cover, kCoverVertices);
    return true;
}

// A stroke call's vertexTotal is its strip vertices alone, plus at most two joining repeats per
// path.
bool VectorRenderBackend::finishStroke(Call& call) {
    if (!reserveIndices(uint64_t(call.vertexTotal) + 2 * uint64_t(call.pathCount)))
        return false;
    writeStripIndices(call);
    return true;
}

// Closes the last call: writes its indices and, for fills, its cover. Calling it again is harmless
// because of the finished flag. When room runs out, the call's type is set to 0, which matches
// none of the call types.
void VectorRenderBackend::finishLastCall() {
    if (calls.empty())
        return;
    Call& call = calls.back();
    if (call.finished)
        return;
    call.finished = true;
    bool done = true;
    // Calls other than fills and strokes are recorded finished and have nothing left to write.
    if (call.type == kCallFill || call.type == kCallConvexFill)
        done = finishFill(call);
    else if (call.type == kCallStroke)
        done = finishStroke(call);
    if (!done) {
        VELMO_LOGW("Vector call dropped: no room for its indices");
        call.type = 0;
    }
}

// Makes, or resizes, an offscreen colour texture that shares the stencil renderbuffer; false when
// none can be made. Its size is the surface's when yDown is at least 1, and the view's otherwise.
bool VectorRenderBackend::makeClipTarget() {
    int width, height;
    if (yDown >= 1) {
        width = ScreenMetrics::getSurfaceWidth();
        height = ScreenMetrics::getSurfaceHeight();
    } else {
        width = int(viewSize[0]);
        height = int(viewSize[1]);
    }
    if (clipTarget) {
        // When yDown is at least 1 an existing target is kept whatever its size. Otherwise it is
        // kept only while the view size is unchanged.
        if (yDown >= 1 || (clipTarget->width == width && clipTarget->height == height))
            return true;
        // Reallocates the texture at the new size and attaches it and the stencil to the
        // framebuffer again.
        S::bindTexture(GL_TEXTURE_2D, clipTarget->texture);
        S::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      nullptr);
        S::bindTexture(GL_TEXTURE_2D, 0);
        S::bindFramebuffer(GL_FRAMEBUFFER, clipTarget->framebuffer);
        S::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                clipTarget->texture, 0);
        S::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                   stencilRenderbuffer);
        clipTarget->width = width;
        clipTarget->height = height;
        // Binds the back end's target framebuffer again before returning.
        S::bindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
        return true;
    }
    // Same limits as createTexture: sides from 1 to maxTextureSize.
    if (width <= 0 || height <= 0 || width > maxTextureSize || height > maxTextureSize) {
        VELMO_LOGW("Vector clip dropped: no clip target of %d x %d", width, height);
        return false;
    }
    auto target = std::make_unique<ClipTarget>();
    target->framebuffer = S::genFramebuffer();
    target->texture = S::genTexture();
    S::bindTexture(GL_TEXTURE_2D, target->texture);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    S::pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    S::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    S::pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    S::bindTexture(GL_TEXTURE_2D, 0);
    S::bindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    S::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->texture,
                            0);
    S::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                               stencilRenderbuffer);
    // Checked while the new framebuffer is still bound.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The target framebuffer is bound again whether or not the check passed.
    S::bindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        VELMO_LOGW("Vector clip dropped: its target is incomplete (%04x)", status);
        // clipTarget stays null, so the next clip tries again from scratch.
        S::deleteFramebuffer(target->framebuffer);
        S::deleteTexture(target->texture);
        return false;
    }
    target->width = width;
    target->height = height;
    clipTarget = std::move(target);
    return true;
}

bool VectorRenderBackend::addClipQuad() {
    // The quad is appended once per target; -1 means none yet.
    if (clipTarget->quadOffset != -1)
        return true;
    if (!reserveVertices(kCoverVertices))
        return false;
    // Covers the clip target's pixels, from (0, 0) to its width and height.
    float w = float(clipTarget->width), h = float(clipTarget->height);
    // v is set at flush, when the frame's flip is known.
    const VectorVertex quad[kCoverVertices] = {
        {0, h, 0, 1}, {w, h, 1, 1}, {w, 0, 1, 0}, {0, h, 0, 1}, {w, 0, 1, 0}, {0, 0, 0, 0},
    };
    clipTarget->quadOffset = int(vertices.size());
    vertices.append(quad, kCoverVertices);
    return true;
}

void VectorRenderBackend::clip(const CompositeState& composite, const VectorPath* clipPaths,
                               int pathCount) {
    // Closes the last call first, so clip vertices never join a shape call.
    finishLastCall();
    if (pathCount <= 0 || !makeClipTarget())
        return;
    // Each clip polygon becomes a fan: n points need (n - 2) * 3 indices.
    uint64_t newVertices = 0, newIndices = 0;
    for (int i = 0; i < pathCount; ++i) {
        int n = clipPaths[i].clipCount;
        newVertices += uint64_t(n);
        if (n >= 3)
            newIndices += uint64_t(n - 2) * 3;
    }
    // Every clip path shares one call and so one 16-bit index range.
    if (newVertices > kMaxCallVertices) {
        VELMO_LOGW("Vector clip of %llu vertices dropped: a call holds at most %llu",
                   (unsigned long long)newVertices, (unsigned long long)kMaxCallVertices);
        return;
    }
    // Marks the path records' end, for rollback.
    size_t pathMark = paths.size();
    Call* call = appendCall(kCallClip);
    // Each reservation runs only when the one before succeeded. Any failure drops the call and the
    // path records.
    int pathOffset = call ? reservePaths(pathCount) : -1;
    int uniformOffset = pathOffset >= 0 ? reserveUniforms(2) : -1;
    if (uniformOffset < 0 || !reserveVertices(newVertices + kCoverVertices) ||
        !reserveIndices(newIndices) || !addClipQuad()) {
        if (call)
            dropLastCall();
        paths.resize(pathMark);
        return;
    }
    // Set after addClipQuad may have appended the quad, so that quad lies outside this call's
    // range.
    call->firstVertex = int(vertices.size());
    call->pathOffset = pathOffset;
    call->pathCount = pathCount;
    call->uniformOffset = uniformOffset;
    // Finished at once: nothing merges into a clip.
    call->finished = true;
    // Stops fillPaintsTheView from turning later fills this frame into clears.
    clippedThisFrame = true;
    blendFactors(composite, call->blend);
    for (int i = 0; i < pathCount; ++i) {
        Path& path = paths[size_t(pathOffset + i)];
        int n = clipPaths[i].clipCount;
        path.triangleIndexOffset = int(indices.size());
        path.fillCount = n;
        path.fillOffset = int(vertices.size()) - call->firstVertex;
        vertices.append(clipPaths[i].clip, size_t(n));
        // Fan to triangle list, relative to the call's first vertex, as in finishFill.
        for (int v = 1; v + 1 < n; ++v) {
            size_t at = indices.size();
            indices.resize(at + 3);
            indices[at] = uint16_t(path.fillOffset);
            indices[at + 1] = uint16_t(path.fillOffset + v);
            indices[at + 2] = uint16_t(path.fillOffset + v + 1);
            call->triangleIndexCount += 3;
        }
    }
    // The stencil passes draw plain white under a closed colour mask; the copy through the clip
    // draws the clip texture as it is.
    plainBlock(uniformBlock(uniformOffset), kShaderStencil);
    float* copy = uniformBlock(uniformOffset + kUniformStride);
    plainBlock(copy, kShaderTextureTimesAlpha);
    // Inner colour (0, 0, 0, 1).
    copy[kInnerColor + 3] = 1.0f;
}

void VectorRenderBackend::popClip() {
    // Closes the last call, then records the pop as a finished call of its own.
    finishLastCall();
    if (Call* call = appendCall(kCallPopClip))
        call->finished = true;
}

// Records a text or image command as its own finished call, with one paint block. For these calls
// `image` holds the command's index in `commands`, not a texture id. Returns false, recording
// nothing, when room runs out.
bool VectorRenderBackend::commandCall(int type, Command command, const CompositeState& composite,
                                      const VectorPaint& paint, const VectorScissor& scissor) {
    finishLastCall();
    Call* call = appendCall(type);
    if (!call)
        return false;
    call->finished = true;
    int uniformOffset = reserveUniforms(1);
    // When either fails the call is dropped; a failed push leaves the command out of the array.
    if (uniformOffset < 0 || !commands.push(command, kMinCommands)) {
        dropLastCall();
        return false;
    }
    call->image = int(commands.size()) - 1;
    call->uniformOffset = uniformOffset;
    blendFactors(composite, call->blend);
    float* block = uniformBlock(uniformOffset);
    // Width and fringe of 1, so the stroke multiplier is 1.
    paintToUniforms(block, paint, scissor, 1.0f, 1.0f, -1.0f);
    // Overwrites the kind paintToUniforms chose from the paint.
    block[kShaderKind] = type == kCallText ? kShaderText : kShaderTextureTimesAlpha;
    return true;
}

// The command is handed over only when it was recorded. Otherwise the unique_ptr still owns it and
// deletes it on return.
void VectorRenderBackend::textCommand(std::unique_ptr<TextDrawCommand> command,
                                      const CompositeState& composite, const VectorPaint& paint,
                                      const VectorScissor& scissor) {
    if (commandCall(kCallText, Command{command.get(), nullptr}, composite, paint, scissor))
        command.release();
}

void VectorRenderBackend::imageCommand(std::unique_ptr<ImageDrawCommand> command,
                                       const CompositeState& composite, const VectorPaint& paint,
                                       const VectorScissor& scissor) {
    // Read before the pointer is released, and added only when the command is recorded.
    const size_t held = command->heldBytes;
    if (commandCall(kCallImage, Command{nullptr, command.get()}, composite, paint, scissor)) {
        command.release();
        heldImageBytes += held;
    }
}

// Records a raw triangle list as its own finished call, with the paint in one uniform block. An
// empty list still closes the last call.
void VectorRenderBackend::triangles(const VectorPaint& paint, const CompositeState& composite,
                                    const VectorScissor& scissor, const VectorVertex* verts,
                                    int vertexCount) {
    finishLastCall();
    if (vertexCount <= 0)
        return;
    Call* call = appendCall(kCallTriangles);
    if (!call)
        return;
    call->finished = true;
    int uniformOffset = reserveUniforms(1);
    if (uniformOffset < 0 || !reserveVertices(uint64_t(vertexCount))) {
        dropLastCall();
        return;
    }
    call->image = paint.image;
    call->uniformOffset = uniformOffset;
    blendFactors(composite, call->blend);
    // Absolute vertex index of the list's first vertex.
    call->triangleOffset = int(vertices.size());
    call->triangleCount = vertexCount;
    vertices.append(verts, size_t(vertexCount));
    float* block = uniformBlock(uniformOffset);
    paintToUniforms(block, paint, scissor, 1.0f, 1.0f, -1.0f);
    // Overwrites the kind paintToUniforms chose, whatever the paint.
    block[kShaderKind] = kShaderTriangles;
}

}  // namespace velmo
