#pragma once
// The pay screens' start: their classes join the layout registry (the layout files name them)
// and the pay centre is installed as the pay part of the SDK's screens. Main thread, at the
// SDK's start.

namespace velmo::sdk {

void registerPayClasses();
// Registers the classes and installs the pay centre.
void installPayScreens();

}  // namespace velmo::sdk
