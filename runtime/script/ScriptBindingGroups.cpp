#include "runtime/script/ScriptBindingGroups.h"

// The one place where the binding groups of the other subsystems join the script world. A group
// that is not built yet installs nothing: its stub stands below. The subsystem that builds a group
// deletes its stub line here, defines the installer in its own code and links its library into
// velmo_runtime_engine (runtime/script/CMakeLists.txt).

namespace velmo {

void registerDomParserClass(JSContextRef, JSObjectRef) {}
void registerCanvas2dBindings(JSContextRef, JSObjectRef) {}
void registerTextInputClass(JSContextRef, JSObjectRef) {}
void registerFsAndWebSocket(JSContextRef, JSObjectRef) {}
void registerMediaClasses(JSContextRef, JSObjectRef) {}
void registerIndexedDbClass(JSContextRef, JSObjectRef) {}
void registerNativeRenderBindings(JSContextRef, JSObjectRef) {}

void registerBindingGroups(JSContextRef context, JSObjectRef target, int runtimeMode) {
    if (runtimeMode != 1)
        registerDomParserClass(context, target);
    registerDomClasses(context, target);
    registerCanvas2dBindings(context, target);
    registerTextInputClass(context, target);
    registerFsAndWebSocket(context, target);
    registerMediaClasses(context, target);
    registerIndexedDbClass(context, target);
    registerWebGLBindings(context, target);
    registerNativeRenderBindings(context, target);
}

}  // namespace velmo
