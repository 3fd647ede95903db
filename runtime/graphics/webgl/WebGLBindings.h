#pragma once
// The script side of WebGL: the class WebGLRenderingContext with its 142 functions, the six
// WebGL object classes under WebGLObject, and the extension classes under WebGLExtension.
// None of them can be constructed from scripts.

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>

#include "runtime/script/BindingGroups.h"

namespace velmo {

struct ActiveInfo;

// WebGL joins the runtime: canvases make WebGL contexts for getContext's type 1, and the script
// engine installs the classes below (the WebGL binding group). The one start-up place calls it.
void useWebGL(BindingGroupTable& groups);

// Registers, in order, WebGLObject, the six object classes, WebGLExtension and its four kinds,
// then WebGLRenderingContext. With a target (the velmo_native object), each class's
// constructor, which throws "TypeError: function is not a constructor" on new, is set on it
// under the class name.
void registerWebGLBindings(JSContextRef context, JSObjectRef target);
void registerWebGLRenderingContextClass(JSContextRef context, JSObjectRef target);

// A new plain object {name, size, type}: what getActiveAttrib and getActiveUniform answer.
JSValueRef makeActiveInfoObject(JSContextRef context, const ActiveInfo& info);

// The program and shader parameters answered as booleans, as WebGL does: engines test
// `=== false`, which 0 never is. Every other name answers its number.
bool isWebGLStatusQuery(uint32_t pname);

}  // namespace velmo
