// WebGLContext: what a draw reads and the checks that keep it inside its buffers (the rules of
// WebGL 1.0 that OpenGL ES 2.0 leaves to the application), the buffer data calls that keep the
// sizes and element copies those checks use, and the errors of refused calls.

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "runtime/graphics/AllocationBudget.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/webgl/ImageCache.h"
#include "runtime/graphics/webgl/WebGLContext.h"

namespace velmo {

namespace {

// Bytes of one component of a vertex attribute type WebGL 1.0 accepts; 0 for any other type
// (GL_FIXED included, which WebGL does not have).
uint32_t attribTypeSize(GLenum type) {
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return 2;
    case GL_FLOAT: return 4;
    default: return 0;
    }
}

// Attribute locations an active attribute of `type` takes: one per matrix column.
int locationsOf(GLenum type) {
    switch (type) {
    case GL_FLOAT_MAT2: return 2;
    case GL_FLOAT_MAT3: return 3;
    case GL_FLOAT_MAT4: return 4;
    default: return 1;
    }
}

const void* offsetPointer(int64_t offset) {
    return reinterpret_cast<const void*>(intptr_t(offset));
}

// Compares the record's epoch before and after a change this context makes through the shadow:
// when the record held this context's state before, it still does after.
class OwnVertexChange {
public:
    OwnVertexChange(GLContext* glContext, uint32_t& epoch)
        : record(glContext ? glContext->getStateShadow() : nullptr), epoch(epoch),
          inStep(record && record->vertexStateEpoch == epoch) {}
    ~OwnVertexChange() {
        if (inStep)
            epoch = record->vertexStateEpoch;
    }
    OwnVertexChange(const OwnVertexChange&) = delete;
    OwnVertexChange& operator=(const OwnVertexChange&) = delete;

private:
    GLStateShadow* record;
    uint32_t& epoch;
    bool inStep;
};

}  // namespace

void WebGLContext::initVertexState() {
    GLStateShadow* record = glContext ? glContext->getStateShadow() : nullptr;
    size_t count = record ? size_t(std::clamp(record->vertexAttribCount, 0, 64)) : 0;
    vertexAttribs.assign(count, VertexAttribBinding());
    enabledAttribs = 0;
    // GL's state is not this context's yet (another user of the window may have left arrays
    // enabled): the first draw puts this context's in place.
    vertexEpoch = record ? record->vertexStateEpoch - 1 : 0;
}

// ---- Buffers --------------------------------------------------------------------------------

void WebGLContext::bindBuffer(GLenum target, WebGLBuffer* buffer) {
    makeCurrent();
    if (!buffer)
        return;
    if (target != GL_ARRAY_BUFFER && target != GL_ELEMENT_ARRAY_BUFFER) {
        glBindBuffer(target, buffer->name());
        return;
    }
    if (buffer->name() == 0) {
        refuse("bindBuffer", GL_INVALID_OPERATION, "the buffer was deleted");
        return;
    }
    // An element array's indices are copied for the draw checks; an array buffer's are not,
    // so a buffer serves one target for its life.
    if (buffer->boundTarget != 0 && buffer->boundTarget != target) {
        refuse("bindBuffer", GL_INVALID_OPERATION, "the buffer is bound to another target");
        return;
    }
    buffer->boundTarget = target;
    if (target == GL_ARRAY_BUFFER) {
        arrayBuffer = buffer;
        GLStateShadow::bindBuffer(target, buffer->name());
    } else {
        OwnVertexChange change(glContext, vertexEpoch);
        elementArrayBuffer = buffer;
        GLStateShadow::bindBuffer(target, buffer->name());
    }
}

