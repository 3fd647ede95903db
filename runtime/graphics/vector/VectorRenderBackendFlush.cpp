// The GL back end's flush: the frame's calls replayed through the GL state shadow.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/vector/VectorRenderBackend.h"
#include "runtime/graphics/vector/VectorShader.h"

namespace velmo {

namespace {

using S = GLStateShadow;

constexpr GLuint kAllStencilBits = 0xffffffffu;
constexpr GLuint kStencilBits = 0xff;
// Nested clips: bit 7 marks "inside every clip so far", the low bits count a clip's winding.
constexpr GLint kInsideClips = 0x80;
constexpr GLuint kWindingBits = 0x7f;
constexpr GLsizei kVertexStride = sizeof(VectorVertex);

// One side of a quad, from `from` to `to` in pixels and from `texFrom` to `texTo` in texture
// coordinates of a texture `size` texels across: one texel a pixel, in either direction, and
// texel edges on pixel edges, so that every pixel centre samples a texel centre. The slack
// (a ten-thousandth of a texel) moves a linear sample by far less than half a level.
bool texelForPixelSpan(float from, float to, float texFrom, float texTo, int32_t size) {
    constexpr float kSlack = 1e-4f;
    const float pixels = to - from, texels = (texTo - texFrom) * float(size);
    if (pixels == 0.0f || std::fabs(std::fabs(pixels) - std::fabs(texels)) > kSlack)
        return false;
    const float direction = (pixels > 0.0f) == (texels > 0.0f) ? 1.0f : -1.0f;
    const float offset = texFrom * float(size) - direction * from;
    return std::fabs(offset - std::round(offset)) <= kSlack;
}

// An image quad whose every pixel centre samples a texel centre: axis-aligned (its corners as
// ImageDrawCommand lays them out), one texel a pixel, placed on whole pixels. There the nearest
// texel is exactly what linear filtering gives.
bool texelForPixel(const VectorVertex* c, int32_t width, int32_t height) {
    if (c[0].x != c[1].x || c[2].x != c[3].x || c[0].y != c[2].y || c[1].y != c[3].y ||
        c[0].u != c[1].u || c[2].u != c[3].u || c[0].v != c[2].v || c[1].v != c[3].v)
        return false;
    return texelForPixelSpan(c[0].x, c[2].x, c[0].u, c[2].u, width) &&
           texelForPixelSpan(c[1].y, c[0].y, c[1].v, c[0].v, height);
}
const GLushort kQuadIndices[6] = {2, 1, 0, 1, 2, 3};

const void* bufferOffset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

}  // namespace

// ---- Cached state -----------------------------------------------------------------------------

void VectorRenderBackend::bindTexture(GLuint name) {
    if (boundTexture == name)
        return;
    boundTexture = name;
    S::bindTexture(GL_TEXTURE_2D, name);
}

void VectorRenderBackend::setStencilMask(GLuint mask) {
    if (stencilMaskValue == mask)
        return;
    stencilMaskValue = mask;
    S::stencilMask(mask);
}

void VectorRenderBackend::setStencilFunc(GLenum func, GLint ref, GLuint mask) {
    if (stencilFuncValue == func && stencilRefValue == ref && stencilFuncMask == mask)
        return;
    stencilFuncValue = func;
    stencilRefValue = ref;
    stencilFuncMask = mask;
    S::stencilFunc(func, ref, mask);
}

void VectorRenderBackend::setBlend(const GLenum* blend) {
    if (memcmp(blendValue, blend, sizeof(blendValue)) == 0)
        return;
    memcpy(blendValue, blend, sizeof(blendValue));
    S::blendFuncSeparate(blend[0], blend[1], blend[2], blend[3]);
}

GLint VectorRenderBackend::useVariant(VectorVariant variant) {
    if (!makeProgram(variant))
        variant = VectorVariant::General;
    ProgramSlot& slot = programs[int(variant)];
    if (currentVariant != int(variant)) {
        S::useProgram(slot.built.program);
        currentVariant = int(variant);
    }
    if (!slot.ready) {
        S::uniform1i(slot.tex, 0);
        S::uniform2fv(slot.viewSize, 1, viewSize);
        S::uniform1i(slot.flipY, flipYValue);
        slot.ready = true;
    }
    return slot.frag;
}

void VectorRenderBackend::setUniforms(int uniformOffset, int image) {
    const float* block = uniformBlock(uniformOffset);
    S::uniform4fv(useVariant(variantOf(block)), kUniformVec4s, block);
    if (image == 0) {
        bindTexture(0);
        return;
    }
    const Texture* texture = findTexture(image);
    bindTexture(texture ? texture->name : 0);
    checkError("tex paint tex");
}

// The attribute pointers start at `firstVertex`, so a call's 16-bit indices count from there.
void VectorRenderBackend::bindVertexBuffers(int firstVertex) {
    if (!buffersBound) {
        S::bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        S::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        buffersBound = true;
        boundFirstVertex = -1;
    }
    if (boundFirstVertex == firstVertex)
        return;
    size_t base = size_t(firstVertex) * sizeof(VectorVertex);
    S::vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kVertexStride, bufferOffset(base));
    S::vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                           bufferOffset(base + 2 * sizeof(float)));
    boundFirstVertex = firstVertex;
}

