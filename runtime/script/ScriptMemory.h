#pragma once
// Native memory that a script object holds, told to the collector. JavaScriptCore paces its
// collections by the memory of its own heap: a small script object that owns megabytes of native
// buffers (a canvas context, its GL objects) looks cheap to it, and a page that drops many of
// them waits far too long for them to go. Reporting their cost when they are made lets the
// collector count it.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>

namespace velmo {

// Tells the collector that an object just made in `context` holds `bytes` of native memory.
// Nothing without a context.
void reportNativeMemory(JSContextRef context, size_t bytes);

// Once a frame: when the native memory reported since the last full collection this asked for
// has reached `thresholdBytes` (0: never), a full collection runs now, so that the objects holding
// it go even when the collector's own pacing would leave them to a later, larger collection.
// True when it collected.
bool collectAfterNativeGrowth(JSContextRef context, size_t thresholdBytes);

// A full collection now, after which the engine's allocator hands the memory it holds free back to
// the system at once instead of some time later. Nothing without a context.
void collectAndReturnFreeMemory(JSContextRef context);

// Looks up by name the allocator's call that hands free memory back, which the first
// collectAndReturnFreeMemory does otherwise (see prepareScriptTurns).
void prepareFreeMemoryReturn();

}  // namespace velmo
