#include "app/host/RuntimeSystems.h"

#include "runtime/context/NativeContextFactories.h"
#include "runtime/dom/DomBindings.h"
#include "runtime/engine/ScriptEngineSystem.h"
#include "runtime/fonts/FontsSystem.h"
#include "runtime/graphics/webgl/WebGLBindings.h"
#include "runtime/media/MediaSystems.h"

namespace velmo {

void useRuntimeSystems(NativeContextFactories& factories) {
    useScriptEngine(factories);
    useFonts(factories);
    useDom(factories.bindingGroups);
    useWebGL(factories.bindingGroups);
    useMedia(factories);
}

}  // namespace velmo
