#pragma once
// The script classes of the document ("DomParser") and of the DOM wrappers (Node, Text,
// HTMLElement and the six element classes below it). Each class is made once per process; each
// registration gives its target its own constructor objects, which throw "TypeError: function
// is not a constructor" when a script calls new on them.

#include <JavaScriptCore/JavaScript.h>

#include "runtime/script/BindingGroups.h"

namespace velmo {

// The class "DomParser" and its constructor on the target (velmo_native); the script engine's
// set-up then replaces that property with the document's own script object.
void registerDomParserClass(JSContextRef context, JSObjectRef target);
// Node, Text, HTMLElement, HTMLAnchorElement, HTMLCanvasElement, HTMLVideoElement,
// HTMLInputElement, HTMLTextAreaElement and HTMLScriptElement, in this order; the browser
// script copies them onto the window.
void registerDomClasses(JSContextRef context, JSObjectRef target);

// The document and DOM classes join the script world (the DomParser and Dom binding groups).
// The one start-up place calls it.
void useDom(BindingGroupTable& groups);

}  // namespace velmo