void VectorRenderBackend::drawArraysAt(GLenum mode, int absoluteFirst, int count) {
    if (boundFirstVertex < 0 || boundFirstVertex > absoluteFirst)
        bindVertexBuffers(0);
    S::drawArrays(mode, absoluteFirst - boundFirstVertex, count);
}

void VectorRenderBackend::drawIndexed(GLenum mode, int count, int indexOffset, int firstVertex) {
    if (count <= 0)
        return;
    bindVertexBuffers(firstVertex);
    S::drawElements(mode, count, GL_UNSIGNED_SHORT,
                    bufferOffset(size_t(indexOffset) * sizeof(GLushort)));
}

// ---- Calls ------------------------------------------------------------------------------------

void VectorRenderBackend::drawFill(const Call& call) {
    const Path& first = paths[size_t(call.pathOffset)];
    S::enable(GL_STENCIL_TEST);
    setStencilMask(kStencilBits);
    setStencilFunc(GL_ALWAYS, 0, kStencilBits);
    S::colorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Non-zero winding: front faces count up, back faces down.
    setUniforms(call.uniformOffset, 0);
    checkError("fill simple");
    S::stencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
    S::stencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    S::disable(GL_CULL_FACE);
    drawIndexed(GL_TRIANGLES, call.triangleIndexCount, first.triangleIndexOffset,
                call.firstVertex);
    S::enable(GL_CULL_FACE);
    S::colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    setUniforms(call.uniformOffset + kUniformStride, call.image);
    checkError("fill fill");
    if (flags & kAntialias) {
        // The fringe, outside the shape only.
        setStencilFunc(GL_EQUAL, 0, kStencilBits);
        S::stencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        drawIndexed(GL_TRIANGLE_STRIP, call.stripIndexCount, first.stripIndexOffset,
                    call.firstVertex);
    }
    // Cover the shape where the count is not zero, and clear the count.
    setStencilFunc(GL_NOTEQUAL, 0, kStencilBits);
    S::stencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    drawArraysAt(GL_TRIANGLES, call.triangleOffset, call.triangleCount);
    S::disable(GL_STENCIL_TEST);
}

void VectorRenderBackend::drawConvexFill(const Call& call) {
    const Path& first = paths[size_t(call.pathOffset)];
    setUniforms(call.uniformOffset, call.image);
    checkError("convex fill");
    drawIndexed(GL_TRIANGLES, call.triangleIndexCount, first.triangleIndexOffset,
                call.firstVertex);
    if (flags & kAntialias)
        drawIndexed(GL_TRIANGLE_STRIP, call.stripIndexCount, first.stripIndexOffset,
                    call.firstVertex);
}

void VectorRenderBackend::drawStroke(const Call& call) {
    const Path& first = paths[size_t(call.pathOffset)];
    if (flags & kStencilStrokes) {
        S::enable(GL_STENCIL_TEST);
        setStencilMask(kStencilBits);
        // The solid core, marking what it paints.
        setStencilFunc(GL_EQUAL, 0, kStencilBits);
        S::stencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        setUniforms(call.uniformOffset + kUniformStride, call.image);
        checkError("stroke fill 0");
        drawIndexed(GL_TRIANGLE_STRIP, call.stripIndexCount, first.stripIndexOffset,
                    call.firstVertex);
        // The antialiased edges where the core did not paint.
        setUniforms(call.uniformOffset, call.image);
        setStencilFunc(GL_EQUAL, 0, kStencilBits);
        S::stencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        drawIndexed(GL_TRIANGLE_STRIP, call.stripIndexCount, first.stripIndexOffset,
                    call.firstVertex);
        // Clear the stencil.
        S::colorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        setStencilFunc(GL_ALWAYS, 0, kStencilBits);
        S::stencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
        checkError("stroke fill 1");
        drawIndexed(GL_TRIANGLE_STRIP, call.stripIndexCount, first.stripIndexOffset,
                    call.firstVertex);
        S::colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        S::disable(GL_STENCIL_TEST);
    } else {
        setUniforms(call.uniformOffset, call.image);
        checkError("stroke fill");
        for (int i = 0; i < call.pathCount; ++i) {
            const Path& path = paths[size_t(call.pathOffset + i)];
            if (path.stripCount > 0)
                drawArraysAt(GL_TRIANGLE_STRIP, call.firstVertex + path.stripOffset,
                             path.stripCount);
        }
    }
}

