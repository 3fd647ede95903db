
/*
 * Implements ScriptObject's property reads and writes, string conversion and calls on the engine's
 * C API, mostly routing a caught exception through settle: to the caller's slot when one is given,
 * otherwise reported. A read or call gives a null value word when the target is no object (or no
 * function) or the engine threw; a write gives false in the same cases. Calls and construction run
 * inside runScriptTurn, so the turn's time and memory limits cover them. ScriptConstructor owns
 * the class-name string under which installOn stores the constructor.
 */
#include "runtime/script/ScriptObject.h"

#include "runtime/script/JsString.h"
#include "runtime/script/ScriptException.h"
#include "runtime/script/ScriptNameTable.h"
#include "runtime/script/ScriptPrototypes.h"
#include "runtime/script/ScriptTurnLimit.h"
#include "runtime/script/ValueWords.h"

namespace velmo {

namespace {

// Routes an exception to the caller's slot, or reports it (after the message, if any).
void settle(const char* message, JSContextRef ctx, JSValueRef caught, JSValueRef* slot) {
    if (!caught)
        return;
    // With a slot nothing is printed, so the caller alone decides what happens to the exception.
    if (slot)
        *slot = caught;
    else if (message)
        reportFailure(message, ctx, caught);
    else
        reportException(ctx, caught);
}

}  // namespace

bool ScriptObject::isObject() const {
    return jsValueIsObject(context, value);
}

bool ScriptObject::isFunction() const {
    return isObject() && JSObjectIsFunction(context, object());
}

ScriptObject ScriptObject::getProperty(const char* name, JSValueRef* exception) const {
    JsString s(name);
    return getProperty(s.get(), exception);
}

ScriptObject ScriptObject::getProperty(JSStringRef name, JSValueRef* exception) const {
    // A non-object, including a null word, returns before any engine call, so no exception can
    // arise.
    if (!isObject())
        return {context, nullptr};
    JSValueRef caught = nullptr;
    JSValueRef v = JSObjectGetProperty(context, object(), name, &caught);
    settle("Failed to get property", context, caught, exception);
    // Whatever value came back alongside an exception is dropped, so a failed read is always the
    // null word.
    return {context, caught ? nullptr : v};
}

ScriptObject ScriptObject::getPropertyAtIndex(unsigned index, JSValueRef* exception) const {
    if (!isObject())
        return {context, nullptr};
    JSValueRef caught = nullptr;
    JSValueRef v = JSObjectGetPropertyAtIndex(context, object(), index, &caught);
    settle("Failed to get property", context, caught, exception);
    return {context, caught ? nullptr : v};
}

bool ScriptObject::setProperty(const char* name, JSValueRef v, JSValueRef* exception) const {
    JsString s(name);
    return setProperty(s.get(), v, exception);
}

bool ScriptObject::setProperty(JSStringRef name, JSValueRef v, JSValueRef* exception) const {
    if (!isObject())
        return false;
    JSValueRef caught = nullptr;
    // A null word v is stored as undefined rather than passed to the engine.
    JSObjectSetProperty(context, object(), name, v ? v : jsValueMakeUndefined(context),
                        kJSPropertyAttributeNone, &caught);
    settle("Failed to set property", context, caught, exception);
    return !caught;
}

bool ScriptObject::setPropertyDontEnum(const char* name, JSValueRef v,
                                       JSValueRef* exception) const {
    if (!isObject())
        return false;
    JsString s(name);
    JSValueRef caught = nullptr;
    JSObjectSetProperty(context, object(), s.get(), v ? v : jsValueMakeUndefined(context),
                        kJSPropertyAttributeDontEnum, &caught);
    settle("Failed to set property", context, caught, exception);
    return !caught;
}

bool ScriptObject::setPropertyAtIndex(unsigned index, JSValueRef v, JSValueRef* exception) const {
    if (!isObject())
        return false;
    JSValueRef caught = nullptr;
    JSObjectSetPropertyAtIndex(context, object(), index, v ? v : jsValueMakeUndefined(context),
                               &caught);
    settle("Failed to set property", context, caught, exception);
    return !caught;
}

JSStringRef ScriptObject::toJsString(JSValueRef* exception) const {
    JSValueRef caught = nullptr;
    // A null value skips the conversion; a failed one leaves s null and falls through to the
    // fallback string.
    JSStringRef s = value ? JSValueToStringCopy(context, value, &caught) : nullptr;
    if (s)
        return s;
    settle("Failed toString", context, caught, exception);
    // Retained so the caller releases every result the same way, whether it came from the
    // conversion or from the shared table entry.
    return JSStringRetain(ScriptNameTable::get(kScriptNameEmpty));
}

std::string ScriptObject::toJSON(JSValueRef* exception) const {
    if (!value)
        return std::string();
    JSValueRef caught = nullptr;
    // Indent 0 gives compact text; an exception here goes to the slot if one is given and is not
    // reported otherwise.
    JSStringRef s = JSValueCreateJSONString(context, value, 0, &caught);
    if (caught && exception)
        *exception = caught;
    if (!s)
        return std::string();
    std::string text = jsStringToUtf8(s);
    JSStringRelease(s);
    return text;
}

ScriptObject ScriptObject::callAsFunction(JSObjectRef thisObject, size_t argc,
                                          const JSValueRef argv[], JSValueRef* exception) const {
    if (!isFunction())
        return {context, nullptr};
    JSValueRef caught = nullptr;
    JSValueRef v = nullptr;
    // caught and v are written inside the lambda and read after runScriptTurn returns.
    runScriptTurn(context, [&] { v = JSObjectCallAsFunction(context, object(), thisObject, argc, argv, &caught); });
    // A null message makes settle report the exception through reportException.
    settle(nullptr, context, caught, exception);
    return {context, caught ? nullptr : v};
}

ScriptObject ScriptObject::callMethod(const char* name, size_t argc, const JSValueRef argv[],
                                      JSValueRef* exception) const {
    // The method's own lookup shares the slot, so a throwing getter is routed or reported before
    // the null return.
    ScriptObject method = getProperty(name, exception);
    if (!method.isFunction())
        return {context, nullptr};
    // object() is safe as this: getProperty only returns a function when this value is an object.
    return method.callAsFunction(object(), argc, argv, exception);
}

ScriptObject ScriptObject::callAsConstructor(size_t argc, const JSValueRef argv[],
                                             JSValueRef* exception) const {
    if (!isObject() || !JSObjectIsConstructor(context, object()))
        return {context, nullptr};
    JSValueRef caught = nullptr;
    JSObjectRef v = nullptr;
    runScriptTurn(context, [&] { v = JSObjectCallAsConstructor(context, object(), argc, argv, &caught); });
    settle(nullptr, context, caught, exception);
    return {context, caught ? nullptr : v};
}

void ScriptObject::defineFunctions(const ScriptFunctionEntry* table, size_t count) const {
    for (size_t i = 0; i < count; ++i) {
        JsString name(table[i].name);
        // One JsString serves as both the function's name and the property key.
        JSObjectRef fn = JSObjectMakeFunctionWithCallback(context, name.get(), table[i].callback);
        // Default reporting: a failing write prints and the loop goes on with the next entry.
        setProperty(name.get(), fn);
    }
}

ScriptObject ScriptObject::makePlain(JSContextRef ctx) {
    return {ctx, JSObjectMake(ctx, nullptr, nullptr)};
}

ScriptObject ScriptObject::makeArray(JSContextRef ctx, size_t count, const JSValueRef words[]) {
    JSValueRef ignored = nullptr;
    // An exception from making the array is dropped without a report.
    return {ctx, JSObjectMakeArray(ctx, count, words, &ignored)};
}

// ---------------------------------------------------------------------------------------------

ScriptConstructor::ScriptConstructor(JSContextRef ctx, JSClassRef cls, const char* name,
                                     JSObjectCallAsConstructorCallback construct)
    : context(ctx),
      ctor(makeScriptConstructor(ctx, cls, construct)),
      className(JSStringCreateWithUTF8CString(name)) {}

ScriptConstructor::~ScriptConstructor() {
    JSStringRelease(className);
}

bool ScriptConstructor::installOn(JSObjectRef target) const {
    // A temporary ScriptObject over target does the write, so failures follow setProperty's
    // reporting.
    return ScriptObject{context, target}.setProperty(className, ctor);
}

JSObjectRef throwNotAConstructor(JSContextRef ctx, JSObjectRef, size_t, const JSValueRef[],
                                 JSValueRef* exception) {
    if (exception)
        *exception = makeJsStringValue(ctx, "TypeError: function is not a constructor");
    return nullptr;
}

}  // namespace velmo
