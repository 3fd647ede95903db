#pragma once
// The user centre's list screens: their classes join the layout registry (the layout files name
// them). Main thread, at the SDK's start.

namespace velmo::sdk {

void registerListClasses();

}  // namespace velmo::sdk
