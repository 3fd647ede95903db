#pragma once
// The groups of script classes and objects that the script engine installs on `velmo_native` at
// start, in this order (the order scripts and later groups rely on):
//   1. the document parser class (not in runtime mode 1)   registerDomParserClass
//   2. the DOM node classes                                 registerDomClasses
//   3. CanvasRenderingContext2D and Image                   registerCanvas2dBindings
//   4. TextInput                                            registerTextInputClass
//   5. the "fs" object and WebSocket                        registerFsAndWebSocket
//   6. NativeAudio and NativeVideo                          registerMediaClasses
//   7. indexedDB                                            registerIndexedDbClass
//   8. the WebGL classes with BatchObject and GLBatch       registerWebGLBindings
//   9. NrNode, NativeBitmapData, NativeFilter, NativeRenderBuffer
//                                                           registerNativeRenderBindings
// Each takes the script context and the target object (`velmo_native`) and returns nothing. Until
// the subsystem that builds a group defines its installer, a stub in ScriptBindingGroups.cpp
// installs nothing.

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

void registerDomParserClass(JSContextRef context, JSObjectRef target);
void registerDomClasses(JSContextRef context, JSObjectRef target);
void registerCanvas2dBindings(JSContextRef context, JSObjectRef target);
void registerTextInputClass(JSContextRef context, JSObjectRef target);
void registerFsAndWebSocket(JSContextRef context, JSObjectRef target);
void registerMediaClasses(JSContextRef context, JSObjectRef target);
void registerIndexedDbClass(JSContextRef context, JSObjectRef target);
void registerWebGLBindings(JSContextRef context, JSObjectRef target);
void registerNativeRenderBindings(JSContextRef context, JSObjectRef target);

// Installs every group in the order above; runtime mode 1 leaves out the document parser class.
void registerBindingGroups(JSContextRef context, JSObjectRef target, int runtimeMode);

}  // namespace velmo