void VectorRenderBackend::drawTriangles(const Call& call) {
    setUniforms(call.uniformOffset, call.image);
    checkError("triangles fill");
    drawArraysAt(GL_TRIANGLES, call.triangleOffset, call.triangleCount);
}

void VectorRenderBackend::clearClipTarget() {
    S::bindFramebuffer(GL_FRAMEBUFFER, clipTarget->framebuffer);
    S::clearColor(0, 0, 0, 0);
    setStencilMask(kStencilBits);
    S::clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void VectorRenderBackend::drawClip(const Call& call) {
    compositeClip();
    if (!clipStack.push(call, 16))
        return;
    clipTarget->active = true;
    clearClipTarget();
}

void VectorRenderBackend::drawPopClip() {
    compositeClip();
    if (clipStack.empty())
        return;
    clipStack.resize(clipStack.size() - 1);
    if (clipStack.empty()) {
        clipTarget->active = false;
        S::bindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    } else {
        clearClipTarget();
    }
}

// Copies what was drawn under the clips onto the target, inside every clip on the stack.
void VectorRenderBackend::compositeClip() {
    if (!clipTarget || !clipTarget->active || !clipTarget->dirty || clipStack.empty())
        return;
    S::bindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    S::enable(GL_STENCIL_TEST);
    setStencilMask(kStencilBits);
    S::clear(GL_STENCIL_BUFFER_BIT);
    S::colorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    S::disable(GL_CULL_FACE);
    for (size_t k = 0; k < clipStack.size(); ++k) {
        const Call& clipCall = clipStack[k];
        const Path& first = paths[size_t(clipCall.pathOffset)];
        // This clip's winding in the low bits.
        setUniforms(clipCall.uniformOffset, 0);
        checkError("clip");
        setStencilMask(kWindingBits);
        setStencilFunc(GL_ALWAYS, 0, kStencilBits);
        S::stencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
        S::stencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
        drawIndexed(GL_TRIANGLES, clipCall.triangleIndexCount, first.triangleIndexOffset,
                    clipCall.firstVertex);
        // Bit 7 where the winding is not zero (and, past the first clip, bit 7 was set); every
        // other pixel back to 0.
        setStencilMask(kStencilBits);
        if (k == 0)
            setStencilFunc(GL_NOTEQUAL, kInsideClips, kWindingBits);
        else
            setStencilFunc(GL_LESS, kInsideClips, kStencilBits);
        S::stencilOp(GL_ZERO, GL_ZERO, GL_REPLACE);
        drawArraysAt(GL_TRIANGLES, clipTarget->quadOffset, 6);
    }
    S::colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    setStencilFunc(GL_NOTEQUAL, 0, kStencilBits);
    S::stencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    setUniforms(clipStack.back().uniformOffset + kUniformStride, 0);
    bindTexture(clipTarget->texture);
    drawArraysAt(GL_TRIANGLES, clipTarget->quadOffset, 6);
    S::disable(GL_STENCIL_TEST);
    clipTarget->dirty = false;
}

void VectorRenderBackend::drawText(const Call& call) {
    if (call.image < 0 || size_t(call.image) >= commands.size() || !commands[size_t(call.image)].text)
        return;
    TextDrawCommand*& command = commands[size_t(call.image)].text;
    setUniforms(call.uniformOffset, 0);
    checkError("textCmd");
    command->draw(int(viewSize[0]), int(viewSize[1]), yDown >= 1);
    delete command;
    command = nullptr;
}

// Limited to the viewport, which the fill's pixels could not leave; the flush left the colour
// mask open.
void VectorRenderBackend::drawClear(const Call& call) {
    const GLStateShadow::Box& view = S::current()->viewportBox;
    S::enable(GL_SCISSOR_TEST);
    S::scissor(view.x, view.y, view.width, view.height);
    S::clearColor(call.clearColour[0], call.clearColour[1], call.clearColour[2],
                  call.clearColour[3]);
    S::clear(GL_COLOR_BUFFER_BIT);
    S::disable(GL_SCISSOR_TEST);
    stats.clears++;
}

ImageDrawCommand* VectorRenderBackend::imageCommandOf(const Call& call) {
    if (call.type != kCallImage || call.image < 0 || size_t(call.image) >= commands.size())
        return nullptr;
    return commands[size_t(call.image)].image;
}

// Image calls in a row that draw one texture with the same blending and paint go to GL as one
// draw: every draw from client memory costs the driver a copy of its vertices and a state check,
// which for many small sprites cost far more than the pixels. GL draws a draw's triangles in
// order, so overlapping quads blend exactly as they did one by one.
size_t VectorRenderBackend::drawImages(size_t first) {
    const Call& head = calls[first];
    ImageDrawCommand* command = imageCommandOf(head);
    if (!command)
        return first;
    const GLuint texture = command->resolveTexture();
    if (texture == 0) {
        // No picture (an image not loaded, or one whose pixels did not decode) draws nothing, as a
        // browser's broken image does: texture 0 would sample opaque black.
        delete std::exchange(commands[size_t(head.image)].image, nullptr);
        return first;
    }
    setUniforms(head.uniformOffset, 0);
    checkError("imageCmd");
    const float* paint = uniformBlock(head.uniformOffset);
    // Drawn texel for pixel, the quads sample with nearest filtering: the same picture, and the
    // software rasteriser fetches one texel a pixel instead of four. Only where the view is the
    // viewport pixel for pixel and the texture's size is known.
    int32_t texelWidth = 0, texelHeight = 0;
    const GLStateShadow::Box& view = S::current()->viewportBox;
    bool nearest = command->textureSize(texelWidth, texelHeight) &&
                   float(view.width) == viewSize[0] && float(view.height) == viewSize[1];
    batchQuads.clear();
    size_t last = first;
    for (size_t next = first; next < calls.size() && batchQuads.size() < kMaxBatchQuads; ++next) {
        const Call& call = calls[next];
        ImageDrawCommand* drawn = imageCommandOf(call);
        if (!drawn)
            break;
        if (next != first &&
            (memcmp(call.blend, head.blend, sizeof head.blend) != 0 ||
             memcmp(uniformBlock(call.uniformOffset), paint, kUniformVec4s * 4 * sizeof(float)) != 0 ||
             drawn->resolveTexture() != texture))
            break;
        if (!batchQuads.push(Quad{}, 64))
            break;
        memcpy(batchQuads.back().corners, drawn->vertices, sizeof drawn->vertices);
        nearest = nearest && texelForPixel(drawn->vertices, texelWidth, texelHeight);
        last = next;
    }
    const size_t quads = batchQuads.size();
    if (quads > 1 && !batchIndices.ensure(quads * 6)) {
        last = first;  // no room for the indices: this one quad alone
        batchQuads.resize(1);
        nearest = nearest && texelForPixel(batchQuads[0].corners, texelWidth, texelHeight);
    }
    if (batchQuads.empty())
        nearest = nearest && texelForPixel(command->vertices, texelWidth, texelHeight);
    S::disable(GL_CULL_FACE);
    const VectorVertex* vertices = batchQuads.empty() ? command->vertices : batchQuads[0].corners;
    S::vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kVertexStride, &vertices[0].x);
    S::vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kVertexStride, &vertices[0].u);
    // Resolving a texture may upload an image, which binds it: bind ours whatever the cache says.
    boundTexture = ~GLuint(0);
    bindTexture(texture);
    if (nearest) {
        S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        stats.texelForPixelQuads += int(std::max<size_t>(batchQuads.size(), 1));
    }
    if (batchQuads.size() <= 1) {
        S::drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kQuadIndices);
    } else {
        batchIndices.resize(batchQuads.size() * 6);
        for (size_t q = 0; q < batchQuads.size(); ++q)
            for (size_t k = 0; k < 6; ++k)
                batchIndices[q * 6 + k] = uint16_t(q * 4 + kQuadIndices[k]);
        S::drawElements(GL_TRIANGLES, GLsizei(batchIndices.size()), GL_UNSIGNED_SHORT,
                        batchIndices.data());
    }
    if (nearest) {
        // Images keep linear filtering for every other draw.
        S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        S::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    S::enable(GL_CULL_FACE);
    // Only now: a command that owns its texture deletes it with itself.
    for (size_t i = first; i <= last; ++i) {
        ImageDrawCommand*& drawn = commands[size_t(calls[i].image)].image;
        delete drawn;
        drawn = nullptr;
    }
    return last;
}