void WebGLContext::deleteBuffer(WebGLBuffer* buffer) {
    makeCurrent();
    if (!buffer)
        return;
    {
        // GL unbinds the buffer from the attributes of this context that read it; so does the
        // context's own state.
        OwnVertexChange change(glContext, vertexEpoch);
        GLStateShadow::deleteBuffer(buffer->takeName());
        for (VertexAttribBinding& attrib : vertexAttribs) {
            if (attrib.buffer.get() == buffer)
                attrib.buffer = nullptr;
        }
    }
    if (arrayBuffer.get() == buffer)
        arrayBuffer = nullptr;
    else if (elementArrayBuffer.get() == buffer)
        elementArrayBuffer = nullptr;
}

WebGLBuffer* WebGLContext::bufferForData(const char* operation, GLenum target) {
    if (!glContext)
        return nullptr;
    WebGLBuffer* buffer = target == GL_ARRAY_BUFFER           ? arrayBuffer.get()
                          : target == GL_ELEMENT_ARRAY_BUFFER ? elementArrayBuffer.get()
                                                              : nullptr;
    if (target != GL_ARRAY_BUFFER && target != GL_ELEMENT_ARRAY_BUFFER) {
        refuse(operation, GL_INVALID_ENUM, "invalid target");
        return nullptr;
    }
    if (!buffer || buffer->name() == 0) {
        refuse(operation, GL_INVALID_OPERATION, "no buffer bound to the target");
        return nullptr;
    }
    // The sizes kept are the sizes of this buffer: GL must write this one, whatever another
    // user of the GL context bound since.
    const GLStateShadow& record = *glContext->getStateShadow();
    GLuint bound = target == GL_ARRAY_BUFFER ? record.arrayBuffer : record.elementArrayBuffer;
    if (bound != buffer->name()) {
        OwnVertexChange change(glContext, vertexEpoch);
        GLStateShadow::bindBuffer(target, buffer->name());
    }
    return buffer;
}

void WebGLContext::storeBufferData(WebGLBuffer* buffer, GLenum target, int64_t size,
                                   const void* data, GLenum usage) {
    if (usage != GL_STREAM_DRAW && usage != GL_STATIC_DRAW && usage != GL_DYNAMIC_DRAW) {
        refuse("bufferData", GL_INVALID_ENUM, "invalid usage");
        return;
    }
    if (size < 0) {
        refuse("bufferData", GL_INVALID_VALUE, "negative size");
        return;
    }
    // An element array buffer's bytes are also copied for the draw checks.
    const uint64_t copies = target == GL_ELEMENT_ARRAY_BUFFER ? 2 : 1;
    if (!acceptsStorage("bufferData", pictureBytes(uint64_t(size), copies, 1)))
        return;
    // An error GL already holds belongs to an earlier call: keep it for getError, so that what
    // GL answers after this call is about this call.
    GLenum earlier = glGetError();
    if (earlier != GL_NO_ERROR && keptError == GL_NO_ERROR)
        keptError = earlier;
    glBufferData(target, GLsizeiptr(size), data, usage);
    GLenum failed = glGetError();
    // Storage GL could not make has no size; a copy that cannot be had leaves none either.
    if (failed == GL_NO_ERROR && target == GL_ELEMENT_ARRAY_BUFFER &&
        !buffer->elements.assign(data, size_t(size)))
        failed = GL_OUT_OF_MEMORY;
    if (failed != GL_NO_ERROR) {
        refuse("bufferData", failed, "the buffer's storage could not be made");
        buffer->byteLength = 0;
        buffer->elements.assign(nullptr, 0);
        return;
    }
    buffer->byteLength = size;
    reportStorage(*buffer, uint64_t(size));
}

void WebGLContext::bufferData(GLenum target, const ScriptValue& value, GLenum usage) {
    makeCurrent();
    int64_t size = 0;
    const void* data = nullptr;
    if (value.tag() == kScriptNumber) {
        // Truncated toward zero; a size no buffer can have is refused as negative.
        double number = value.numberValue();
        size = number > -1 && number < 9.0e18 ? int64_t(number) : -1;
    } else if (isTypedTag(value.tag())) {
        size = int64_t(value.byteLength());
        data = value.bytes();
    } else {
        return;
    }
    if (WebGLBuffer* buffer = bufferForData("bufferData", target))
        storeBufferData(buffer, target, size, data, usage);
}

