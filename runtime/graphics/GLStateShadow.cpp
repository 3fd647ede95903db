/*
 * Keeps a CPU-side record of GL state for each context and wraps GL calls so that each one issues
 * the command and updates the current record. The static currentRecord picks the record that the
 * wrappers write into. GLContext::makeCurrent switches it through makeCurrent, and when two
 * contexts share GL state, restore replays the target record, mostly by difference against the
 * record being left. Texture bindings are kept per unit as names, plus counted texture objects
 * that a record retains until they are rebound, forgotten or the record is destroyed. With no
 * current record, a wrapper still issues its GL call but records nothing. The file also counts
 * draw calls and reads active attributes, active uniforms and info logs.
 */
#include "runtime/graphics/GLStateShadow.h"

#include <algorithm>
#include <cstring>

#include "runtime/graphics/GLContext.h"

namespace velmo {

// The record the wrappers write into. It is null until the first makeCurrent and again after the
// current record is destroyed.
GLStateShadow* GLStateShadow::currentRecord = nullptr;
// Incremented by every drawArrays and drawElements wrapper, across all records.
uint32_t GLStateShadow::drawCallsThisFrame = 0;
uint32_t GLStateShadow::drawCallsLastFrame = 0;

namespace {

// Index of a recorded texture target, or -1.
int textureSlot(GLenum target) {
    // A target not found in kTextureTargets gives -1, and callers then record nothing for it.
    for (int i = 0; i < 4; ++i) {
        if (GLStateShadow::kTextureTargets[i] == target)
            return i;
    }
    return -1;
}

int capabilitySlot(GLenum cap) {
    // A capability not in kCapabilities is still set in GL, but it is not recorded, so restore
    // never replays it.
    for (int i = 0; i < 9; ++i) {
        if (GLStateShadow::kCapabilities[i] == cap)
            return i;
    }
    return -1;
}

GLStateShadow::VertexAttrib* attribOf(GLStateShadow* record, GLuint index) {
    // max with 0 guards against a negative count. An index out of range makes the caller record
    // nothing.
    if (!record || index >= GLuint(std::max(record->vertexAttribCount, 0)))
        return nullptr;
    return &record->vertexAttribs[index];
}

// Applies `set` to the faces of the current record that `face` names (GL_FRONT, GL_BACK or
// GL_FRONT_AND_BACK); other values name none.
template <class Set>
void setStencilFaces(GLenum face, Set set) {
    GLStateShadow* record = GLStateShadow::current();
    if (!record)
        return;
    // Faces are stored front first at index 0, then back at index 1.
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK)
        set(record->stencil[0]);
    if (face == GL_BACK || face == GL_FRONT_AND_BACK)
        set(record->stencil[1]);
}

// Holds `texture` in `slot`, the new reference taken before the old one is dropped so that
// re-recording the same object never frees it.
void holdTexture(CountedGLTexture*& slot, CountedGLTexture* texture) {
    if (texture)
        texture->retainTexture();
    // Example: if the slot is T's only reference, re-recording T retains it first and releases it
    // after, so T survives.
    CountedGLTexture* old = slot;
    slot = texture;
    if (old)
        old->releaseTexture();
}

}  // namespace

// ---- Record management ------------------------------------------------------------------------

GLStateShadow::GLStateShadow() {
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // A failed or non-positive query falls back to one unit, so unitBindings always has an entry
    // for unit 0.
    textureUnitCount = units > 0 ? uint32_t(units) : 1;
    // The array form of make_unique value-initializes its elements, so every name starts at 0 and
    // every object pointer starts null.
    unitBindings = std::make_unique<UnitBinding[]>(textureUnitCount);
}

GLStateShadow::~GLStateShadow() {
    // Clears the static so that wrappers never write into a freed record.
    if (currentRecord == this)
        currentRecord = nullptr;
    // Releases every texture object this record still retains, on every unit.
    for (uint32_t unit = 0; unit < textureUnitCount; ++unit) {
        for (CountedGLTexture*& object : unitBindings[unit].objects)
            holdTexture(object, nullptr);
    }
}

void GLStateShadow::initVertexAttribs() {
    GLint count = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
    vertexAttribCount = std::max(count, 0);
    // Each call allocates a fresh, zeroed array and drops any earlier entries, so all attributes
    // start disabled with buffer 0.
    vertexAttribs = std::make_unique<VertexAttrib[]>(size_t(vertexAttribCount));
}

