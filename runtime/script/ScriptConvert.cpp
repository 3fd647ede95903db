/*
 * Converts values between the native ScriptValue form and engine words, in both directions. Native
 * to script follows the value's tag, with a separate path for each tag; unknown tags become
 * undefined. takeScriptValue instead hands owned buffers and large plain texts to the engine
 * whole, then resets the value. Script to native either follows the engine's own type or forces a
 * requested tag, and typed-array bytes are borrowed rather than copied. JsValueArray holds the
 * words of an argument list or array while they are being built.
 */
#include "runtime/script/ScriptConvert.h"

#include <cstdlib>

#include "runtime/script/CoreObject.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptNameTable.h"
#include "runtime/script/TypedArray.h"
#include "runtime/script/ValueWords.h"

namespace velmo {

// ---------------------------------------------------------------------------------------------
// JsValueArray

JsValueArray::JsValueArray(JSContextRef ctx, size_t count)
    : context(ctx), n(count), words(inlineWords) {
    // Cleared even when n is 0, so the first inline word is never left uninitialised.
    inlineWords[0] = nullptr;
    // Up to kInline words stay in the inline buffer and are never protected. Longer lists go on
    // the heap, where set protects each word.
    if (n <= kInline) {
        for (size_t i = 0; i < n; ++i)
            inlineWords[i] = nullptr;
        return;
    }
    // calloc zeroes the heap words, and set and the destructor read a zero word as no word yet.
    words = static_cast<JSValueRef*>(std::calloc(n, sizeof(JSValueRef)));
    if (!words) {
        // If allocation fails, the array falls back to the inline buffer with n = 0, so every set
        // is ignored and the array made from it is empty.
        words = inlineWords;
        n = 0;
    }
}

JsValueArray::~JsValueArray() {
    // Inline words were never protected, so only heap words are unprotected before the free.
    if (words == inlineWords)
        return;
    for (size_t i = 0; i < n; ++i) {
        if (words[i])
            JSValueUnprotect(context, words[i]);
    }
    std::free(words);
}

void JsValueArray::set(size_t index, JSValueRef value) {
    // Out-of-range indexes are dropped silently, including every index after a failed allocation.
    if (index >= n)
        return;
    // A null word becomes undefined, so every filled slot holds a real value.
    if (!value)
        value = jsValueMakeUndefined(context);
    if (words == inlineWords) {
        words[index] = value;
        return;
    }
    // The new word is protected before the old one is unprotected, so setting the same word twice
    // never lets its count reach zero in between.
    JSValueProtect(context, value);
    if (words[index])
        JSValueUnprotect(context, words[index]);
    words[index] = value;
}

// ---------------------------------------------------------------------------------------------
// Native to script

JSValueRef scriptValueToJsValue(JSContextRef ctx, const ScriptValue& value) {
    uint32_t tag = value.tag();
    switch (tag) {
    case kScriptNumber:
        return jsValueMakeNumber(ctx, value.numberValue());
    case kScriptBoolean:
        return jsValueMakeBool(ctx, value.toBool());
    case kScriptString:
        if (value.isWtf8())
            return makeJsStringValueFromWtf8(ctx, std::string_view(value.text(), value.count()));
        return makeJsStringValue(ctx, value.text(), value.count());
    case kScriptObject: {
        CoreObject* native = value.object();
        // A null native and a native without a script object both become null.
        JSObjectRef object = native ? getScriptObject(ctx, native) : nullptr;
        return object ? object : jsValueMakeNull(ctx);
    }
    case kScriptName:
        return JSValueMakeString(ctx, ScriptNameTable::get(value.nameIndex()));
    case kScriptRaw: {
        JSValueRef word = value.rawWord();
        // A raw value holding the word 0 becomes undefined.
        return word ? word : jsValueMakeUndefined(ctx);
    }
    case kScriptObjectArray: {
        uint32_t count = value.count();
        JsValueArray elements(ctx, count);
        for (uint32_t i = 0; i < count; ++i) {
            CoreObject* native = value.objects()[i];
            JSObjectRef object = native ? getScriptObject(ctx, native) : nullptr;
            elements.set(i, object ? object : jsValueMakeNull(ctx));
        }
        // An exception from making the array is dropped, and a failed array becomes undefined.
        JSValueRef ignored = nullptr;
        JSObjectRef array = JSObjectMakeArray(ctx, elements.size(), elements.data(), &ignored);
        return array ? array : jsValueMakeUndefined(ctx);
    }
    default:
        break;
    }
    // Tags not handled above may name typed-array kinds, which are made from the value's bytes and
    // byte length; anything else is undefined.
    if (isTypedTag(tag)) {
        JSObjectRef array = makeTypedArray(ctx, scriptTagTypedArrayKind(tag), value.bytes(),
                                           value.byteLength(), false);
        return array ? array : jsValueMakeUndefined(ctx);
    }
    return jsValueMakeUndefined(ctx);
}

JSValueRef takeScriptValue(JSContextRef ctx, ScriptValue& value) {
    uint32_t tag = value.tag();
    // Only an owned buffer can be adopted; a borrowed one takes the general path and is converted
    // from its bytes.
    if (isTypedTag(tag) && !value.isBorrowed()) {
        size_t byteLength = size_t(value.byteLength());
        JSObjectRef array = adoptTypedArray(ctx, scriptTagTypedArrayKind(tag), value.releaseBytes(), byteLength);
        value.reset();
        return array ? array : jsValueMakeUndefined(ctx);
    }
    // Plain UTF-8 text of at least kLargeTextBytes is handed over whole; WTF-8 and shorter text
    // are converted normally.
    if (tag == kScriptString && !value.isWtf8() && value.count() >= kLargeTextBytes) {
        size_t length = value.count();
        return makeLargeJsStringValue(ctx, value.releaseText(), length, true);
    }
    JSValueRef converted = scriptValueToJsValue(ctx, value);
    // Reset after conversion, so the value lets go of its own storage once the engine has its
    // word.
    value.reset();
    return converted;
}

// ---------------------------------------------------------------------------------------------
// Script to native

namespace {

ScriptValue typedValue(JSContextRef ctx, JSValueRef value, uint32_t kind) {
    TypedArrayBytes read = readTypedArrayBytes(ctx, value, kind);
    // The ScriptValue borrows the bytes read from the array instead of copying them.
    return ScriptValue::borrowedBuffer(typedArrayScriptTag(kind), read.bytes, read.byteLength);
}

ScriptValue objectValue(JSContextRef ctx, JSValueRef value) {
    return ScriptValue::fromObject(toCoreObject(ctx, value), true);
}

ScriptValue numberValue(JSContextRef ctx, JSValueRef value) {
    double d = jsValueToNumber(ctx, value);
    // d == d is false only for NaN, so NaN becomes 0: a script value of NaN arrives as 0.0.
    return ScriptValue::number(d == d ? d : 0.0);
}

ScriptValue stringValue(JSContextRef ctx, JSValueRef value) {
    // A null word reads as the text "undefined".
    if (!value)
        return ScriptValue::fromString("undefined");
    JSStringRef s = JSValueToStringCopy(ctx, value, nullptr);
    size_t length = 0;
    char* text = s ? jsStringToMallocUtf8(s, &length) : nullptr;
    if (s)
        JSStringRelease(s);
    // A failed conversion gives the empty text rather than no value.
    if (!text)
        return ScriptValue::fromString("");
    return ScriptValue::fromString(text, length, true);
}

ScriptValue objectArrayValue(JSContextRef ctx, JSValueRef value) {
    if (!jsValueIsArray(ctx, value))
        return ScriptValue::fromObjectArray(nullptr, 0);
    JSObjectRef array = const_cast<JSObjectRef>(value);
    JSValueRef ignored = nullptr;
    uint32_t count = jsValueToUInt32(
        ctx, JSObjectGetProperty(ctx, array, ScriptNameTable::get(kScriptNameLength), &ignored));
    if (count == 0)
        return ScriptValue::fromObjectArray(nullptr, 0);
    // calloc keeps entries null until they are filled; a failed allocation gives an empty list
    // rather than an error.
    auto** list = static_cast<CoreObject**>(std::calloc(count, sizeof(CoreObject*)));
    if (!list)
        return ScriptValue::fromObjectArray(nullptr, 0);
    for (uint32_t i = 0; i < count; ++i) {
        ignored = nullptr;
        // Elements are read by index one by one, and exceptions from reading them are ignored.
        list[i] = toCoreObject(ctx, JSObjectGetPropertyAtIndex(ctx, array, i, &ignored));
    }
    return ScriptValue::fromObjectArray(list, count, true);
}

}  // namespace

ScriptValue jsValueToScriptValue(JSContextRef ctx, JSValueRef value) {
    switch (jsValueGetType(ctx, value)) {
    case kJSTypeNull:
        return ScriptValue::null();
    case kJSTypeBoolean:
        return ScriptValue::boolean(jsValueToBool(ctx, value));
    case kJSTypeNumber:
        return numberValue(ctx, value);
    case kJSTypeString:
        return stringValue(ctx, value);
    case kJSTypeObject: {
        // Typed arrays are checked before other objects, so their bytes, not a native, are passed
        // on.
        uint32_t kind = typedArrayType(ctx, value);
        if (kind != kTypedArrayNone)
            return typedValue(ctx, value, kind);
        // A DataView is data too: its bytes, as an ArrayBuffer's (an object with a native is
        // none, and is not asked).
        if (!JSObjectGetPrivate(const_cast<JSObjectRef>(value))) {
            TypedArrayBytes view = readDataViewBytes(ctx, value);
            if (view.bytes)
                return ScriptValue::borrowedBuffer(kScriptArrayBuffer, view.bytes,
                                                   view.byteLength);
        }
        return objectValue(ctx, value);
    }
    default:
        return ScriptValue::undefined();
    }
}

ScriptValue jsValueToScriptValueAs(JSContextRef ctx, uint32_t requested, JSValueRef value) {
    switch (requested) {
    case kScriptAny:
        return jsValueToScriptValue(ctx, value);
    case kScriptNumber:
        return numberValue(ctx, value);
    case kScriptBoolean:
        return ScriptValue::boolean(jsValueToBool(ctx, value));
    case kScriptString:
        return stringValue(ctx, value);
    case kScriptObject:
        return objectValue(ctx, value);
    case kScriptRaw:
        return ScriptValue::raw(value);
    case kScriptObjectArray:
        return objectArrayValue(ctx, value);
    default:
        break;
    }
    if (isTypedTag(requested)) {
        uint32_t kind = typedArrayType(ctx, value);
        uint32_t wanted = scriptTagTypedArrayKind(requested);
        // A Uint8ClampedArray is accepted where a Uint8Array is asked for; no other mismatch
        // passes.
        bool matches = kind == wanted ||
                       (wanted == kJSTypedArrayTypeUint8Array &&
                        kind == kJSTypedArrayTypeUint8ClampedArray);
        if (matches)
            return typedValue(ctx, value, kind);
        // A mismatch gives an empty buffer of the requested tag, not undefined.
        return ScriptValue::fromBuffer(requested, nullptr, 0);
    }
    // Requested tags that are neither listed nor typed give undefined.
    return ScriptValue::undefined();
}

}  // namespace velmo
