#pragma once
// The script classes of the DOM wrappers (Node, HTMLElement, HTMLCanvasElement).

#include <JavaScriptCore/JavaScript.h>

#include "runtime/script/BindingGroups.h"

namespace velmo {

// Installs the classes' constructors on the target (velmo_native); scripts make canvases through
// velmo_native.createCanvas, never with new.
void registerDomClasses(JSContextRef context, JSObjectRef target);

// The DOM classes join the script world (the Dom binding group). The one start-up place calls it.
void useDom(BindingGroupTable& groups);

}  // namespace velmo