void WebGLContext::bufferDataRaw(GLenum target, int64_t size, const void* data, GLenum usage) {
    makeCurrent();
    if (WebGLBuffer* buffer = bufferForData("bufferData", target))
        storeBufferData(buffer, target, size, data, usage);
}

void WebGLContext::bufferSubData(GLenum target, int64_t offset, int64_t size, const void* data) {
    makeCurrent();
    WebGLBuffer* buffer = bufferForData("bufferSubData", target);
    if (!buffer)
        return;
    if (offset < 0 || size < 0) {
        refuse("bufferSubData", GL_INVALID_VALUE, "negative offset or size");
        return;
    }
    if (offset > buffer->byteLength || size > buffer->byteLength - offset) {
        refuse("bufferSubData", GL_INVALID_VALUE, "data past the end of the buffer");
        return;
    }
    if (size == 0 || !data)
        return;
    glBufferSubData(target, GLintptr(offset), GLsizeiptr(size), data);
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        buffer->elements.update(uint64_t(offset), data, size_t(size));
}

// ---- Programs -------------------------------------------------------------------------------

void WebGLContext::noteLink(WebGLProgram* program) {
    GLuint name = program->name();
    GLint status = GL_FALSE;
    glGetProgramiv(name, GL_LINK_STATUS, &status);
    program->linked = status != GL_FALSE;
    program->attribLocations = 0;
    if (!program->linked)
        return;
    GLint count = 0;
    glGetProgramiv(name, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
        ActiveInfo info;
        if (!GLStateShadow::getActiveAttrib(name, GLuint(i), info))
            continue;
        GLint location = glGetAttribLocation(name, info.name.c_str());
        for (int column = 0; location >= 0 && column < locationsOf(info.type); ++column) {
            if (location + column < 64)
                program->attribLocations |= uint64_t(1) << (location + column);
        }
    }
}

void WebGLContext::linkProgram(WebGLProgram* program) {
    makeCurrent();
    if (!program)
        return;
    glLinkProgram(program->name());
    noteLink(program);
}

void WebGLContext::useProgram(WebGLProgram* program) {
    makeCurrent();
    if (program && (program->name() == 0 || !program->linked)) {
        refuse("useProgram", GL_INVALID_OPERATION, "the program is not linked");
        return;
    }
    OwnVertexChange change(glContext, vertexEpoch);
    currentProgram = program;
    drawProgram = program;
    drawProgramName = program ? program->name() : 0;
    GLStateShadow::useProgram(drawProgramName);
}

// ---- Attributes -----------------------------------------------------------------------------

void WebGLContext::vertexAttribPointer(uint32_t index, int32_t size, GLenum type, bool normalized,
                                       int32_t stride, int64_t offset) {
    makeCurrent();
    const char* op = "vertexAttribPointer";
    uint32_t typeSize = attribTypeSize(type);
    if (index >= vertexAttribs.size())
        return refuse(op, GL_INVALID_VALUE, "index out of range");
    if (size < 1 || size > 4)
        return refuse(op, GL_INVALID_VALUE, "size out of range");
    if (typeSize == 0)
        return refuse(op, GL_INVALID_ENUM, "invalid type");
    if (stride < 0 || stride > 255)
        return refuse(op, GL_INVALID_VALUE, "stride out of range");
    if (offset < 0)
        return refuse(op, GL_INVALID_VALUE, "negative offset");
    if (offset % typeSize != 0 || stride % int32_t(typeSize) != 0)
        return refuse(op, GL_INVALID_OPERATION, "offset or stride not a multiple of the type");
    WebGLBuffer* buffer = arrayBuffer && arrayBuffer->name() != 0 ? arrayBuffer.get() : nullptr;
    // With no buffer the offset would be a pointer into the process's memory.
    if (!buffer && offset != 0)
        return refuse(op, GL_INVALID_OPERATION, "no array buffer bound");
    VertexAttribBinding& attrib = vertexAttribs[index];
    attrib.buffer = buffer;
    attrib.size = size;
    attrib.type = type;
    attrib.normalized = normalized;
    attrib.stride = stride;
    attrib.offset = offset;
    // An attribute without a buffer reads nothing: GL keeps what it had, and a draw refuses the
    // attribute while it is enabled.
    if (!buffer)
        return;
    OwnVertexChange change(glContext, vertexEpoch);
    if (glContext->getStateShadow()->arrayBuffer != buffer->name())
        GLStateShadow::bindBuffer(GL_ARRAY_BUFFER, buffer->name());
    GLStateShadow::vertexAttribPointer(index, size, type, normalized, stride,
                                       offsetPointer(offset));
}

