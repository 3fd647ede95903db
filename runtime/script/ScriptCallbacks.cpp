/*
 * Turns native results into script calls and script arrays. Each single-argument invoker wraps its
 * value in a ScriptValue and goes through invoke, which calls callScriptMethodById with
 * kScriptUndefined and a count of 1. The string-and-flag invoker builds its own two-element
 * argument list instead. Both array makers fill a JsValueArray first and pass its words to
 * makeArray. makeArray prints and reports any engine exception but still returns whatever array
 * word the engine gave.
 */
#include "runtime/script/ScriptCallbacks.h"

#include <cstdio>

#include "runtime/script/CoreObject.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptConvert.h"
#include "runtime/script/ScriptException.h"
#include "runtime/script/ScriptMethodCall.h"
#include "runtime/script/ScriptNameTable.h"
#include "runtime/script/ValueWords.h"

namespace velmo {

namespace {

void invoke(CoreObject* target, uint32_t nameIndex, const ScriptValue& argument) {
    callScriptMethodById(target, kScriptUndefined, nameIndex, 1, &argument);
}

JSObjectRef makeArray(JSContextRef context, const JsValueArray& words) {
    JSValueRef exception = nullptr;
    JSObjectRef array = JSObjectMakeArray(context, words.size(), words.data(), &exception);
    if (exception) {
        printf("Failed to make array.\n");
        reportExceptionIfAny(context, exception);
    }
    return array;
}

}  // namespace

void invokeJsCallbackString(CoreObject* target, uint32_t nameIndex, std::string_view text) {
    // Most reports carry no text (each add's success, say): the table's empty string makes no new
    // engine string for each.
    invoke(target, nameIndex, text.empty() ? ScriptValue::name(kScriptNameEmpty) : ScriptValue::fromString(text));
}

void invokeJsCallbackCString(CoreObject* target, uint32_t nameIndex, const char* text) {
    invoke(target, nameIndex, ScriptValue::fromCString(text));
}

void invokeJsCallbackInt32(CoreObject* target, uint32_t nameIndex, int32_t value) {
    invoke(target, nameIndex, ScriptValue::number(double(value)));
}

void invokeJsCallbackStringBool(CoreObject* target, uint32_t nameIndex, std::string_view text,
                                bool flag) {
    ScriptValue args[2] = {ScriptValue::fromString(text), ScriptValue::boolean(flag)};
    callScriptMethodById(target, kScriptUndefined, nameIndex, 2, args);
}

void invokeJsCallbackInt64(CoreObject* target, uint32_t nameIndex, int64_t value) {
    // The int64 goes through a double, so values beyond 2^53 lose their low bits: 2^53+1 arrives
    // in script as 2^53.
    invoke(target, nameIndex, ScriptValue::number(double(value)));
}

void invokeJsCallbackBool(CoreObject* target, uint32_t nameIndex, bool value) {
    invoke(target, nameIndex, ScriptValue::boolean(value));
}

void invokeJsCallbackObject(CoreObject* target, uint32_t nameIndex, CoreObject* object) {
    invoke(target, nameIndex, ScriptValue::fromObject(object));
}

JSObjectRef makeJsStringArray(JSContextRef context, const std::vector<std::string>& texts) {
    // The words wait in a JsValueArray, where the collector sees them (or they are protected).
    JsValueArray words(context, texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        words.set(i, makeJsStringValue(context, texts[i]));
    return makeArray(context, words);
}

JSObjectRef makeJsObjectIdArray(JSContextRef context, uint32_t count, CoreObject* const* objects,
                                const uint32_t* ids) {
    // Two words per object: for count 3 the array holds 6, each object at index 2i and its id at
    // 2i+1.
    JsValueArray words(context, size_t(count) * 2);
    for (uint32_t i = 0; i < count; ++i) {
        JSObjectRef object = getScriptObject(context, objects[i]);
        // When getScriptObject yields no object, the slot gets null, so every id still sits at an
        // odd index.
        words.set(size_t(i) * 2, object ? static_cast<JSValueRef>(object) : jsValueMakeNull(context));
        words.set(size_t(i) * 2 + 1, jsValueMakeNumber(context, double(ids[i])));
        // The reference is dropped only after getScriptObject has run, so the native is alive
        // while its script object is taken; null entries have nothing to drop.
        if (objects[i])
            objects[i]->release();
    }
    return makeArray(context, words);
}

}  // namespace velmo
