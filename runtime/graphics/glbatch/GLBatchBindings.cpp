// The script classes GLBatch and BatchObject. GLBatch's 22 functions convert their arguments as
// the WebGL bindings do; an argument that is not a BatchObject reads as none.

#include <cstring>
#include <string>
#include <vector>

#include "runtime/graphics/RenderContext.h"
#include "runtime/graphics/glbatch/GLBatch.h"
#include "runtime/graphics/webgl/WebGLBindings.h"
#include "runtime/script/ScriptBinding.h"
#include "runtime/script/ScriptCallbacks.h"

namespace velmo {

namespace {

// The buffer's whole words; a buffer that is no typed array or ArrayBuffer runs nothing (the
// executor still reports a flush with no context selected). A buffer that does not start on a
// word boundary (a byte view at an odd offset) is copied so words and floats read aligned.
void nativeFlushCmd(GLBatch& batch, ScriptBytes buffer, int32_t count) {
    size_t words = buffer.byteLength() / 4;
    const void* data = buffer.data();
    if (reinterpret_cast<uintptr_t>(data) % alignof(uint32_t) != 0) {
        std::vector<uint32_t> aligned(words);
        std::memcpy(aligned.data(), data, words * 4);
        batch.flushCommands(aligned.data(), count, words);
        return;
    }
    batch.flushCommands(static_cast<const uint32_t*>(data), count, words);
}

JSValueRef nativeCreateBatchObj(GLBatch& batch, const ScriptCall& call) {
    std::vector<BatchObject*> made = batch.createBatchObjects(binding::readArg<int32_t>(call, 0));
    std::vector<CoreObject*> objects;
    std::vector<uint32_t> ids;
    objects.reserve(made.size());
    ids.reserve(made.size());
    for (BatchObject* object : made) {
        objects.push_back(object);
        ids.push_back(object->batchId());
    }
    return makeJsObjectIdArray(call.context, uint32_t(made.size()), objects.data(), ids.data());
}

template <bool (GLBatch::*Query)(BatchObject*, uint32_t, ActiveInfo&)>
JSValueRef activeInfo(GLBatch& batch, const ScriptCall& call) {
    auto program = binding::readArg<BatchObject*>(call, 0);
    ActiveInfo info;
    (batch.*Query)(program.get(), binding::readArg<uint32_t>(call, 1), info);
    return makeActiveInfoObject(call.context, info);
}

// Status queries answer booleans, as the direct bindings do, so a game's `=== false` test reads
// the same in both modes.
template <int32_t (GLBatch::*Query)(BatchObject*, uint32_t)>
JSValueRef parameter(GLBatch& batch, const ScriptCall& call) {
    auto object = binding::readArg<BatchObject*>(call, 0);
    uint32_t pname = binding::readArg<uint32_t>(call, 1);
    int32_t value = (batch.*Query)(object.get(), pname);
    if (object && isWebGLStatusQuery(pname))
        return jsValueMakeBool(call.context, value != 0);
    return jsValueMakeNumber(call.context, value);
}

template <BatchObjectKind kind>
bool isKind(GLBatch& batch, BatchObject* object) {
    return batch.isObject(object, kind);
}

void answersUndefined(GLBatch&) {}
std::string answersEmpty(GLBatch&) {
    return std::string();
}

using K = BatchObjectKind;

constexpr JSStaticFunction kGLBatchFunctions[] = {
    bindFunction<&nativeFlushCmd>("nativeFlushCmd"),
    bindFunction<&nativeCreateBatchObj>("nativeCreateBatchObj"),
    bindFunction<&GLBatch::bindBuffer>("bindBuffer"),
    bindFunction<&activeInfo<&GLBatch::getActiveAttrib>>("getActiveAttrib"),
    bindFunction<&activeInfo<&GLBatch::getActiveUniform>>("getActiveUniform"),
    bindFunction<&answersUndefined>("getAttachedShaders"),
    bindFunction<&GLBatch::getAttribLocation>("getAttribLocation"),
    bindFunction<&GLBatch::getProgramInfoLog>("getProgramInfoLog"),
    bindFunction<&parameter<&GLBatch::getProgramParameter>>("getProgramParameter"),
    bindFunction<&GLBatch::getShaderInfoLog>("getShaderInfoLog"),
    bindFunction<&parameter<&GLBatch::getShaderParameter>>("getShaderParameter"),
    bindFunction<&answersEmpty>("getShaderSource"),
    bindFunction<&answersUndefined>("getUniform"),
    bindFunction<&GLBatch::getUniformLocation>("getUniformLocation"),
    bindFunction<&isKind<K::Buffer>>("isBuffer"),
    bindFunction<&isKind<K::Framebuffer>>("isFramebuffer"),
    bindFunction<&isKind<K::Program>>("isProgram"),
    bindFunction<&isKind<K::Renderbuffer>>("isRenderbuffer"),
    bindFunction<&isKind<K::Shader>>("isShader"),
    bindFunction<&isKind<K::Texture>>("isTexture"),
    bindFunction<&GLBatch::shaderSource>("shaderSource"),
    bindFunction<&GLBatch::getContextBatchId>("getContextBatchId"),
    kEndOfFunctions,
};
static_assert(std::size(kGLBatchFunctions) == 22 + 1, "GLBatch has 22 functions");

GLBatch* constructGLBatch() {
    return new GLBatch();
}

void registerGLBatchGroup(JSContextRef context, JSObjectRef target) {
    registerBatchObjectClass(context, target);
    registerGLBatchClass(context, target);
}

}  // namespace

JSClassRef GLBatch::scriptClass() {
    return defineScriptClass("GLBatch", kGLBatchFunctions);
}

JSClassRef BatchObject::scriptClass() {
    return defineScriptClass("BatchObject");
}

void registerGLBatchClass(JSContextRef context, JSObjectRef target) {
    if (target)
        ScriptConstructor(context, GLBatch::scriptClass(), "GLBatch",
                          scriptConstructor<&constructGLBatch>)
            .installOn(target);
}

void registerBatchObjectClass(JSContextRef context, JSObjectRef target) {
    if (target)
        ScriptConstructor(context, BatchObject::scriptClass(), "BatchObject", throwNotAConstructor)
            .installOn(target);
}

void useGLBatch(BindingGroupTable& groups) {
    groups.set(BindingGroup::GLBatch, &registerGLBatchGroup);
}

}  // namespace velmo
