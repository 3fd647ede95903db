#pragma once
// Conversions between ScriptValue and engine values, and the argument vector for calls.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>

#include "runtime/script/ScriptValue.h"

namespace velmo {

// A ScriptValue as a script value: numbers and booleans as words; strings as new engine
// strings; a native as its script object (made on first use and stamped as handed out) or
// null; a name as its string; a raw word as itself (only when the whole type word is 9); an
// object array as a new array of script objects; bytes as a new typed array of the tag's kind
// over a copy the engine frees (borrowed engine bytes are copied too: their owner may be
// collected before the new array). Any other tag gives undefined.
JSValueRef scriptValueToJsValue(JSContextRef context, const ScriptValue& value);
// The same, taking what the value owns rather than copying it: made bytes become the new array's
// own, and the UTF-8 of a large text (kLargeTextBytes) is given back as its pieces become engine
// strings (makeLargeJsStringValue). A body thus reaches scripts with no second copy beside it.
// The value is left undefined.
JSValueRef takeScriptValue(JSContextRef context, ScriptValue& value);

// A script value by its own type: undefined (and kinds the bridge does not know) undefined;
// null the null object; booleans; numbers with NaN read as 0; strings as UTF-8 copies; typed
// arrays and ArrayBuffers as borrowed bytes with the matching tag (count in elements); any
// other object as tag 5 with the native from toCoreObject.
ScriptValue jsValueToScriptValue(JSContextRef context, JSValueRef value);

// A script value converted to a requested type: 0 by own type; 2 ToNumber (NaN gives 0);
// 3 ToBoolean; 4 ToString; 5 toCoreObject (non-objects give null); 9 the raw word; 0x70 an
// array's elements through toCoreObject (non-objects give null entries; a non-array gives an
// empty list); 0x80-0x88 only a typed array of exactly that kind (0x81 also takes a
// Uint8ClampedArray) else an empty value of that tag; any other type undefined.
ScriptValue jsValueToScriptValueAs(JSContextRef context, uint32_t requestedType,
                                   JSValueRef value);

// The argument words of one call. Up to 8 sit inline (on the caller's stack, where the
// engine's conservative scan sees them); beyond that the words live in a heap block the scan
// does not see, so each one is protected while it waits there and unprotected when the vector
// goes. Entries not yet set are the word 0.
class JsValueArray {
public:
    static constexpr size_t kInline = 8;

    JsValueArray(JSContextRef context, size_t count);
    ~JsValueArray();
    JsValueArray(const JsValueArray&) = delete;
    JsValueArray& operator=(const JsValueArray&) = delete;

    void set(size_t index, JSValueRef value);
    // Converts and stores one ScriptValue.
    void set(size_t index, const ScriptValue& value) {
        set(index, scriptValueToJsValue(context, value));
    }
    // The same through takeScriptValue.
    void take(size_t index, ScriptValue& value) { set(index, takeScriptValue(context, value)); }
    const JSValueRef* data() const { return words; }
    size_t size() const { return n; }

private:
    JSContextRef context;
    size_t n;
    JSValueRef* words;
    JSValueRef inlineWords[kInline];
};

}  // namespace velmo
