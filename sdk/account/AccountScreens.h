#pragma once
// The account screens' start: their classes join the layout registry (the layout files name
// them) and the login window is installed as the login-window part of the SDK's screens.
// Main thread, at the SDK's start.

namespace velmo::sdk {

void registerAccountClasses();
// Registers the classes and installs the login window.
void installAccountScreens();

}  // namespace velmo::sdk