void GLStateShadow::makeCurrent(GLStateShadow* record, bool restoreState) {
    // Switching to the same record does nothing, even when restoreState is set.
    if (record == currentRecord)
        return;
    // Restores only when both records exist. Switching to or from null just swaps the pointer.
    if (restoreState && currentRecord && record)
        restore(*record, *currentRecord);
    currentRecord = record;
}

void GLStateShadow::restore(const GLStateShadow& target, const GLStateShadow& previous) {
    // Buffers, framebuffer and renderbuffer are always rebound. Most other state is sent only
    // where it differs from previous, since GL is assumed to hold previous's state.
    glBindBuffer(GL_ARRAY_BUFFER, target.arrayBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, target.elementArrayBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, target.renderbuffer);

    // A name that is 0 in the target is never bound: whatever the previous record left on that
    // unit stays bound.
    uint32_t glActiveUnit = previous.activeUnit;
    // Only units below unitsInUse are visited. For example, after activeTexture(GL_TEXTURE2),
    // units 0 to 2 are visited.
    uint32_t units = std::min(target.unitsInUse, target.textureUnitCount);
    for (uint32_t unit = 0; unit < units; ++unit) {
        const GLuint* names = target.unitBindings[unit].names;
        const GLuint* before =
            unit < previous.textureUnitCount ? previous.unitBindings[unit].names : nullptr;
        bool differs = false;
        for (int t = 0; t < 4; ++t)
            differs |= names[t] != 0 && (!before || names[t] != before[t]);
        if (!differs)
            continue;
        glActiveTexture(GL_TEXTURE0 + unit);
        for (int t = 0; t < 4; ++t) {
            if (names[t] != 0)
                glBindTexture(kTextureTargets[t], names[t]);
        }
        glActiveUnit = unit;
    }
    // Puts GL's active unit back to the target's unit after the loop moved it.
    if (glActiveUnit != target.activeUnit)
        glActiveTexture(GL_TEXTURE0 + target.activeUnit);

    // The program is rebound every time, not by difference.
    glUseProgram(target.program);

    for (int i = 0; i < 9; ++i) {
        if (target.capabilities[i] != previous.capabilities[i]) {
            if (target.capabilities[i])
                glEnable(kCapabilities[i]);
            else
                glDisable(kCapabilities[i]);
        }
    }
    if (target.blendSrcRGB != previous.blendSrcRGB || target.blendSrcAlpha != previous.blendSrcAlpha ||
        target.blendDstRGB != previous.blendDstRGB || target.blendDstAlpha != previous.blendDstAlpha)
        glBlendFuncSeparate(target.blendSrcRGB, target.blendDstRGB, target.blendSrcAlpha,
                            target.blendDstAlpha);
    // Each step front face first, then back.
    for (int f = 0; f < 2; ++f) {
        const StencilFace &t = target.stencil[f], &p = previous.stencil[f];
        if (t.func != p.func || t.ref != p.ref || t.valueMask != p.valueMask)
            glStencilFuncSeparate(kFaces[f], t.func, t.ref, t.valueMask);
    }
    for (int f = 0; f < 2; ++f) {
        if (target.stencil[f].writeMask != previous.stencil[f].writeMask)
            glStencilMaskSeparate(kFaces[f], target.stencil[f].writeMask);
    }
    for (int f = 0; f < 2; ++f) {
        const StencilFace &t = target.stencil[f], &p = previous.stencil[f];
        if (t.fail != p.fail || t.depthFail != p.depthFail || t.depthPass != p.depthPass)
            glStencilOpSeparate(kFaces[f], t.fail, t.depthFail, t.depthPass);
    }
    // memcmp compares the floats' bytes, so 0.0 and -0.0 count as different and are sent again.
    if (memcmp(target.clearColorValue, previous.clearColorValue, sizeof target.clearColorValue) != 0)
        glClearColor(target.clearColorValue[0], target.clearColorValue[1],
                     target.clearColorValue[2], target.clearColorValue[3]);
    if (memcmp(target.colorMaskValue, previous.colorMaskValue, sizeof target.colorMaskValue) != 0)
        glColorMask(target.colorMaskValue[0], target.colorMaskValue[1], target.colorMaskValue[2],
                    target.colorMaskValue[3]);
    const Box& s = target.scissorBox;
    // Scissor and viewport are sent whenever their sizes are non-negative, without comparing them
    // to previous.
    if (s.width >= 0 && s.height >= 0)
        glScissor(s.x, s.y, s.width, s.height);
    const Box& v = target.viewportBox;
    if (v.width >= 0 && v.height >= 0)
        glViewport(v.x, v.y, v.width, v.height);
    if (target.cullFaceMode != previous.cullFaceMode)
        glCullFace(target.cullFaceMode);
    if (target.frontFaceMode != previous.frontFaceMode)
        glFrontFace(target.frontFaceMode);
    if (target.packAlignment != previous.packAlignment)
        glPixelStorei(GL_PACK_ALIGNMENT, target.packAlignment);
    if (target.unpackAlignment != previous.unpackAlignment)
        glPixelStorei(GL_UNPACK_ALIGNMENT, target.unpackAlignment);

    // A pointer reads the buffer bound when it is set: each goes with its own buffer, and the
    // array binding is put back after.
    GLuint boundArray = target.arrayBuffer;
    // Example: attributes 0 and 1 on buffers 3 and 4, with array buffer 3, bind 4 for attribute 1
    // and rebind 3 at the end.
    for (int i = 0; i < target.vertexAttribCount; ++i) {
        const VertexAttrib& a = target.vertexAttribs[i];
        if (a.enabled) {
            glEnableVertexAttribArray(GLuint(i));
            if (a.buffer != boundArray) {
                glBindBuffer(GL_ARRAY_BUFFER, a.buffer);
                boundArray = a.buffer;
            }
            glVertexAttribPointer(GLuint(i), a.size, a.type, a.normalized, a.stride, a.pointer);
        } else if (i < previous.vertexAttribCount && previous.vertexAttribs[i].enabled) {
            glDisableVertexAttribArray(GLuint(i));
        }
    }
    if (boundArray != target.arrayBuffer)
        glBindBuffer(GL_ARRAY_BUFFER, target.arrayBuffer);
}

