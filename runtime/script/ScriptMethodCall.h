#pragma once
// Calls from native code into a native's script object: the runtime's events ("onTick",
// "onTouch", "onError", ...) are functions that scripts define on script objects of natives.

#include <cstdint>

#include "runtime/script/ScriptNameTable.h"
#include "runtime/script/ScriptValue.h"

namespace velmo {

class CoreObject;

// Result types in use: kScriptUndefined (1) ignores the result, kScriptBoolean (3) reads a
// boolean, kScriptAny (0) converts by the result's own type.
//
// Calls the function named `name` on the native's script object with that object as this. A
// native without a script object, a missing property or one that is no function give
// undefined without a report; an exception goes to the context's host (ScriptContextHost) and
// the result is the empty form of resultType.
ScriptValue callScriptMethod(CoreObject* native, uint32_t resultType, const char* name,
                             uint32_t argc, const ScriptValue* args);
// The same with the name taken from the ScriptNameTable.
ScriptValue callScriptMethodById(CoreObject* native, uint32_t resultType, uint32_t nameIndex,
                                 uint32_t argc, const ScriptValue* args);
// callScriptMethodById that hands the arguments over (takeScriptValue) instead of converting
// copies: what they own, a body's bytes or text, becomes the script values' own with no second
// copy beside it. They are left undefined once the function is found.
ScriptValue callScriptMethodByIdTakingArgs(CoreObject* native, uint32_t resultType, uint32_t nameIndex,
                                           uint32_t argc, ScriptValue* args);

}  // namespace velmo
