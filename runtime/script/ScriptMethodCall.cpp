/*
 * Looks up a named property on a native's script object and, when it is a function, calls it with
 * that object as this inside a script turn. The three entry points differ only in where the name
 * comes from (a C string or the name table) and in whether the arguments are copied or handed
 * over; callNamed serves all three and picks per argument at compile time from the constness of
 * Args.
 */
#include "runtime/script/ScriptMethodCall.h"

#include <type_traits>

#include "runtime/script/CoreObject.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptContextHost.h"
#include "runtime/script/ScriptConvert.h"
#include "runtime/script/ScriptTurnLimit.h"
#include "runtime/script/ValueWords.h"

namespace velmo {

namespace {

// Args is ScriptValue* (handed over) or const ScriptValue* (copied).
template <typename Args>
ScriptValue callNamed(CoreObject* native, uint32_t resultType, JSStringRef name, uint32_t argc, Args* args) {
    JSObjectRef self = native ? native->scriptObject() : nullptr;
    // No native, or a native without a script object, calls nothing.
    if (!self)
        return ScriptValue::undefined();
    JSGlobalContextRef ctx = native->scriptContext();
    JSValueRef exception = nullptr;
    // The property read can run a getter, so it has its own exception check before any call.
    JSValueRef property = JSObjectGetProperty(ctx, self, name, &exception);
    if (exception) {
        reportUncaughtException(ctx, exception);
        return jsValueToScriptValueAs(ctx, resultType, nullptr);
    }
    // A missing or non-callable property is skipped silently, with no report.
    if (!jsValueIsObject(ctx, property) ||
        !JSObjectIsFunction(ctx, const_cast<JSObjectRef>(property)))
        return ScriptValue::undefined();
    JsValueArray argv(ctx, argc);
    // Arguments are converted only once a function is found, so values to be taken stay as they
    // were when nothing is called.
    for (uint32_t i = 0; i < argc; ++i) {
        if constexpr (std::is_const_v<Args>)
            argv.set(i, args[i]);
        else
            argv.take(i, args[i]);
    }
    JSValueRef result = nullptr;
    runScriptTurn(ctx, [&] {
        result = JSObjectCallAsFunction(ctx, const_cast<JSObjectRef>(property), self, argv.size(), argv.data(),
                                        &exception);
    });
    if (exception) {
        reportUncaughtException(ctx, exception);
        // A thrown call converts like a missing result: the empty form of resultType.
        result = nullptr;
    }
    return jsValueToScriptValueAs(ctx, resultType, result);
}

}  // namespace

ScriptValue callScriptMethod(CoreObject* native, uint32_t resultType, const char* name,
                             uint32_t argc, const ScriptValue* args) {
    // These checks come before making the JsString; callNamed would reach the same undefined
    // anyway.
    if (!native || !native->scriptObject() || !name)
        return ScriptValue::undefined();
    JsString s(name);
    return callNamed(native, resultType, s.get(), argc, args);
}

ScriptValue callScriptMethodById(CoreObject* native, uint32_t resultType, uint32_t nameIndex,
                                 uint32_t argc, const ScriptValue* args) {
    // The interned name comes from the table by index, so no string is built per call.
    return callNamed(native, resultType, ScriptNameTable::get(nameIndex), argc, args);
}

ScriptValue callScriptMethodByIdTakingArgs(CoreObject* native, uint32_t resultType, uint32_t nameIndex,
                                           uint32_t argc, ScriptValue* args) {
    return callNamed(native, resultType, ScriptNameTable::get(nameIndex), argc, args);
}

}  // namespace velmo
