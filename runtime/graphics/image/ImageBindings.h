#pragma once
// The script class "Image" on velmo_native: new velmo_native.Image() makes a NativeTexture; its
// functions are loadByBase64 (text), loadByPath (text) and dispose (); its read-only values are
// width, height, isCompressed and imageId. The browser script's Image element wraps it.
//
// The class belongs to the Canvas2d binding group, which also holds the 2D context's class:
// the group's installer installs both, calling registerImageClass for this one. Until the 2D
// context joins, useImageClass makes registerImageClass the group's installer.

#include <JavaScriptCore/JavaScript.h>

#include "runtime/script/BindingGroups.h"

namespace velmo {

// Sets the constructor "Image" on the target (velmo_native); nothing without a target.
void registerImageClass(JSContextRef context, JSObjectRef target);

// Puts registerImageClass in the Canvas2d slot.
void useImageClass(BindingGroupTable& groups);

}  // namespace velmo
