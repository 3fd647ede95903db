/*
 * Installs the runtime's systems into one NativeContextFactories by calling each system's
 * installer in turn. The only ordering dependency the shown code states is that the 2D canvas
 * comes after images.
 */
#include "app/host/RuntimeSystems.h"

#include "runtime/context/NativeContextFactories.h"
#include "runtime/displaylist/system/DisplayListSystem.h"
#include "runtime/dom/system/DocumentSystem.h"
#include "runtime/dom/DomBindings.h"
#include "runtime/engine/ScriptEngineSystem.h"
#include "runtime/graphics/text/system/FontsSystem.h"
#include "runtime/fs/FileSystemService.h"
#include "runtime/graphics/canvas/Canvas2dBindings.h"
#include "runtime/graphics/glbatch/GLBatch.h"
#include "runtime/graphics/webgl/WebGLBindings.h"
#include "runtime/graphics/image/system/ImagesSystem.h"
#include "runtime/media/MediaSystems.h"
#include "runtime/net/Network.h"
#include "runtime/overlays/FPSBoardIos.h"
#include "runtime/sensors/Sensors.h"
#include "runtime/overlays/TextInput.h"
#include "runtime/storage/StorageSystem.h"
#include "runtime/websocket/WebSocketSystem.h"

namespace velmo {

// useDom, useWebGL, useCanvas2d and useGLBatch get only factories.bindingGroups. They can add
// script binding groups but reach no other seam of the factories.
void useRuntimeSystems(NativeContextFactories& factories) {
    useScriptEngine(factories);
    useFonts(factories);
    useDom(factories.bindingGroups);
    useWebGL(factories.bindingGroups);
    useNetwork(factories);
    useDocument(factories);
    useStorage(factories);
    useWebSocket(factories);
    useMedia(factories);
    useFileSystem(factories);
    useImages(factories);
    // After useImages: the 2D context's installer also installs the Image class.
    useCanvas2d(factories.bindingGroups);
    useGLBatch(factories.bindingGroups);
    useDisplayList(factories);
    useTextInput(factories);
    useSensors(factories);
    useFpsBoard(factories);
}

}  // namespace velmo
