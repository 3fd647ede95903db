#pragma once
// The script handles of the display list: NrNode (a node), NativeBitmapData (a bitmap data),
// NativeFilter (a filter record) and NativeRenderBuffer (a render target). Each script object
// owns its native object; when the script object is collected, the object is queued on the
// display list's pending releases and destroyed after the renderer's next flush, so the
// commands of the frame being drawn never point at freed memory. Without a display list there is
// nothing recorded that could point at it, and it goes at once. Main thread only.

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>

#include "runtime/displaylist/BitmapData.h"
#include "runtime/displaylist/CountedRef.h"
#include "runtime/displaylist/DisplayListHandle.h"
#include "runtime/script/ScriptBinding.h"
#include "runtime/script/ScriptClass.h"

namespace velmo {

class DisplayObject;
class FilterRecord;

class NrNode final : public ScriptClass<NrNode>, public DisplayListHandle {
    VELMO_NATIVE_CLASS(NrNode, CoreObject)

    // The node of a script type (ERROR "create unknown type(%d) node" and no node for a type
    // that names none).
    static NrNode* create(int32_t scriptType);
    static JSClassRef scriptClass();
    ~NrNode() override;

    // The node's id; -1 once the node is gone or when there never was one.
    int32_t nativeId() const;
    DisplayObject* getNode() const { return node; }
    int32_t getScriptType() const { return scriptType; }

    void nativeObjectDestroyed() override { node = nullptr; }
    void callScriptMethod(const char* name) override;

private:
    explicit NrNode(int32_t type);
    int32_t scriptType;
    DisplayObject* node = nullptr;
};

class NativeBitmapData final : public ScriptClass<NativeBitmapData>, public DisplayListHandle {
    VELMO_NATIVE_CLASS(NativeBitmapData, CoreObject)

    // A record in the display list's bitmap data table; none (logged) before nrInit.
    static NativeBitmapData* create();
    static JSClassRef scriptClass();
    ~NativeBitmapData() override;

    // The record's id; -1 when it has none.
    int32_t nativeId() const;
    // A copy of the bytes becomes the record's compressed picture. Refused (logged, nothing
    // stored) without bytes or with a negative size or level.
    void addCompressTextureData(ScriptBytes data, int32_t width, int32_t height, int32_t level,
                                int32_t internalFormat);

    void nativeObjectDestroyed() override {}

private:
    NativeBitmapData();
    CountedRef<BitmapDataRef> ref;
};

class NativeFilter final : public ScriptClass<NativeFilter>, public DisplayListHandle {
    VELMO_NATIVE_CLASS(NativeFilter, CoreObject)

    static NativeFilter* create();
    static JSClassRef scriptClass();
    ~NativeFilter() override;

    // The record's id; -1 once it is gone.
    int32_t nativeId() const;
    // Both sources and the uniform names ("a b " form), as the filter's data command stores them;
    // the type stays.
    void setFilterData(const std::string& vertexSource, const std::string& fragmentSource,
                       const std::string& uniformNames);
    FilterRecord* getRecord() const { return record; }

    void nativeObjectDestroyed() override { record = nullptr; }

private:
    NativeFilter();
    FilterRecord* record = nullptr;
};

class NativeRenderBuffer final : public ScriptClass<NativeRenderBuffer> {
    VELMO_NATIVE_CLASS(NativeRenderBuffer, CoreObject)

    // A render target with an id in the render-target table; none (logged) before the renderer
    // exists.
    static NativeRenderBuffer* create();
    static JSClassRef scriptClass();
    ~NativeRenderBuffer() override;

    // The target's id; -1 when there is none.
    int32_t nativeId() const;

private:
    NativeRenderBuffer();
    uint32_t targetId = 0;
};

// Installs the four constructors on `velmo_native` (the NativeRender binding group).
void registerNativeRenderBindings(JSContextRef context, JSObjectRef target);

}  // namespace velmo