GLenum GLStateShadow::normalizeTextureTarget(GLenum target) {
    // The six cube-face targets are consecutive GL enums, so one range test maps each face to
    // GL_TEXTURE_CUBE_MAP.
    if (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z)
        return GL_TEXTURE_CUBE_MAP;
    return target;
}

GLuint GLStateShadow::getBoundTexture(GLenum unit, GLenum target) {
    GLStateShadow* record = currentRecord;
    if (!record)
        return 0;
    // Accepts either GL_TEXTURE0+n or a bare n. For example, GL_TEXTURE0+2 and 2 both give unit 2.
    if (unit >= GL_TEXTURE0)
        unit -= GL_TEXTURE0;
    int slot = textureSlot(normalizeTextureTarget(target));
    // A result of 0 means nothing bound, no record, an unrecorded target or a unit out of range,
    // and these cannot be told apart.
    if (slot < 0 || unit >= record->textureUnitCount)
        return 0;
    return record->unitBindings[unit].names[slot];
}

void GLStateShadow::recordTextureBinding(GLenum target, GLuint name) {
    // Records only the name. Any object retained in that slot stays as it was.
    int slot = textureSlot(target);
    if (GLStateShadow* record = currentRecord; record && slot >= 0)
        record->unitBindings[record->activeUnit].names[slot] = name;
}

void GLStateShadow::recordTextureObject(GLenum target, CountedGLTexture* texture) {
    int slot = textureSlot(target);
    GLStateShadow* record = currentRecord;
    if (!record || slot < 0)
        return;
    UnitBinding& binding = record->unitBindings[record->activeUnit];
    holdTexture(binding.objects[slot], texture);
    // A null texture records name 0 and releases the object the slot held.
    binding.names[slot] = texture ? texture->textureName() : 0;
}

void GLStateShadow::forgetTexture(CountedGLTexture* texture) {
    GLStateShadow* record = currentRecord;
    // Drops the texture only from the current record, on every unit. Names are left, and other
    // records keep their references.
    if (!record || !texture)
        return;
    for (uint32_t unit = 0; unit < record->textureUnitCount; ++unit) {
        for (CountedGLTexture*& object : record->unitBindings[unit].objects) {
            if (object == texture)
                holdTexture(object, nullptr);
        }
    }
}

void GLStateShadow::recordCapability(GLenum cap, bool on) {
    int slot = capabilitySlot(cap);
    if (GLStateShadow* record = currentRecord; record && slot >= 0)
        record->capabilities[slot] = on ? 1 : 0;
}

void GLStateShadow::recordStencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask) {
    setStencilFaces(face, [&](StencilFace& s) {
        s.func = func;
        s.ref = ref;
        s.valueMask = mask;
    });
}

