#pragma once
// GLBatch: the native behind the script class "GLBatch", through which the browser script's
// batch mode hands its command stream to the executor (GLBatchExecutor.h) and asks the questions
// that need an answer. It owns two id tables: batch objects, the small natives that stand for
// WebGL objects in the stream (a create command fills one), and context entries, which name the
// WebGL and 2D contexts the stream selects.
//
// Lifetimes. Every batch object and entry holds a reference to its GLBatch, so the GLBatch
// outlives them; a batch object gives its id back when it dies (its script object collected),
// an entry when its context dies (the context owns its entry as its batch record). The entry
// selected by the stream stays selected from one flush to the next; an entry that dies while
// selected clears the selection, so no later flush can reach its freed context.
//
// Main thread only; no locks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/NativeObjectTable.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/RenderContext.h"
#include "runtime/graphics/webgl/WebGLObjects.h"
#include "runtime/script/BindingGroups.h"
#include "runtime/script/ScriptClass.h"

namespace velmo {

class Canvas2dContext;
class GLBatch;
class WebGLContext;

enum class BatchObjectKind : uint32_t {
    Buffer = 0,
    Framebuffer = 1,
    Program = 2,
    Renderbuffer = 3,
    Shader = 4,
    Texture = 5,
    None = 6,
};

class BatchObject : public ScriptClass<BatchObject> {
    VELMO_NATIVE_CLASS(BatchObject, CoreObject)

    // Kind none, no object, not yet registered; holds a reference to `owner`.
    explicit BatchObject(GLBatch* owner);
    ~BatchObject() override;
    static JSClassRef scriptClass();

    uint32_t batchId() const { return id; }
    BatchObjectKind kind() const { return objectKind; }
    WebGLObject* object() const { return held.get(); }
    // The held object when it is of `kind`, else null.
    WebGLObject* objectOf(BatchObjectKind kind) const {
        return objectKind == kind ? held.get() : nullptr;
    }
    // Replaces what the batch object holds (the old object loses this reference).
    void store(BatchObjectKind kind, WebGLObject* object);

private:
    friend class GLBatch;
    BatchObjectKind objectKind = BatchObjectKind::None;
    ObjectRef<WebGLObject> held;
    ObjectRef<GLBatch> owner;
    uint32_t id = UINT32_MAX;
};

// A context's id in one GLBatch: owned by the context (its batch record).
class BatchContextEntry final : public BatchRecord {
public:
    BatchContextEntry(GLBatch* owner, WebGLContext* webgl, Canvas2dContext* canvas2d);
    ~BatchContextEntry() override;

    uint32_t contextId() const { return id; }
    WebGLContext* webgl() const { return webglContext; }
    Canvas2dContext* canvas2d() const { return canvas2dContext; }

private:
    friend class GLBatch;
    ObjectRef<GLBatch> owner;
    WebGLContext* webglContext;
    Canvas2dContext* canvas2dContext;
};

class GLBatch : public ScriptClass<GLBatch> {
    VELMO_NATIVE_CLASS(GLBatch, CoreObject)

    GLBatch() = default;
    ~GLBatch() override = default;
    static JSClassRef scriptClass();

    // n new batch objects (none for n below 1 or above kMaxBatchObjectsPerCall, logged),
    // registered, each with one reference for the caller, in order of creation.
    std::vector<BatchObject*> createBatchObjects(int32_t n);
    // The writer asks for pools of 50; a count in the millions from a script would take the
    // memory and the main thread in one call.
    static constexpr int32_t kMaxBatchObjectsPerCall = 4096;
    // The context's id: its existing one in this GLBatch, else a new entry's (which replaces an
    // entry the context had in another GLBatch). 0 for no context or a full table.
    uint32_t getContextBatchId(RenderContext* context);
    // Runs `count` words of `words` (a buffer of `bufferWords` words) through the executor.
    void flushCommands(const uint32_t* words, int32_t count, size_t bufferWords);

    // Binds the batch object's buffer (none when it holds no buffer) on the WebGL context of
    // entry `contextId`, outside the stream: the selected entry stays selected.
    void bindBuffer(int32_t contextId, uint32_t target, BatchObject* object);

    // Queries on the selected entry's WebGL context; empty answers without one, or when the
    // batch object holds no object of the kind the query needs.
    bool getActiveAttrib(BatchObject* program, uint32_t index, ActiveInfo& info);
    bool getActiveUniform(BatchObject* program, uint32_t index, ActiveInfo& info);
    int32_t getAttribLocation(BatchObject* program, const std::string& name);
    std::string getProgramInfoLog(BatchObject* program);
    int32_t getProgramParameter(BatchObject* program, uint32_t pname);
    std::string getShaderInfoLog(BatchObject* shader);
    int32_t getShaderParameter(BatchObject* shader, uint32_t pname);
    // The raw GL location, -1 when absent.
    int32_t getUniformLocation(BatchObject* program, const std::string& name);
    bool isObject(BatchObject* object, BatchObjectKind kind);
    void shaderSource(BatchObject* shader, const std::string& source);

    // ---- Read by the executor and tests ------------------------------------------------------
    BatchObject* batchObject(uint32_t id) const { return objects.lookupAs<BatchObject>(id); }
    BatchContextEntry* entry(uint32_t id) const { return contexts.lookupAs<BatchContextEntry>(id); }
    BatchContextEntry* currentEntry() const { return current; }
    void setCurrentEntry(BatchContextEntry* entry) { current = entry; }
    WebGLContext* currentWebGL() const;
    uint64_t liveContextIds() const { return contexts.live(); }

private:
    friend class BatchObject;
    friend class BatchContextEntry;

    BatchContextEntry* current = nullptr;
    NativeObjectTable objects;
    NativeObjectTable contexts;
};

// The script classes "GLBatch" (constructed with new) and "BatchObject" (not a constructor),
// set on `target` (velmo_native).
void registerGLBatchClass(JSContextRef context, JSObjectRef target);
void registerBatchObjectClass(JSContextRef context, JSObjectRef target);

// Batch mode joins the runtime: the script engine installs both classes (the GLBatch binding
// group). The one start-up place calls it.
void useGLBatch(BindingGroupTable& groups);

}  // namespace velmo