void WebGLContext::enableVertexAttribArray(uint32_t index) {
    makeCurrent();
    if (index >= vertexAttribs.size())
        return refuse("enableVertexAttribArray", GL_INVALID_VALUE, "index out of range");
    OwnVertexChange change(glContext, vertexEpoch);
    vertexAttribs[index].enabled = true;
    enabledAttribs |= uint64_t(1) << index;
    GLStateShadow::enableVertexAttribArray(index);
}

void WebGLContext::disableVertexAttribArray(uint32_t index) {
    makeCurrent();
    if (index >= vertexAttribs.size())
        return refuse("disableVertexAttribArray", GL_INVALID_VALUE, "index out of range");
    OwnVertexChange change(glContext, vertexEpoch);
    vertexAttribs[index].enabled = false;
    enabledAttribs &= ~(uint64_t(1) << index);
    GLStateShadow::disableVertexAttribArray(index);
}

// ---- Draws ----------------------------------------------------------------------------------

bool WebGLContext::checkDraw(const char* operation, int64_t vertexCount) {
    if (!glContext)
        return false;
    GLStateShadow& record = *glContext->getStateShadow();
    if (!drawProgram || !drawProgram->linked) {
        refuse(operation, GL_INVALID_OPERATION, "no linked program in use");
        return false;
    }
    // A deleted program stays in use only until GL is given another.
    if (drawProgram->name() == 0 && record.program != drawProgramName) {
        refuse(operation, GL_INVALID_OPERATION, "the program in use was deleted");
        return false;
    }
    uint64_t read = drawProgram->attribLocations;
    char text[96];
    for (uint64_t bits = enabledAttribs; bits != 0; bits &= bits - 1) {
        uint32_t index = uint32_t(std::countr_zero(bits));
        const VertexAttribBinding& attrib = vertexAttribs[index];
        WebGLBuffer* buffer = attrib.buffer.get();
        if (!buffer || buffer->name() == 0) {
            std::snprintf(text, sizeof text, "enabled attribute %u reads no buffer", index);
            refuse(operation, GL_INVALID_OPERATION, text);
            return false;
        }
        if (vertexCount <= 0 || !(read >> index & 1))
            continue;
        // The last vertex's bytes end at offset + (n - 1) × step + the vertex's own size.
        int64_t own = int64_t(attrib.size) * attribTypeSize(attrib.type);
        int64_t step = attrib.stride != 0 ? attrib.stride : own;
        if (attrib.offset > buffer->byteLength ||
            (vertexCount - 1) * step + own > buffer->byteLength - attrib.offset) {
            std::snprintf(text, sizeof text,
                          "vertex %" PRId64 " lies past the end of attribute %u's buffer",
                          vertexCount - 1, index);
            refuse(operation, GL_INVALID_OPERATION, text);
            return false;
        }
    }
    if (record.vertexStateEpoch != vertexEpoch)
        restoreVertexState(record);
    return true;
}

