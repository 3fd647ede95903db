/*
 * Implements the four script handle classes and installs their constructors on a script object.
 * Each handle reaches its native object by pointer, counted reference or id; node, bitmap data and
 * filter records also point back at their handle while both live. Destructors clear that
 * back-pointer and queue the object on a display list's pending releases, or destroy it at once
 * when there is no display list. nativeId answers -1 whenever the object is missing. Static tables
 * bind each class's nativeId getter and its methods to its script class.
 */
#include "runtime/displaylist/system/DisplayListHandles.h"

#include "runtime/core/Logger.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/GraphicsContainerNode.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/RenderTarget.h"
#include "runtime/displaylist/gl/OpenGLRenderer.h"
#include "runtime/script/ScriptMethodCall.h"

namespace velmo {

// ---------------------------------------------------------------------------------------------
// NrNode

NrNode::NrNode(int32_t type) : scriptType(type) {
    // createNode may give no node for an unknown type; the handle then stays without one, and
    // nativeId answers -1.
    node = NativeRender::createNode(type);
    if (node)
        node->handle = this;
}

NrNode* NrNode::create(int32_t scriptType) { return new NrNode(scriptType); }

NrNode::~NrNode() {
    if (!node)
        return;
    // The back-pointer is cleared first, so the node no longer names this handle once the handle
    // is gone.
    node->handle = nullptr;
    // With a root, the node lives on until the pending releases are processed; without one, it is
    // destroyed at once by id.
    if (DisplayListRoot* root = NativeRender::displayList())
        root->pendingReleases.nodeIds.push_back(node->id);
    else
        NativeRender::destroyNode(int32_t(node->id));
    node = nullptr;
}

int32_t NrNode::nativeId() const { return node ? int32_t(node->id) : -1; }

void NrNode::callScriptMethod(const char* name) {
    // The script may drop its last reference to the handle inside the call.
    ObjectRef<NrNode> keep(this);
    ::velmo::callScriptMethod(this, kScriptUndefined, name, 0, nullptr);
}

// ---------------------------------------------------------------------------------------------
// NativeBitmapData

NativeBitmapData::NativeBitmapData() {
    DisplayListRoot* root = NativeRender::displayList();
    // Without a root, ref stays empty: nativeId answers -1, and the destructor finds no live
    // record and does nothing.
    if (!root) {
        VELMO_LOGE("NativeBitmapData: no display list (nrInit has not run); the data has no id");
        return;
    }
    ref = BitmapData::create(*root);
    // The back-pointer is set only when the new reference resolves to a live record.
    if (BitmapData* record = liveBitmapData(ref))
        record->handle = this;
}

NativeBitmapData* NativeBitmapData::create() { return new NativeBitmapData(); }

NativeBitmapData::~NativeBitmapData() {
    // The record goes through its own cell and only in the root that made it: an id alone could
    // name another game's data after a reload.
    if (BitmapData* record = liveBitmapData(ref)) {
        record->handle = nullptr;
        record->root->pendingReleases.bitmapData.push_back(ref);
    }
}

int32_t NativeBitmapData::nativeId() const {
    BitmapData* record = liveBitmapData(ref);
    // An id of 0 counts as none, the same as a missing record.
    return record && record->id ? int32_t(record->id) : -1;
}

void NativeBitmapData::addCompressTextureData(ScriptBytes data, int32_t width, int32_t height,
                                              int32_t level, int32_t internalFormat) {
    BitmapData* record = liveBitmapData(ref);
    if (!record)
        return;
    // Zero width or height passes this check; only missing data, zero length and negative values
    // are refused.
    if (data.empty() || data.byteLength() == 0 || width < 0 || height < 0 || level < 0) {
        VELMO_LOGE("addCompressTextureData: no bytes or a negative size (%d x %d, level %d); nothing stored",
                   width, height, level);
        return;
    }
    record->setCompressedData(data.data(), size_t(data.byteLength()), width, height, level, internalFormat);
}

// ---------------------------------------------------------------------------------------------
// NativeFilter

NativeFilter::NativeFilter() : record(new FilterRecord()) { record->handle = this; }

NativeFilter* NativeFilter::create() { return new NativeFilter(); }

NativeFilter::~NativeFilter() {
    if (!record)
        return;
    record->handle = nullptr;
    // The same deferred release as NrNode, with filter ids kept in their own list.
    if (DisplayListRoot* root = NativeRender::displayList())
        root->pendingReleases.filterIds.push_back(record->id);
    else
        destroyFilterRecord(int32_t(record->id));
    record = nullptr;
}

int32_t NativeFilter::nativeId() const { return record ? int32_t(record->id) : -1; }

void NativeFilter::setFilterData(const std::string& vertexSource, const std::string& fragmentSource,
                                 const std::string& uniformNames) {
    // After nativeObjectDestroyed, record is null and the call stores nothing.
    if (!record)
        return;
    record->vertexSource = vertexSource;
    record->fragmentSource = fragmentSource;
    record->setUniformNames(uniformNames);
}

// ---------------------------------------------------------------------------------------------
// NativeRenderBuffer

NativeRenderBuffer::NativeRenderBuffer() {
    // Without a renderer, targetId stays 0, which the destructor and nativeId treat as no target.
    if (!OpenGLRenderer::getRenderer()) {
        VELMO_LOGE("NativeRenderBuffer: no renderer (nrInit has not run); the buffer has no id");
        return;
    }
    // Only the new target's id is kept. The target is reached later through the render-target
    // table by that id and released by destroyRenderTarget or through the pending release list.
    targetId = (new RenderTarget())->id;
}

NativeRenderBuffer* NativeRenderBuffer::create() { return new NativeRenderBuffer(); }

NativeRenderBuffer::~NativeRenderBuffer() {
    if (!targetId)
        return;
    if (DisplayListRoot* root = NativeRender::displayList())
        root->pendingReleases.renderTargetIds.push_back(targetId);
    else
        destroyRenderTarget(targetId);
}

int32_t NativeRenderBuffer::nativeId() const {
    // The table lookup makes an id whose target is already gone answer -1.
    return targetId && renderTargetTable().lookupAs<RenderTarget>(targetId) ? int32_t(targetId) : -1;
}

// ---------------------------------------------------------------------------------------------
// Script classes

namespace {

// Each table ends with its end marker, and nativeId is the only value each class exposes.
constexpr ScriptStaticValue kNodeValues[] = {bindValue<&NrNode::nativeId>("nativeId"), kEndOfValues};

constexpr ScriptStaticValue kBitmapDataValues[] = {bindValue<&NativeBitmapData::nativeId>("nativeId"), kEndOfValues};
constexpr JSStaticFunction kBitmapDataFunctions[] = {
    bindFunction<&NativeBitmapData::addCompressTextureData>("addCompressTextureData"),
    kEndOfFunctions,
};

constexpr ScriptStaticValue kFilterValues[] = {bindValue<&NativeFilter::nativeId>("nativeId"), kEndOfValues};
constexpr JSStaticFunction kFilterFunctions[] = {
    bindFunction<&NativeFilter::setFilterData>("setFilterData"),
    kEndOfFunctions,
};

constexpr ScriptStaticValue kRenderBufferValues[] = {bindValue<&NativeRenderBuffer::nativeId>("nativeId"),
                                                 kEndOfValues};

}  // namespace

// NrNode and NativeRenderBuffer pass no function table.
JSClassRef NrNode::scriptClass() { return defineScriptClass("NrNode", nullptr, kNodeValues); }
JSClassRef NativeBitmapData::scriptClass() {
    return defineScriptClass("NativeBitmapData", kBitmapDataFunctions, kBitmapDataValues);
}
JSClassRef NativeFilter::scriptClass() { return defineScriptClass("NativeFilter", kFilterFunctions, kFilterValues); }
JSClassRef NativeRenderBuffer::scriptClass() {
    return defineScriptClass("NativeRenderBuffer", nullptr, kRenderBufferValues);
}

void registerNativeRenderBindings(JSContextRef context, JSObjectRef target) {
    // A null target installs nothing.
    if (!target)
        return;
    ScriptConstructor(context, NrNode::scriptClass(), "NrNode", scriptConstructor<&NrNode::create>).installOn(target);
    ScriptConstructor(context, NativeBitmapData::scriptClass(), "NativeBitmapData",
                      scriptConstructor<&NativeBitmapData::create>)
        .installOn(target);
    ScriptConstructor(context, NativeFilter::scriptClass(), "NativeFilter", scriptConstructor<&NativeFilter::create>)
        .installOn(target);
    ScriptConstructor(context, NativeRenderBuffer::scriptClass(), "NativeRenderBuffer",
                      scriptConstructor<&NativeRenderBuffer::create>)
        .installOn(target);
}

}  // namespace velmo
