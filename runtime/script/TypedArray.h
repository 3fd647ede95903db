#pragma once
// Typed arrays across the bridge, used in place.
//
// Bindings read script typed arrays and ArrayBuffers where they lie in the engine's memory and
// make new ones around native bytes, copying only when asked to own a copy. A view's pointer is
// valid only during the binding call that made it: the engine may move nothing, but scripts may
// drop or detach the buffer as soon as the call returns.
//
// The engine's bytes pointer of a typed array is its buffer's base; the view's byte offset is
// added here (a subarray starts inside its buffer). BigInt64Array and BigUint64Array, kinds
// newer than the runtime's tables, read as no typed array.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>

namespace velmo {

// The engine's kinds: 0 Int8Array ... 8 Float64Array, 9 ArrayBuffer, 10 none.
constexpr uint32_t kTypedArrayBuffer = kJSTypedArrayTypeArrayBuffer;
constexpr uint32_t kTypedArrayNone = kJSTypedArrayTypeNone;

// Element size of an engine kind (1 for the ArrayBuffer, 0 for none).
uint32_t typedArrayElementSize(uint32_t kind);
// The ScriptValue tag of an engine kind (Uint8ClampedArray gives the Uint8Array tag); 0 for none.
uint32_t typedArrayScriptTag(uint32_t kind);
// The engine kind of a ScriptValue tag (0x81 gives Uint8Array); none for other tags.
uint32_t scriptTagTypedArrayKind(uint32_t tag);

// The engine kind of a value; none for anything else (no value, BigInt arrays included). An
// exception from the engine prints "Failed typedArrayType" and the exception.
uint32_t typedArrayType(JSContextRef context, JSValueRef value);

struct TypedArrayBytes {
    void* bytes = nullptr;
    size_t byteLength = 0;
};
// The bytes of a typed array (kind 0-8) or ArrayBuffer (kind 9) in place. A null bytes
// pointer (a detached buffer) stays null with length 0. Engine exceptions are reported and the
// read goes on with what it has.
TypedArrayBytes readTypedArrayBytes(JSContextRef context, JSValueRef value, uint32_t kind);

// The bytes of a DataView in place: its buffer's, from its byte offset for its byte length. No
// bytes for any other value. The engine's C interface does not know DataView as a typed array,
// so the view's own accessors are read; the window they give must lie inside the buffer, so a
// script that replaced them gets no bytes rather than memory beside the buffer.
TypedArrayBytes readDataViewBytes(JSContextRef context, JSValueRef value);

// A new script typed array (kind 0-8) or ArrayBuffer (kind 9) holding byteLength bytes:
// - borrowed: around the caller's bytes, no copy, no deallocator; the caller keeps them alive
//   and unchanged in place for as long as scripts may use the array;
// - otherwise a fresh copy that the engine frees when it collects the array; a length of 0
//   gives an array over a shared empty block that is never freed.
// Null when the engine refuses (the exception is reported and the copy freed).
JSObjectRef makeTypedArray(JSContextRef context, uint32_t kind, const void* bytes,
                           size_t byteLength, bool borrowed);
// The same around a block from malloc that the array takes over: the engine frees it when it
// collects the array, and so does this call when the engine refuses. No copy is made.
JSObjectRef adoptTypedArray(JSContextRef context, uint32_t kind, void* block, size_t byteLength);

// A short-lived view of one typed array's data with one element type, made by a binding for
// the length of its call.
class TypedArrayView {
public:
    enum Kind : uint8_t {
        kNone = 0,
        kUint8 = 1,  // Uint8Array or Uint8ClampedArray
        kInt8 = 2,
        kUint16 = 3,
        kInt16 = 4,
        kUint32 = 5,
        kInt32 = 6,
        kFloat32 = 7,
        kFloat64 = 8,
        kArrayBuffer = 9,
        kDataView = 10,  // bytes with no element type
    };

    TypedArrayView() = default;
    TypedArrayView(TypedArrayView&& other) noexcept;
    TypedArrayView& operator=(TypedArrayView&& other) noexcept;
    TypedArrayView(const TypedArrayView&) = delete;
    TypedArrayView& operator=(const TypedArrayView&) = delete;
    // Writes back to a plain array when one is recorded, then frees owned data.
    ~TypedArrayView();

    // Any typed array, ArrayBuffer or DataView in place; other values give an empty view.
    static TypedArrayView fromValue(JSContextRef context, JSValueRef value);
    // The same (views share the engine's memory, so writes land in place).
    static TypedArrayView fromValueForWrite(JSContextRef context, JSValueRef value);
    // An Int32Array in place, or a plain array converted element by element (ToNumber, NaN
    // giving 0, truncated toward zero) into an owned block; other values give an empty view of
    // kind kInt32.
    static TypedArrayView fromInt32Array(JSContextRef context, JSValueRef value);
    // A Float32Array in place, or a plain array converted element by element (NaN giving 0)
    // into an owned block; other values give an empty view of kind kFloat32.
    static TypedArrayView fromFloat32Array(JSContextRef context, JSValueRef value);
    // A Uint8Array or Uint8ClampedArray in place; a plain array gets a zeroed owned block of
    // its "length" bytes (its contents are not read) written back element by element when the
    // view goes. Other values give an empty view of kind kUint8.
    static TypedArrayView fromUint8ArrayForWrite(JSContextRef context, JSValueRef value);

    // The view kind of an engine kind (kNone for none).
    static Kind kindOf(uint32_t engineKind);

    void* data() const { return bytes; }
    uint64_t byteLength() const { return length; }
    Kind kind() const { return viewKind; }
    bool owned() const { return ownsBytes; }
    bool empty() const { return bytes == nullptr; }
    // Element count for the view's kind.
    uint64_t count() const;

    template <class T>
    T* as() const {
        return static_cast<T*>(bytes);
    }

private:
    template <class Element, class Convert>
    static TypedArrayView numberList(JSContextRef ctx, JSValueRef value, uint32_t engineKind,
                                     Kind kind, Convert convert);
    void readInPlace(JSContextRef ctx, JSValueRef value, uint32_t engineKind);
    void clear();

    void* bytes = nullptr;
    uint64_t length = 0;
    Kind viewKind = kNone;
    bool ownsBytes = false;
    bool writeBackToPlainArray = false;
    JSContextRef writeContext = nullptr;
    JSObjectRef writeTarget = nullptr;
};

}  // namespace velmo
