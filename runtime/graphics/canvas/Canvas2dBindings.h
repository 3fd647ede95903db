#pragma once
// The script class "CanvasRenderingContext2D" over Canvas2dContext: 38 functions from one table,
// no values; scripts cannot construct it (new throws "TypeError: function is not a
// constructor"), its objects come from getContext. The browser script dresses it up as the
// window's CanvasRenderingContext2D (fillStyle, font, globalAlpha ...).
//
// Argument conversion follows the binding rules: a this-object or an image or canvas argument
// whose native is of another class reads as none; the argument-count forms (3, 5 or 9 for the
// image and canvas draws, 1 or 2 for the styles) select the operation, and other counts do
// nothing.

#include <JavaScriptCore/JavaScript.h>

#include "runtime/script/BindingGroups.h"

namespace velmo {

// The 2D context joins the runtime: canvases make it for getContext's type 0, and the Canvas2d
// binding group installs "Image" and "CanvasRenderingContext2D". The one start-up place calls it
// after useImages, whose Image-only installer it replaces.
void useCanvas2d(BindingGroupTable& groups);

// Sets the constructors "Image" and "CanvasRenderingContext2D" on the target (velmo_native);
// nothing without a target.
void registerCanvas2dBindings(JSContextRef context, JSObjectRef target);

}  // namespace velmo