// ---- Flush ------------------------------------------------------------------------------------

void VectorRenderBackend::flush(int flipY) {
    finishLastCall();
    stats = FlushStats{};
    if (!calls.empty()) {
        // Each draw puts its variant's program in use (setUniforms).
        currentVariant = -1;
        flipYValue = flipY;
        for (ProgramSlot& slot : programs)
            slot.ready = false;
        S::enable(GL_CULL_FACE);
        S::cullFace(GL_BACK);
        GLenum face = frontFace;
        if (flipY)
            face = face == GL_CW ? GL_CCW : GL_CW;
        S::frontFace(face);
        S::enable(GL_BLEND);
        S::disable(GL_DEPTH_TEST);
        S::disable(GL_SCISSOR_TEST);
        S::colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        S::stencilMask(kAllStencilBits);
        S::stencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        S::stencilFunc(GL_ALWAYS, 0, kAllStencilBits);
        S::activeTexture(GL_TEXTURE0);
        S::bindTexture(GL_TEXTURE_2D, 0);
        boundTexture = 0;
        stencilMaskValue = kAllStencilBits;
        stencilFuncValue = GL_ALWAYS;
        stencilRefValue = 0;
        stencilFuncMask = kAllStencilBits;
        for (GLenum& factor : blendValue)
            factor = GL_INVALID_ENUM;

        // The clip quad samples the clip texture where its pixels landed: its v follows the
        // frame's vertical direction.
        if (clipTarget && clipTarget->quadOffset >= 0) {
            bool flipped = (yDown >= 1) != (flipY != 0);
            for (int i = 0; i < 6; ++i) {
                VectorVertex& v = vertices[size_t(clipTarget->quadOffset + i)];
                float t = v.y / float(clipTarget->height);
                v.u = v.x / float(clipTarget->width);
                v.v = flipped ? 1.0f - t : t;
            }
        }

        S::bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        S::bufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(VectorVertex)),
                      vertices.data(), GL_STREAM_DRAW);
        S::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        S::bufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)),
                      indices.data(), GL_STREAM_DRAW);
        buffersBound = true;
        boundFirstVertex = -1;
        S::enableVertexAttribArray(0);
        S::enableVertexAttribArray(1);
        bindVertexBuffers(0);

        for (size_t i = 0; i < calls.size(); ++i) {
            const Call& call = calls[i];
            if (call.type == 0)
                continue;
            stats.calls++;
            if (call.type != kCallPopClip && call.type != kCallClear)
                setBlend(call.blend);
            if (call.type == kCallText || call.type == kCallImage) {
                // Those commands draw from their own memory.
                S::bindBuffer(GL_ARRAY_BUFFER, 0);
                S::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
                buffersBound = false;
                boundFirstVertex = -1;
            } else if (!buffersBound) {
                bindVertexBuffers(0);
            }
            switch (call.type) {
            case kCallFill:
                drawFill(call);
                break;
            case kCallConvexFill:
                drawConvexFill(call);
                break;
            case kCallStroke:
                drawStroke(call);
                break;
            case kCallTriangles:
                drawTriangles(call);
                break;
            case kCallClip:
                drawClip(call);
                break;
            case kCallPopClip:
                drawPopClip();
                break;
            case kCallText:
                drawText(call);
                break;
            case kCallImage:
                i = drawImages(i);
                break;
            case kCallClear:
                drawClear(call);
                break;
            default:
                break;
            }
            if (call.type != kCallClip && call.type != kCallPopClip && clipTarget &&
                clipTarget->active)
                clipTarget->dirty = true;
        }

        if (!buffersBound)
            bindVertexBuffers(0);
        compositeClip();
        S::disableVertexAttribArray(0);
        S::disableVertexAttribArray(1);
        S::disable(GL_CULL_FACE);
        S::bindBuffer(GL_ARRAY_BUFFER, 0);
        S::useProgram(0);
        currentVariant = -1;
        bindTexture(0);
        checkError("after draw");
        stats.vertices = int(vertices.size());
        stats.indices = int(indices.size());
    }
    if (clipTarget && clipTarget->active)
        S::bindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    endFrame();
}

void VectorRenderBackend::cancel() {
    if (clipTarget && clipTarget->active)
        S::bindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    endFrame();
}

void VectorRenderBackend::endFrame() {
    for (size_t i = 0; i < commands.size(); ++i) {
        delete commands[i].text;
        delete commands[i].image;
    }
    commands.clear();
    heldImageBytes = 0;
    vertices.clear();
    indices.clear();
    paths.clear();
    calls.clear();
    uniforms.clear();
    clipStack.clear();
    clippedThisFrame = false;
    buffersBound = false;
    boundFirstVertex = -1;
    if (clipTarget) {
        clipTarget->quadOffset = -1;
        clipTarget->active = false;
        clipTarget->dirty = false;
    }
}

}  // namespace velmo