void GLStateShadow::recordStencilOpSeparate(GLenum face, GLenum fail, GLenum depthFail,
                                            GLenum depthPass) {
    setStencilFaces(face, [&](StencilFace& s) {
        s.fail = fail;
        s.depthFail = depthFail;
        s.depthPass = depthPass;
    });
}

// ---- Wrappers ---------------------------------------------------------------------------------

void GLStateShadow::bindFramebuffer(GLenum target, GLuint name) {
    // Every wrapper issues the GL call first and then records, if there is a record.
    glBindFramebuffer(target, name);
    if (currentRecord)
        currentRecord->framebuffer = name;
}

void GLStateShadow::bindRenderbuffer(GLenum target, GLuint name) {
    glBindRenderbuffer(target, name);
    if (currentRecord)
        currentRecord->renderbuffer = name;
}

void GLStateShadow::bindBuffer(GLenum target, GLuint buffer) {
    glBindBuffer(target, buffer);
    if (!currentRecord)
        return;
    // Other targets are issued but not recorded.
    if (target == GL_ARRAY_BUFFER) {
        currentRecord->arrayBuffer = buffer;
    } else if (target == GL_ELEMENT_ARRAY_BUFFER) {
        currentRecord->elementArrayBuffer = buffer;
        // The array binding alone does not bump the epoch. A pointer captures its buffer in
        // vertexAttribPointer, and that call bumps the epoch instead.
        ++currentRecord->vertexStateEpoch;
    }
}

void GLStateShadow::useProgram(GLuint name) {
    glUseProgram(name);
    if (currentRecord) {
        currentRecord->program = name;
        ++currentRecord->vertexStateEpoch;
    }
}

void GLStateShadow::activeTexture(GLenum unit) {
    glActiveTexture(unit);
    GLStateShadow* record = currentRecord;
    // Example: GL_TEXTURE3 sets activeUnit to 3 and raises unitsInUse to at least 4. unitsInUse
    // never shrinks.
    uint32_t index = unit - GL_TEXTURE0;  // below GL_TEXTURE0 wraps far out of range
    if (record && index < record->textureUnitCount) {
        record->activeUnit = index;
        record->unitsInUse = std::max(record->unitsInUse, index + 1);
    }
}

void GLStateShadow::bindTexture(GLenum target, GLuint texture) {
    glBindTexture(target, texture);
    recordTextureBinding(target, texture);
}

void GLStateShadow::viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    glViewport(x, y, width, height);
    if (currentRecord)
        currentRecord->viewportBox = {x, y, width, height};
}

void GLStateShadow::scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    glScissor(x, y, width, height);
    if (currentRecord)
        currentRecord->scissorBox = {x, y, width, height};
}

void GLStateShadow::clearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    glClearColor(r, g, b, a);
    if (GLStateShadow* record = currentRecord) {
        record->clearColorValue[0] = r;
        record->clearColorValue[1] = g;
        record->clearColorValue[2] = b;
        record->clearColorValue[3] = a;
    }
}

void GLStateShadow::colorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    glColorMask(r, g, b, a);
    if (GLStateShadow* record = currentRecord) {
        record->colorMaskValue[0] = r;
        record->colorMaskValue[1] = g;
        record->colorMaskValue[2] = b;
        record->colorMaskValue[3] = a;
    }
}

void GLStateShadow::clearColorBufferKeepingState(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    GLStateShadow* record = currentRecord;
    // Without a record there is nothing to put back: the clear colour stays as passed, and the
    // current mask and scissor apply to the clear.
    if (!record) {
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const GLfloat* kept = record->clearColorValue;
    GLfloat colour[4] = {kept[0], kept[1], kept[2], kept[3]};
    uint8_t mask[4] = {record->colorMaskValue[0], record->colorMaskValue[1],
                       record->colorMaskValue[2], record->colorMaskValue[3]};
    // Clears the whole colour buffer regardless of scissor and mask. The settings are put back
    // through the wrappers so that the record and GL agree afterwards.
    bool scissored = record->capabilities[capabilitySlot(GL_SCISSOR_TEST)] != 0;
    if (scissored)
        disable(GL_SCISSOR_TEST);
    colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    clearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    clearColor(colour[0], colour[1], colour[2], colour[3]);
    colorMask(mask[0], mask[1], mask[2], mask[3]);
    if (scissored)
        enable(GL_SCISSOR_TEST);
}

void GLStateShadow::enable(GLenum cap) {
    glEnable(cap);
    recordCapability(cap, true);
}

void GLStateShadow::disable(GLenum cap) {
    glDisable(cap);
    recordCapability(cap, false);
}

void GLStateShadow::cullFace(GLenum mode) {
    glCullFace(mode);
    if (currentRecord)
        currentRecord->cullFaceMode = mode;
}

void GLStateShadow::frontFace(GLenum mode) {
    glFrontFace(mode);
    if (currentRecord)
        currentRecord->frontFaceMode = mode;
}

void GLStateShadow::blendFunc(GLenum sfactor, GLenum dfactor) {
    glBlendFunc(sfactor, dfactor);
    if (GLStateShadow* record = currentRecord) {
        // The single-factor form sets RGB and alpha alike, as GL does.
        record->blendSrcRGB = record->blendSrcAlpha = sfactor;
        record->blendDstRGB = record->blendDstAlpha = dfactor;
    }
}

void GLStateShadow::blendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha,
                                      GLenum dstAlpha) {
    glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
    if (GLStateShadow* record = currentRecord) {
        record->blendSrcRGB = srcRGB;
        record->blendSrcAlpha = srcAlpha;
        record->blendDstRGB = dstRGB;
        record->blendDstAlpha = dstAlpha;
    }
}

