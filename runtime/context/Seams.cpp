/*
 * Gives the native API a reference to each system of the current context. When there is no current
 * context, or the context lacks that system, it falls back to the seam's do-nothing instance, so
 * callers never receive null.
 */
#include "runtime/context/Seams.h"

#include "runtime/context/NativeContext.h"

namespace velmo::seams {

namespace {

// The system behind a context's accessor, or the seam's do-nothing form.
template <class Seam, Seam* (NativeContext::*get)() const>
Seam& currentOr() {
    // There is one fallback per Seam type, made at first use. Every caller without a real system
    // shares it.
    static Seam none;
    NativeContext* context = NativeContext::current();
    Seam* made = context ? (context->*get)() : nullptr;
    // The system is looked up again on every call, so a context replaced or stopped since is
    // reflected at once.
    return made ? *made : none;
}

}  // namespace

ContextNetwork& network() { return currentOr<ContextNetwork, &NativeContext::getNetwork>(); }
ContextStorage& storage() { return currentOr<ContextStorage, &NativeContext::getStorage>(); }
ContextFileSystem& fileSystem() {
    return currentOr<ContextFileSystem, &NativeContext::getFileSystem>();
}
ContextImageCache& imageCache() {
    return currentOr<ContextImageCache, &NativeContext::getImageCache>();
}
ContextFonts& fonts() { return currentOr<ContextFonts, &NativeContext::getFonts>(); }
ContextDisplayList& displayList() {
    return currentOr<ContextDisplayList, &NativeContext::getDisplayList>();
}
ContextSensors& sensors() { return currentOr<ContextSensors, &NativeContext::getSensors>(); }
ContextFpsBoard& fpsBoard() { return currentOr<ContextFpsBoard, &NativeContext::getFpsBoard>(); }

}  // namespace velmo::seams
