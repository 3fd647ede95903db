#pragma once
// Where the engine's init installs the binding groups of the other systems on velmo_native: in
// the fixed order of runtime/script/BindingGroups.h, each from its slot in the start-up table
// (NativeContextFactories::bindingGroups); a mini-game (runtime mode 1) gets no document parser
// class.

#include <JavaScriptCore/JavaScript.h>

#include "runtime/core/RuntimeMode.h"
#include "runtime/script/BindingGroups.h"

namespace velmo {

void installBindingGroups(JSContextRef context, JSObjectRef target, RuntimeMode mode,
                          const BindingGroupTable& groups);

}  // namespace velmo