void GLStateShadow::stencilFunc(GLenum func, GLint ref, GLuint mask) {
    glStencilFunc(func, ref, mask);
    // The plain stencil calls record both faces, as GL applies them to both.
    recordStencilFuncSeparate(GL_FRONT_AND_BACK, func, ref, mask);
}

void GLStateShadow::stencilMask(GLuint mask) {
    glStencilMask(mask);
    setStencilFaces(GL_FRONT_AND_BACK, [&](StencilFace& s) { s.writeMask = mask; });
}

void GLStateShadow::stencilMaskSeparate(GLenum face, GLuint mask) {
    glStencilMaskSeparate(face, mask);
    setStencilFaces(face, [&](StencilFace& s) { s.writeMask = mask; });
}

void GLStateShadow::stencilOp(GLenum fail, GLenum depthFail, GLenum depthPass) {
    glStencilOp(fail, depthFail, depthPass);
    recordStencilOpSeparate(GL_FRONT_AND_BACK, fail, depthFail, depthPass);
}

void GLStateShadow::stencilOpSeparate(GLenum face, GLenum fail, GLenum depthFail,
                                      GLenum depthPass) {
    glStencilOpSeparate(face, fail, depthFail, depthPass);
    recordStencilOpSeparate(face, fail, depthFail, depthPass);
}

void GLStateShadow::pixelStorei(GLenum pname, GLint value) {
    glPixelStorei(pname, value);
    if (!currentRecord)
        return;
    // Other parameter names are issued but not recorded.
    if (pname == GL_PACK_ALIGNMENT)
        currentRecord->packAlignment = value;
    else if (pname == GL_UNPACK_ALIGNMENT)
        currentRecord->unpackAlignment = value;
}

void GLStateShadow::vertexAttribPointer(GLuint index, GLint size, GLenum type,
                                        GLboolean normalized, GLsizei stride,
                                        const void* pointer) {
    glVertexAttribPointer(index, size, type, normalized, stride, pointer);
    if (VertexAttrib* a = attribOf(currentRecord, index)) {
        a->size = size;
        a->type = type;
        a->normalized = normalized;
        a->stride = stride;
        a->pointer = pointer;
        // Captures the array buffer recorded at this moment, which is the buffer GL ties to the
        // pointer. restore rebinds it for this reason.
        a->buffer = currentRecord->arrayBuffer;
        ++currentRecord->vertexStateEpoch;
    }
}

void GLStateShadow::enableVertexAttribArray(GLuint index) {
    glEnableVertexAttribArray(index);
    if (VertexAttrib* a = attribOf(currentRecord, index)) {
        a->enabled = 1;
        ++currentRecord->vertexStateEpoch;
    }
}

void GLStateShadow::disableVertexAttribArray(GLuint index) {
    glDisableVertexAttribArray(index);
    if (VertexAttrib* a = attribOf(currentRecord, index)) {
        a->enabled = 0;
        ++currentRecord->vertexStateEpoch;
    }
}

void GLStateShadow::deleteBuffer(GLuint buffer) {
    glDeleteBuffers(1, &buffer);
    GLStateShadow* record = currentRecord;
    // Name 0 is skipped here. Every place this record holds the deleted name is zeroed; other
    // records are not touched.
    if (!record || buffer == 0)
        return;
    if (record->arrayBuffer == buffer)
        record->arrayBuffer = 0;
    if (record->elementArrayBuffer == buffer)
        record->elementArrayBuffer = 0;
    for (int i = 0; i < record->vertexAttribCount; ++i) {
        if (record->vertexAttribs[i].buffer == buffer)
            record->vertexAttribs[i].buffer = 0;
    }
    ++record->vertexStateEpoch;
}

