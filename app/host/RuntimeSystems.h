#pragma once
// The one start-up place of the runtime's systems: which implementation stands behind each seam
// of the native context and each binding group of the script engine. Every host calls it before
// the application launches; a new system adds its one `useX` line here (and its library to
// app/CMakeLists.txt).

namespace velmo {

struct NativeContextFactories;

void useRuntimeSystems(NativeContextFactories& factories);

}  // namespace velmo
