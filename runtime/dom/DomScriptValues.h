#pragma once
// Conversions between script values and native text, and the arrays and objects the DOM's
// bindings answer. They run in the script engine's one global context, on the main thread.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/script/JsString.h"
#include "runtime/script/ScriptObject.h"

namespace velmo {

class CoreObject;
struct HtmlVector;

// The script language's ToString as UTF-8: no value (an argument not given) and undefined give
// "undefined", null "null"; NUL and characters beyond the BMP are kept. A ToString that throws
// prints "Failed toString" and the exception, and gives "". The binding converters use the same
// conversion for their string parameters.
inline std::string jsValueToString(JSContextRef context, JSValueRef value) {
    return jsValueToUtf8(context, value);
}

// A string value of a NUL-terminated text: a NUL ends it.
ScriptObject cStringToJsValue(JSContextRef context, const char* text);
// A string value of the whole text, NUL bytes included.
ScriptObject stringToJsValue(JSContextRef context, const std::string& text);

// An array of the natives' script objects (each made on its first hand-out). When the engine
// refuses the array, "Failed to make array." and the exception are printed and the answer is
// the word 0 (undefined for scripts).
JSValueRef makeNodeArray(JSContextRef context, size_t count, CoreObject* const* items);
// An array of {nodeName, nodeValue} objects, one per attribute (HtmlAttribute) in order; the
// word 0 without a vector.
JSValueRef makeAttributeArray(JSContextRef context, const HtmlVector* attributes);
// A plain object with, in this order, x, y, width, height, left, top, right, bottom.
JSObjectRef makeDomRect(JSContextRef context, int32_t left, int32_t top, int32_t right, int32_t bottom);

}  // namespace velmo
