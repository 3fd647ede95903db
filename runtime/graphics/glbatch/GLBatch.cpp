/*
 * Implements GLBatch's two id tables and the calls the script makes on it outside the command
 * stream. createBatchObjects fills the objects table with empty batch objects, which create
 * commands fill later. getContextBatchId gives each WebGL or 2D context one entry in the contexts
 * table, owned by the context as its batch record. flushCommands passes the stream to glbatch,
 * which reads and sets `current` through setCurrentEntry. The queries below work on whichever
 * entry the last flush left selected, so a query made before any flush selects a context answers
 * empty.
 */
#include "runtime/graphics/glbatch/GLBatch.h"

#include "runtime/core/Logger.h"
#include "runtime/graphics/canvas/Canvas2dContext.h"
#include "runtime/graphics/glbatch/GLBatchExecutor.h"
#include "runtime/graphics/webgl/WebGLContext.h"

namespace velmo {

namespace {

// Null when there is no batch object or it holds an object of another kind, so the cast is reached
// only for an object stored under `kind`.
template <class T>
T* heldAs(BatchObject* object, BatchObjectKind kind) {
    return object ? static_cast<T*>(object->objectOf(kind)) : nullptr;
}

}  // namespace

// ---- BatchObject -----------------------------------------------------------------------------

BatchObject::BatchObject(GLBatch* owner) : owner(owner) {}

// The held WebGL object loses this reference before the id is returned. id stays UINT32_MAX when
// the objects table refused the object in createBatchObjects, and then there is no id to give
// back.
BatchObject::~BatchObject() {
    held = nullptr;
    if (id != UINT32_MAX)
        owner->objects.releaseId(id);
}

// Kind and object are set together, with no check that the object is of that kind; the create
// commands pass the kind of what they made.
void BatchObject::store(BatchObjectKind kind, WebGLObject* object) {
    objectKind = kind;
    held = object;
}

// ---- BatchContextEntry -----------------------------------------------------------------------

BatchContextEntry::BatchContextEntry(GLBatch* owner, WebGLContext* webgl,
                                     Canvas2dContext* canvas2d)
    : BatchRecord(owner), owner(owner), webglContext(webgl), canvas2dContext(canvas2d) {}

BatchContextEntry::~BatchContextEntry() {
    // The stream must not reach this entry's context once the context is gone.
    if (owner->current == this)
        owner->current = nullptr;
    owner->contexts.releaseId(id);
}

// ---- GLBatch ---------------------------------------------------------------------------------

std::vector<BatchObject*> GLBatch::createBatchObjects(int32_t n) {
    std::vector<BatchObject*> made;
    // A count of zero or below makes nothing and logs nothing; only the over-limit case logs.
    if (n < 1)
        return made;
    if (n > kMaxBatchObjectsPerCall) {
        VELMO_LOGE("nativeCreateBatchObj: %d objects asked for in one call, at most %d; none made", n,
                   kMaxBatchObjectsPerCall);
        return made;
    }
    made.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        auto* object = new BatchObject(this);
        uint32_t id = objects.add(object);
        // An id of 0 means the table took no more. The unregistered object drops its only
        // reference and the loop stops, so the caller can get fewer than n, e.g. 10 objects when
        // the 11th add fails.
        if (id == 0) {
            object->release();
            break;
        }
        // id is set only after a successful add, which is what lets the destructor tell a
        // registered object from a refused one.
        object->id = id;
        made.push_back(object);
    }
    return made;
}

uint32_t GLBatch::getContextBatchId(RenderContext* context) {
    if (!context)
        return 0;
    // One entry per context: a second entry would leave the first naming the context after the
    // context has replaced (and so deleted) it.
    if (BatchRecord* record = context->getBatchRecord(); record && record->batch() == this)
        return record->batchId();
    // A context that is neither WebGL nor 2D gets no entry and id 0.
    WebGLContext* webgl = nativeCast<WebGLContext>(context);
    Canvas2dContext* canvas2d = nativeCast<Canvas2dContext>(context);
    if (!webgl && !canvas2d)
        return 0;
    auto entry = std::make_unique<BatchContextEntry>(this, webgl, canvas2d);
    uint32_t id = contexts.add(entry.get());
    // When the table is full the new entry is dropped and the context keeps whatever record it
    // had.
    if (id == 0)
        return 0;
    entry->id = id;
    // The context takes ownership; from here the entry lives as long as the context holds it as
    // its batch record.
    context->setBatchRecord(std::move(entry));
    return id;
}

void GLBatch::flushCommands(const uint32_t* words, int32_t count, size_t bufferWords) {
    glbatch(*this, words, count, bufferWords);
}

WebGLContext* GLBatch::currentWebGL() const {
    return current ? current->webgl() : nullptr;
}

