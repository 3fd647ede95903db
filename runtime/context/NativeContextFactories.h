#pragma once
// How the native context makes each of its systems: one factory per seam (seams/), set once in
// the one start-up place of the hosts (each system's `useX`), and by tests; read by every
// context's init. An empty factory leaves the system absent: the tick, pause, resume and stop
// skip every step that needs it, and the native API reaches the seam's do-nothing form (Seams.h).
// The binding groups that systems install on velmo_native are set here too.

#include <functional>
#include <memory>

#include "runtime/context/seams/DisplayListSeam.h"
#include "runtime/context/seams/DocumentSeam.h"
#include "runtime/context/seams/FileSystemSeam.h"
#include "runtime/context/seams/FontsSeam.h"
#include "runtime/context/seams/FpsBoardSeam.h"
#include "runtime/context/seams/ImageCacheSeam.h"
#include "runtime/context/seams/MediaSeam.h"
#include "runtime/context/seams/NetworkSeam.h"
#include "runtime/context/seams/ScriptEngineSeam.h"
#include "runtime/context/seams/SensorsSeam.h"
#include "runtime/context/seams/SplashSeam.h"
#include "runtime/context/seams/StorageSeam.h"
#include "runtime/context/seams/TextInputSeam.h"
#include "runtime/script/BindingGroups.h"

namespace velmo {

class DocumentHost;
class NativeContext;

struct NativeContextFactories {
    template <class Seam>
    using Factory = std::function<std::unique_ptr<Seam>(NativeContext&)>;

    Factory<ContextScriptEngine> scriptEngine;
    Factory<ContextTimers> timers;
    Factory<ContextNetwork> network;
    std::function<std::unique_ptr<ContextDocument>(NativeContext&, DocumentHost&)> document;
    Factory<ContextAudioEngine> audioEngine;
    Factory<ContextTextInput> textInput;
    Factory<ContextImageCache> imageCache;
    Factory<ContextStorage> storage;
    Factory<ContextFileSystem> fileSystem;
    Factory<ContextFonts> fonts;
    Factory<ContextDisplayList> displayList;
    Factory<ContextSplash> splash;
    Factory<ContextFpsBoard> fpsBoard;
    Factory<ContextSensors> sensors;
    BindingGroupTable bindingGroups;

    // The process's factories; a host stop empties them (process-wide reset).
    static NativeContextFactories& shared();
};

}  // namespace velmo
