#pragma once
// The systems of the live native context as the native API and the other systems reach them: each
// accessor gives the current context's system, or the seam's do-nothing form when there is no
// context or no such system, so a caller never tests for either. Main thread only.

#include "runtime/context/NativeContextFactories.h"

namespace velmo::seams {

ContextNetwork& network();
ContextStorage& storage();
ContextFileSystem& fileSystem();
ContextImageCache& imageCache();
ContextFonts& fonts();
ContextDisplayList& displayList();
ContextSensors& sensors();
ContextFpsBoard& fpsBoard();

}  // namespace velmo::seams