void GLBatch::bindBuffer(int32_t contextId, uint32_t target, BatchObject* object) {
    // contextId is the script's id; an id that no live entry holds logs and binds nothing.
    BatchContextEntry* found = entry(uint32_t(contextId));
    if (!found) {
        VELMO_LOGE("get context failed: context lost");
        return;
    }
    WebGLContext* gl = found->webgl();
    // An entry without a WebGL context (a 2D one) makes the call do nothing.
    if (!gl)
        return;
    // bindBuffer makes its context current itself (making its GL context on first use).
    gl->bindBuffer(target, heldAs<WebGLBuffer>(object, BatchObjectKind::Buffer));
}

// Each query runs on the selected entry's WebGL context and short-circuits to false, -1 or an
// empty string when there is none or the batch object holds no program; the same shape repeats
// down to getUniformLocation.
bool GLBatch::getActiveAttrib(BatchObject* program, uint32_t index, ActiveInfo& info) {
    WebGLContext* gl = currentWebGL();
    auto* p = heldAs<WebGLProgram>(program, BatchObjectKind::Program);
    return gl && p && gl->getActiveAttrib(p, index, info);
}

bool GLBatch::getActiveUniform(BatchObject* program, uint32_t index, ActiveInfo& info) {
    WebGLContext* gl = currentWebGL();
    auto* p = heldAs<WebGLProgram>(program, BatchObjectKind::Program);
    return gl && p && gl->getActiveUniform(p, index, info);
}

int32_t GLBatch::getAttribLocation(BatchObject* program, const std::string& name) {
    WebGLContext* gl = currentWebGL();
    auto* p = heldAs<WebGLProgram>(program, BatchObjectKind::Program);
    return gl && p ? gl->getAttribLocation(p, name) : -1;
}

std::string GLBatch::getProgramInfoLog(BatchObject* program) {
    WebGLContext* gl = currentWebGL();
    auto* p = heldAs<WebGLProgram>(program, BatchObjectKind::Program);
    return gl && p ? gl->getProgramInfoLog(p) : std::string();
}

int32_t GLBatch::getProgramParameter(BatchObject* program, uint32_t pname) {
    WebGLContext* gl = currentWebGL();
    auto* p = heldAs<WebGLProgram>(program, BatchObjectKind::Program);
    return gl && p ? gl->getProgramParameter(p, pname) : -1;
}

std::string GLBatch::getShaderInfoLog(BatchObject* shader) {
    WebGLContext* gl = currentWebGL();
    auto* s = heldAs<WebGLShader>(shader, BatchObjectKind::Shader);
    return gl && s ? gl->getShaderInfoLog(s) : std::string();
}

int32_t GLBatch::getShaderParameter(BatchObject* shader, uint32_t pname) {
    WebGLContext* gl = currentWebGL();
    auto* s = heldAs<WebGLShader>(shader, BatchObjectKind::Shader);
    return gl && s ? gl->getShaderParameter(s, pname) : -1;
}

int32_t GLBatch::getUniformLocation(BatchObject* program, const std::string& name) {
    WebGLContext* gl = currentWebGL();
    auto* p = heldAs<WebGLProgram>(program, BatchObjectKind::Program);
    return gl && p ? gl->getUniformLocationRaw(p, name) : -1;
}

// The batch object must hold something of `kind` and a WebGL context must be selected; each case
// then casts to the class that `kind` names and asks the context.
bool GLBatch::isObject(BatchObject* object, BatchObjectKind kind) {
    WebGLContext* gl = currentWebGL();
    WebGLObject* held = object ? object->objectOf(kind) : nullptr;
    if (!gl || !held)
        return false;
    switch (kind) {
    case BatchObjectKind::Buffer: return gl->isBuffer(static_cast<WebGLBuffer*>(held));
    case BatchObjectKind::Framebuffer:
        return gl->isFramebuffer(static_cast<WebGLFramebuffer*>(held));
    case BatchObjectKind::Program: return gl->isProgram(static_cast<WebGLProgram*>(held));
    case BatchObjectKind::Renderbuffer:
        return gl->isRenderbuffer(static_cast<WebGLRenderbuffer*>(held));
    case BatchObjectKind::Shader: return gl->isShader(static_cast<WebGLShader*>(held));
    case BatchObjectKind::Texture: return gl->isTexture(static_cast<WebGLTexture*>(held));
    // None has no class to ask about, so it falls through to false.
    case BatchObjectKind::None: break;
    }
    return false;
}

// Without a selected context or a shader in the batch object the source is dropped without a log.
void GLBatch::shaderSource(BatchObject* shader, const std::string& source) {
    WebGLContext* gl = currentWebGL();
    if (auto* s = heldAs<WebGLShader>(shader, BatchObjectKind::Shader); gl && s)
        gl->shaderSource(s, source);
}

}  // namespace velmo