void GLStateShadow::drawArrays(GLenum mode, GLint first, GLsizei count) {
    glDrawArrays(mode, first, count);
    ++drawCallsThisFrame;
}

void GLStateShadow::drawElements(GLenum mode, GLsizei count, GLenum type, const void* offset) {
    glDrawElements(mode, count, type, offset);
    ++drawCallsThisFrame;
}

namespace {

// The name stays 0 if gen writes nothing.
GLuint genOne(void (*gen)(GLsizei, GLuint*)) {
    GLuint name = 0;
    gen(1, &name);
    return name;
}

}  // namespace

GLuint GLStateShadow::genBuffer() {
    return genOne(glGenBuffers);
}

GLuint GLStateShadow::genFramebuffer() {
    return genOne(glGenFramebuffers);
}

GLuint GLStateShadow::genRenderbuffer() {
    return genOne(glGenRenderbuffers);
}

GLuint GLStateShadow::genTexture() {
    return genOne(glGenTextures);
}

// ---- Queries ----------------------------------------------------------------------------------

namespace {

using GetActiveFn = void (*)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*);

bool getActive(GLuint program, GLuint index, GLenum maxLengthName, GetActiveFn get,
               ActiveInfo& info) {
    GLint maxLength = -1;
    glGetProgramiv(program, maxLengthName, &maxLength);
    // The length counts the terminator. A value below 1 means there is nothing to read, and the
    // function returns false.
    if (maxLength < 1)
        return false;
    info.name.assign(size_t(maxLength), '\0');
    GLint size = -1;
    GLenum type = 0;
    GLsizei length = 0;
    get(program, index, maxLength, &length, &size, &type, info.name.data());
    // size starts at -1, so if the query leaves it unset, for example for a bad index, the result
    // is false and the name is cleared.
    if (size < 0) {
        info.name.clear();
        return false;
    }
    // Trims to the written length without the terminator. For example, a buffer of 9 holding an
    // 8-character name ends up 8 long.
    info.name.resize(size_t(std::clamp<GLsizei>(length, 0, maxLength)));
    info.type = type;
    info.size = size;
    return true;
}

using GetLogFn = void (*)(GLuint, GLsizei, GLsizei*, GLchar*);

std::string getLog(GLuint object, void (*getiv)(GLuint, GLenum, GLint*), GetLogFn get) {
    GLint length = 0;
    getiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length < 1)
        return std::string();
    std::string log(size_t(length), '\0');
    GLsizei written = 0;
    get(object, length, &written, log.data());
    // written excludes the terminator, so a length of 20 with 19 written gives a 19-character
    // string with no trailing NUL.
    log.resize(size_t(std::clamp<GLsizei>(written, 0, length)));
    return log;
}

}  // namespace

bool GLStateShadow::getActiveAttrib(GLuint program, GLuint index, ActiveInfo& info) {
    // Only the attribute lookup rejects program 0 up front. The uniform lookup relies on the
    // length query failing.
    if (program == 0)
        return false;
    return getActive(program, index, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, glGetActiveAttrib, info);
}

bool GLStateShadow::getActiveUniform(GLuint program, GLuint index, ActiveInfo& info) {
    return getActive(program, index, GL_ACTIVE_UNIFORM_MAX_LENGTH, glGetActiveUniform, info);
}

std::string GLStateShadow::getProgramInfoLog(GLuint program) {
    return getLog(program, glGetProgramiv, glGetProgramInfoLog);
}

std::string GLStateShadow::getShaderInfoLog(GLuint shader) {
    return getLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

// ---- FramebufferRestoreScope ------------------------------------------------------------------

FramebufferRestoreScope::~FramebufferRestoreScope() {
    // With no context there is nothing to put back.
    if (!glContext)
        return;
    // Rebinds the framebuffer from glContext's record but writes it into the current record. These
    // are the same when glContext is current.
    GLuint name = glContext->getStateShadow()->framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    if (GLStateShadow* record = GLStateShadow::current())
        record->framebuffer = name;
    // Forced, because the mapping depends on which framebuffer is bound, and the flags may no
    // longer match GL.
    glContext->applyViewport(true);
}

}  // namespace velmo
