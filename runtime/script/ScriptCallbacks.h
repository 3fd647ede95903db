#pragma once
// Small bridge helpers the systems share: calling one handler of a native's script object with
// one argument, and making script arrays of texts and of objects with their ids.
//
// The invokers call the function named by an index of the ScriptNameTable (kScriptNameOnSuccess,
// kScriptNameOnError, ...) on the target's script object, with that object as this, and ignore its
// result. A target without a script object, or a property that is not a function, calls nothing;
// an exception the handler throws goes to the script engine's error path and is not returned.

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class CoreObject;

// The text as a string.
void invokeJsCallbackString(CoreObject* target, uint32_t nameIndex, std::string_view text);
// The text as a string, or null for a null text.
void invokeJsCallbackCString(CoreObject* target, uint32_t nameIndex, const char* text);
// The number.
void invokeJsCallbackInt32(CoreObject* target, uint32_t nameIndex, int32_t value);
void invokeJsCallbackInt64(CoreObject* target, uint32_t nameIndex, int64_t value);
// The boolean.
void invokeJsCallbackBool(CoreObject* target, uint32_t nameIndex, bool value);
// The text as a string, then the flag as a boolean.
void invokeJsCallbackStringBool(CoreObject* target, uint32_t nameIndex, std::string_view text,
                                bool flag);
// The object's script object (made on first hand-out), or null.
void invokeJsCallbackObject(CoreObject* target, uint32_t nameIndex, CoreObject* object);

// A script array of the texts as strings, in order. When the engine refuses the array, prints
// "Failed to make array." with the exception and answers what the engine answered (null).
JSObjectRef makeJsStringArray(JSContextRef context, const std::vector<std::string>& texts);
// A script array of 2n values: for each i, the script object of objects[i] and then ids[i] as a
// number. Each object gives up one reference once its script object is taken (the caller hands one
// per object over). Failure as makeJsStringArray.
JSObjectRef makeJsObjectIdArray(JSContextRef context, uint32_t count, CoreObject* const* objects,
                                const uint32_t* ids);

}  // namespace velmo
