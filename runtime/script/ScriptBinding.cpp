/*
 * Builds the engine class of a native from its static function and value tables, with the shared
 * finalizer for its script objects.
 */
#include "runtime/script/ScriptBinding.h"

namespace velmo {

JSClassRef makeScriptClass(const char* name, const JSStaticFunction* functions,
                           const JSStaticValue* values, JSClassRef parent) {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = name;
    definition.parentClass = parent;
    definition.staticFunctions = functions;
    definition.staticValues = values;
    definition.finalize = finalizeScriptObject;
    return JSClassCreate(&definition);
}

}  // namespace velmo