void WebGLContext::restoreVertexState(GLStateShadow& record) {
    if (record.program != drawProgramName)
        GLStateShadow::useProgram(drawProgramName);
    GLuint elements = elementArrayBuffer ? elementArrayBuffer->name() : 0;
    if (record.elementArrayBuffer != elements)
        GLStateShadow::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    GLuint array = record.arrayBuffer;
    size_t count = std::min(vertexAttribs.size(), size_t(std::max(record.vertexAttribCount, 0)));
    for (size_t i = 0; i < count; ++i) {
        const VertexAttribBinding& attrib = vertexAttribs[i];
        const GLStateShadow::VertexAttrib& held = record.vertexAttribs[i];
        GLuint name = attrib.buffer ? attrib.buffer->name() : 0;
        // Every attribute with a buffer, enabled or not: enabling it later must find it set.
        if (name != 0 && (held.buffer != name || held.pointer != offsetPointer(attrib.offset) ||
                          held.size != attrib.size || held.type != attrib.type ||
                          bool(held.normalized) != attrib.normalized ||
                          held.stride != attrib.stride)) {
            if (record.arrayBuffer != name)
                GLStateShadow::bindBuffer(GL_ARRAY_BUFFER, name);
            GLStateShadow::vertexAttribPointer(GLuint(i), attrib.size, attrib.type,
                                               attrib.normalized, attrib.stride,
                                               offsetPointer(attrib.offset));
        }
        if (attrib.enabled && !held.enabled)
            GLStateShadow::enableVertexAttribArray(GLuint(i));
        else if (!attrib.enabled && held.enabled)
            GLStateShadow::disableVertexAttribArray(GLuint(i));
    }
    if (record.arrayBuffer != array)
        GLStateShadow::bindBuffer(GL_ARRAY_BUFFER, array);
    vertexEpoch = record.vertexStateEpoch;
}

void WebGLContext::drawArrays(GLenum mode, int32_t first, int32_t count) {
    makeCurrent();
    // The bound textures count as in use before the checks: a refused draw keeps them resident.
    if (ImageCache* cache = ImageCache::current())
        cache->noteDraw();
    if (first < 0 || count < 0)
        return refuse("drawArrays", GL_INVALID_VALUE, "negative first or count");
    if (!checkDraw("drawArrays", count == 0 ? 0 : int64_t(first) + count) || count == 0)
        return;
    clearWindowBeforeDrawing();
    GLStateShadow::drawArrays(mode, first, count);
    markContent();
}

void WebGLContext::drawElements(GLenum mode, int32_t count, GLenum type, int64_t offset) {
    makeCurrent();
    // The bound textures count as in use before the checks: a refused draw keeps them resident.
    if (ImageCache* cache = ImageCache::current())
        cache->noteDraw();
    const char* op = "drawElements";
    // Without OES_element_index_uint, which no context offers, indices are bytes or shorts.
    uint32_t indexSize = type == GL_UNSIGNED_INT ? 0 : ElementArrayShadow::indexSize(type);
    if (count < 0 || offset < 0)
        return refuse(op, GL_INVALID_VALUE, "negative count or offset");
    if (indexSize == 0)
        return refuse(op, GL_INVALID_ENUM, "invalid type");
    if (offset % indexSize != 0)
        return refuse(op, GL_INVALID_OPERATION, "offset not a multiple of the type's size");
    WebGLBuffer* elements = elementArrayBuffer.get();
    if (!elements || elements->name() == 0)
        return refuse(op, GL_INVALID_OPERATION, "no element array buffer bound");
    uint64_t end = uint64_t(offset) + uint64_t(count) * indexSize;
    if (end > elements->elements.size())
        return refuse(op, GL_INVALID_OPERATION, "indices past the end of the element array buffer");
    int64_t largest = elements->elements.maxIndex(type, uint64_t(offset), uint32_t(count));
    if (!checkDraw(op, largest + 1) || count == 0)
        return;
    clearWindowBeforeDrawing();
    GLStateShadow::drawElements(mode, count, type, offsetPointer(offset));
    markContent();
}

}  // namespace velmo
