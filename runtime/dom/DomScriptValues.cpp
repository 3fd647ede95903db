/*
 * Converts native text to script strings and builds the arrays and objects the DOM bindings
 * return. Strings go through the engine's string API; node and attribute lists are collected in a
 * JsValueArray and turned into an array by makeArray, which also reports a failed array. A DOM
 * rect is a plain object with eight number properties whose keys come from ScriptNameTable.
 */
#include "runtime/dom/DomScriptValues.h"

#include <cstdio>

#include "runtime/html/HtmlNode.h"
#include "runtime/script/CoreObject.h"
#include "runtime/script/ScriptConvert.h"
#include "runtime/script/ScriptException.h"
#include "runtime/script/ScriptNameTable.h"
#include "runtime/script/ValueWords.h"

namespace velmo {

ScriptObject cStringToJsValue(JSContextRef context, const char* text) {
    // A null text becomes the empty string.
    JSStringRef string = JSStringCreateWithUTF8CString(text ? text : "");
    JSValueRef value = JSValueMakeString(context, string);
    // The value does not need the string reference once it has been made, so the reference is
    // released here.
    JSStringRelease(string);
    return {context, value};
}

ScriptObject stringToJsValue(JSContextRef context, const std::string& text) {
    return {context, makeJsStringValue(context, text.data(), text.size())};
}

namespace {

// The array of the collected words, with the failure report the DOM's lists share.
JSValueRef makeArray(JSContextRef context, const JsValueArray& words) {
    JSValueRef exception = nullptr;
    JSObjectRef array = JSObjectMakeArray(context, words.size(), words.data(), &exception);
    if (exception) {
        std::fputs("Failed to make array.\n", stdout);
        reportExceptionIfAny(context, exception);
    }
    // If the engine threw, the array pointer may be null, which reaches scripts as undefined.
    return array;
}

}  // namespace

JSValueRef makeNodeArray(JSContextRef context, size_t count, CoreObject* const* items) {
    JsValueArray words(context, count);
    for (size_t i = 0; i < count; ++i) {
        JSObjectRef object = getScriptObject(context, items[i]);
        // A native with no script object becomes a null entry, so positions still line up with the
        // input.
        words.set(i, object ? static_cast<JSValueRef>(object) : jsValueMakeNull(context));
    }
    return makeArray(context, words);
}

JSValueRef makeAttributeArray(JSContextRef context, const HtmlVector* attributes) {
    // Answers undefined without a vector.
    if (!attributes)
        return nullptr;
    JsValueArray words(context, attributes->length);
    for (uint32_t i = 0; i < attributes->length; ++i) {
        const auto* attribute = static_cast<const HtmlAttribute*>(attributes->data[i]);
        ScriptObject pair = ScriptObject::makePlain(context);
        pair.setProperty("nodeName", cStringToJsValue(context, attribute->name).value);
        // Both go through cStringToJsValue, so a null name or value shows as "" and a NUL inside
        // it ends the text.
        pair.setProperty("nodeValue", cStringToJsValue(context, attribute->value).value);
        words.set(i, pair.value);
    }
    return makeArray(context, words);
}

JSObjectRef makeDomRect(JSContextRef context, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // With left -2000000000 and right 2000000000, the width is 4e9. That does not fit in an int32
    // but is exact as a double.
    const double l = left, t = top, r = right, b = bottom;  // width and height may pass int32
    const struct {
        uint32_t name;
        double value;
    } keys[] = {
        {kScriptNameX, l},     {kScriptNameY, t},   {kScriptNameWidth, r - l}, {kScriptNameHeight, b - t},
        {kScriptNameLeft, l},  {kScriptNameTop, t}, {kScriptNameRight, r},     {kScriptNameBottom, b},
    };
    ScriptObject rect = ScriptObject::makePlain(context);
    // Keys come from ScriptNameTable by id, so the properties are set in the order the table lists
    // them.
    for (const auto& key : keys)
        rect.setProperty(ScriptNameTable::get(key.name), jsValueMakeNumber(context, key.value));
    return rect.object();
}

}  // namespace velmo
