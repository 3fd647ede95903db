/*
 * Moves bytes between JavaScriptCore's typed arrays, ArrayBuffers, DataViews and plain arrays and
 * native code. Tables indexed by the engine's typed-array kind give each kind's element size,
 * ScriptValue tag and view kind. typedArrayType finds a value's kind, and the read functions turn
 * the value into a pointer and byte length inside the engine's storage. makeTypedArray and
 * adoptTypedArray go the other way, wrapping a copied, borrowed or adopted block. TypedArrayView
 * holds such bytes for a binding call: in place for typed arrays, or as an owned converted block
 * for plain arrays, which can be written back when the view is cleared.
 */
#include "runtime/script/TypedArray.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/script/ScriptException.h"
#include "runtime/script/ScriptNameTable.h"
#include "runtime/script/ScriptValue.h"
#include "runtime/script/ValueWords.h"

namespace velmo {

namespace {

// One row per engine kind: element size, the ScriptValue tag made for it, and the TypedArrayView
// kind.
struct KindInfo {
    uint32_t elementSize;
    uint32_t scriptTag;
    TypedArrayView::Kind viewKind;
};

// By engine kind 0..9.
constexpr KindInfo kKinds[] = {
    {1, kScriptInt8Array, TypedArrayView::kInt8},
    {2, kScriptInt16Array, TypedArrayView::kInt16},
    {4, kScriptInt32Array, TypedArrayView::kInt32},
    {1, kScriptUint8Array, TypedArrayView::kUint8},
    {1, kScriptUint8Array, TypedArrayView::kUint8},
    {2, kScriptUint16Array, TypedArrayView::kUint16},
    {4, kScriptUint32Array, TypedArrayView::kUint32},
    {4, kScriptFloat32Array, TypedArrayView::kFloat32},
    {8, kScriptFloat64Array, TypedArrayView::kFloat64},
    {1, kScriptArrayBuffer, TypedArrayView::kArrayBuffer},
};
// Every kind below kTypedArrayNone indexes the table. The fourth and fifth rows are the engine's
// Uint8 and Uint8Clamped kinds, and both read as Uint8.
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == kTypedArrayNone);

// Element sizes by view kind 0..10.
constexpr uint32_t kViewElementSize[] = {1, 1, 1, 2, 2, 4, 4, 4, 8, 1, 1};
// The last index is the DataView kind, whose element size of 1 makes count() a byte count.
static_assert(sizeof(kViewElementSize) / sizeof(kViewElementSize[0]) ==
              TypedArrayView::kDataView + 1);

// Backs every empty array made here; the engine never frees it.
uint8_t gEmptyBlock[8];

// Runs when the engine drops an array made over a malloc'd block; the context argument is unused.
void freeCopy(void* bytes, void*) {
    std::free(bytes);
}

// Any exception from the length getter is discarded.
uint32_t plainArrayLength(JSContextRef ctx, JSObjectRef array) {
    JSValueRef ignored = nullptr;
    JSValueRef length =
        JSObjectGetProperty(ctx, array, ScriptNameTable::get(kScriptNameLength), &ignored);
    return jsValueToUInt32(ctx, length);
}

JSValueRef plainArrayElement(JSContextRef ctx, JSObjectRef array, uint32_t i) {
    JSValueRef ignored = nullptr;
    return JSObjectGetPropertyAtIndex(ctx, array, i, &ignored);
}

}  // namespace

uint32_t typedArrayElementSize(uint32_t kind) {
    return kind < kTypedArrayNone ? kKinds[kind].elementSize : 0;
}

uint32_t typedArrayScriptTag(uint32_t kind) {
    return kind < kTypedArrayNone ? kKinds[kind].scriptTag : 0;
}

// Reverses typedArrayScriptTag, except that kScriptUint8Array maps back to plain Uint8 and never
// to Uint8Clamped. Unknown tags give none.
uint32_t scriptTagTypedArrayKind(uint32_t tag) {
    switch (tag) {
    case kScriptInt8Array: return kJSTypedArrayTypeInt8Array;
    case kScriptUint8Array: return kJSTypedArrayTypeUint8Array;
    case kScriptInt16Array: return kJSTypedArrayTypeInt16Array;
    case kScriptUint16Array: return kJSTypedArrayTypeUint16Array;
    case kScriptInt32Array: return kJSTypedArrayTypeInt32Array;
    case kScriptUint32Array: return kJSTypedArrayTypeUint32Array;
    case kScriptFloat32Array: return kJSTypedArrayTypeFloat32Array;
    case kScriptFloat64Array: return kJSTypedArrayTypeFloat64Array;
    case kScriptArrayBuffer: return kJSTypedArrayTypeArrayBuffer;
    default: return kTypedArrayNone;
    }
}

uint32_t typedArrayType(JSContextRef ctx, JSValueRef value) {
    // The engine answers "none" for any value that is no object; only words it need not see
    // are filtered here (one engine call less on every typed-array argument).
    uint64_t w = wordOf(value);
    // The shortcut applies only when value words are read directly; otherwise every non-null value
    // goes to the engine.
    if (w == 0 || (valueWordsDirect() && (w < 16 || detail::isNumberWord(w, gValueWords))))
        return kTypedArrayNone;
    JSValueRef exception = nullptr;
    uint32_t kind = JSValueGetTypedArrayType(ctx, value, &exception);
    if (exception) {
        reportFailure("Failed typedArrayType", ctx, exception);
        return kTypedArrayNone;
    }
    // Engine kinds past none fold into none, so the result either indexes kKinds or equals none.
    return kind < kTypedArrayNone ? kind : kTypedArrayNone;
}

// The caller must pass an object of the given kind, as typedArrayType found it, because value is
// cast to an object unchecked.
TypedArrayBytes readTypedArrayBytes(JSContextRef ctx, JSValueRef value, uint32_t kind) {
    TypedArrayBytes out;
    if (kind >= kTypedArrayNone)
        return out;
    JSObjectRef object = const_cast<JSObjectRef>(value);
    JSValueRef exception = nullptr;
    // Each engine call starts with a cleared exception slot. A thrown exception is reported and
    // the reads go on.
    auto settle = [&] {
        reportExceptionIfAny(ctx, exception);
        exception = nullptr;
    };
    if (kind == kTypedArrayBuffer) {
        out.byteLength = JSObjectGetArrayBufferByteLength(ctx, object, &exception);
        settle();
        out.bytes = JSObjectGetArrayBufferBytesPtr(ctx, object, &exception);
        settle();
    } else {
        out.byteLength = JSObjectGetTypedArrayByteLength(ctx, object, &exception);
        settle();
        size_t offset = JSObjectGetTypedArrayByteOffset(ctx, object, &exception);
        settle();
        void* base = JSObjectGetTypedArrayBytesPtr(ctx, object, &exception);
        settle();
        // The base pointer is treated as the start of the backing store, so the view's offset is
        // added. A four-element Float32Array at byteOffset 8 gives base + 8 and byteLength 16.
        out.bytes = base ? static_cast<uint8_t*>(base) + offset : nullptr;
    }
    // A missing pointer zeroes the length, so callers never see a length without bytes.
    if (!out.bytes)
        out.byteLength = 0;
    return out;
}

TypedArrayBytes readDataViewBytes(JSContextRef ctx, JSValueRef value) {
    TypedArrayBytes out;
    if (!value || !JSValueIsObject(ctx, value))
        return out;
    // Exceptions here only say the value is no DataView: nothing to report.
    JSValueRef exception = nullptr;
    JSObjectRef object = const_cast<JSObjectRef>(value);
    // The DataView test is an instanceof check against the global DataView constructor, looked up
    // on every call.
    JSValueRef constructor = JSObjectGetProperty(ctx, JSContextGetGlobalObject(ctx),
                                                 ScriptNameTable::get(kScriptNameDataView),
                                                 &exception);
    if (exception || !JSValueIsObject(ctx, constructor) ||
        !JSValueIsInstanceOfConstructor(ctx, value, const_cast<JSObjectRef>(constructor),
                                        &exception) ||
        exception)
        return out;
    // A failed read gives -1, which the range check refuses.
    auto number = [&](uint32_t name) {
        JSValueRef read = JSObjectGetProperty(ctx, object, ScriptNameTable::get(name), &exception);
        return exception ? -1.0 : JSValueToNumber(ctx, read, &exception);
    };
    JSValueRef buffer =
        JSObjectGetProperty(ctx, object, ScriptNameTable::get(kScriptNameBuffer), &exception);
    double offset = number(kScriptNameByteOffset);
    double length = number(kScriptNameByteLength);
    if (exception || typedArrayType(ctx, buffer) != kTypedArrayBuffer)
        return out;
    TypedArrayBytes whole = readTypedArrayBytes(ctx, buffer, kTypedArrayBuffer);
    double size = double(whole.byteLength);
    // Also refuses NaN, which fails every comparison.
    if (!whole.bytes || !(offset >= 0 && length >= 0 && offset <= size && length <= size - offset))
        return out;
    // Only ranges within the buffer reach here. Over a 16-byte buffer, offset 4 with length 8
    // passes, while offset 12 with length 8 fails because 8 > 16 - 12.
    out.bytes = static_cast<uint8_t*>(whole.bytes) + size_t(offset);
    out.byteLength = size_t(length);
    return out;
}

namespace {

// The array over block; the deallocator (when not null) frees block also when the engine refuses.
JSObjectRef makeTypedArrayOver(JSContextRef ctx, uint32_t kind, void* block, size_t byteLength,
                               JSTypedArrayBytesDeallocator deallocator) {
    JSValueRef exception = nullptr;
    JSObjectRef array;
    if (kind == kTypedArrayBuffer) {
        // The engine keeps block itself and passes it to deallocator when the array is collected.
        // With a null deallocator, the block's lifetime stays with the caller.
        array = JSObjectMakeArrayBufferWithBytesNoCopy(ctx, block, byteLength, deallocator,
                                                       nullptr, &exception);
    } else {
        array = JSObjectMakeTypedArrayWithBytesNoCopy(ctx, static_cast<JSTypedArrayType>(kind),
                                                      block, byteLength, deallocator, nullptr,
                                                      &exception);
    }
    if (exception || !array) {
        reportExceptionIfAny(ctx, exception);
        if (deallocator)
            std::free(block);
        return nullptr;
    }
    return array;
}

}  // namespace

JSObjectRef makeTypedArray(JSContextRef ctx, uint32_t kind, const void* bytes, size_t byteLength,
                           bool borrowed) {
    if (kind > kTypedArrayBuffer)
        return nullptr;
    // Every empty array shares gEmptyBlock with no deallocator, so nothing is allocated or freed
    // for it.
    if (byteLength == 0)
        return makeTypedArrayOver(ctx, kind, gEmptyBlock, 0, nullptr);
    // Borrowed bytes get no copy and no deallocator, so they must outlive the array.
    if (borrowed)
        return bytes ? makeTypedArrayOver(ctx, kind, const_cast<void*>(bytes), byteLength, nullptr) : nullptr;
    void* block = std::malloc(byteLength);
    if (!block)
        return nullptr;
    if (bytes)
        std::memcpy(block, bytes, byteLength);
    else
        std::memset(block, 0, byteLength);
    return makeTypedArrayOver(ctx, kind, block, byteLength, freeCopy);
}

// Takes ownership of block on every path. On success the engine frees it through freeCopy;
// otherwise it is freed here, or in makeTypedArrayOver when the engine refuses.
JSObjectRef adoptTypedArray(JSContextRef ctx, uint32_t kind, void* block, size_t byteLength) {
    if (kind > kTypedArrayBuffer || !block || byteLength == 0) {
        std::free(block);
        return makeTypedArray(ctx, kind, nullptr, 0, false);  // null for a kind that is none
    }
    return makeTypedArrayOver(ctx, kind, block, byteLength, freeCopy);
}

// ---------------------------------------------------------------------------------------------
// TypedArrayView

TypedArrayView::TypedArrayView(TypedArrayView&& other) noexcept {
    *this = std::move(other);
}

// clear() runs first, so this view's own write-back and owned block are settled before other's
// fields are taken. The exchanges leave other empty.
TypedArrayView& TypedArrayView::operator=(TypedArrayView&& other) noexcept {
    if (this != &other) {
        clear();
        bytes = std::exchange(other.bytes, nullptr);
        length = std::exchange(other.length, 0);
        viewKind = std::exchange(other.viewKind, kNone);
        ownsBytes = std::exchange(other.ownsBytes, false);
        writeBackToPlainArray = std::exchange(other.writeBackToPlainArray, false);
        writeContext = std::exchange(other.writeContext, nullptr);
        writeTarget = std::exchange(other.writeTarget, nullptr);
    }
    return *this;
}

TypedArrayView::~TypedArrayView() {
    clear();
}

void TypedArrayView::clear() {
    // Each byte goes back to the plain array element at the same index, as a number, before the
    // block is freed. Exceptions from the setter are discarded.
    if (writeBackToPlainArray && writeTarget && bytes) {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        for (uint64_t i = 0; i < length; ++i) {
            JSValueRef ignored = nullptr;
            JSObjectSetPropertyAtIndex(writeContext, writeTarget, static_cast<unsigned>(i),
                                       jsValueMakeNumber(writeContext, p[i]), &ignored);
        }
    }
    if (ownsBytes)
        std::free(bytes);
    bytes = nullptr;
    length = 0;
    viewKind = kNone;
    ownsBytes = false;
    writeBackToPlainArray = false;
    writeContext = nullptr;
    writeTarget = nullptr;
}

// Points into the engine's storage without taking ownership; the caller sets viewKind.
void TypedArrayView::readInPlace(JSContextRef ctx, JSValueRef value, uint32_t engineKind) {
    TypedArrayBytes read = readTypedArrayBytes(ctx, value, engineKind);
    bytes = read.bytes;
    length = read.byteLength;
}

TypedArrayView::Kind TypedArrayView::kindOf(uint32_t engineKind) {
    return engineKind < kTypedArrayNone ? kKinds[engineKind].viewKind : kNone;
}

// Bytes divided by the kind's element size: a 12-byte Float32 view gives 3.
uint64_t TypedArrayView::count() const {
    return length / kViewElementSize[viewKind];
}

// Typed arrays and ArrayBuffers are read in place, and any other value is tried as a DataView. A
// value that is neither leaves bytes null.
TypedArrayView TypedArrayView::fromValue(JSContextRef ctx, JSValueRef value) {
    TypedArrayView view;
    uint32_t kind = typedArrayType(ctx, value);
    if (kind == kTypedArrayNone) {
        TypedArrayBytes read = readDataViewBytes(ctx, value);
        if (read.bytes) {
            view.viewKind = kDataView;
            view.bytes = read.bytes;
            view.length = read.byteLength;
        }
        return view;
    }
    view.viewKind = kindOf(kind);
    view.readInPlace(ctx, value, kind);
    return view;
}

// Writes through the view reach the engine's storage directly; plain arrays give an empty view
// here.
TypedArrayView TypedArrayView::fromValueForWrite(JSContextRef ctx, JSValueRef value) {
    return fromValue(ctx, value);
}

// A typed array of exactly `engineKind` in place, or a plain array converted element by element
// into an owned block; anything else leaves the view empty (of its kind).
template <class Element, class Convert>
TypedArrayView TypedArrayView::numberList(JSContextRef ctx, JSValueRef value, uint32_t engineKind,
                                          Kind kind, Convert convert) {
    TypedArrayView view;
    view.viewKind = kind;
    uint32_t found = typedArrayType(ctx, value);
    // Only the exact kind is read in place. A Float64Array given to fromInt32Array gives an empty
    // kInt32 view.
    if (found == engineKind) {
        view.readInPlace(ctx, value, found);
    } else if (found == kTypedArrayNone && jsValueIsArray(ctx, value)) {
        JSObjectRef array = const_cast<JSObjectRef>(value);
        uint32_t n = plainArrayLength(ctx, array);
        // An empty plain array or a failed allocation returns a view with no bytes. The converted
        // block is owned by the view and is not written back.
        auto* block = n ? static_cast<Element*>(std::calloc(n, sizeof(Element))) : nullptr;
        if (!block)
            return view;
        for (uint32_t i = 0; i < n; ++i)
            block[i] = convert(jsValueToNumber(ctx, plainArrayElement(ctx, array, i)));
        view.bytes = block;
        view.length = static_cast<uint64_t>(n) * sizeof(Element);
        view.ownsBytes = true;
    }
    return view;
}

TypedArrayView TypedArrayView::fromInt32Array(JSContextRef ctx, JSValueRef value) {
    return numberList<int32_t>(ctx, value, kJSTypedArrayTypeInt32Array, kInt32, [](double d) {
        return static_cast<int32_t>(detail::truncateToInt64(d));
    });
}

TypedArrayView TypedArrayView::fromFloat32Array(JSContextRef ctx, JSValueRef value) {
    return numberList<float>(ctx, value, kJSTypedArrayTypeFloat32Array, kFloat32, [](double d) {
        // NaN fails d == d and becomes 0, so [1.5, NaN] gives the floats 1.5 and 0.
        return static_cast<float>(d == d ? d : 0.0);
    });
}

TypedArrayView TypedArrayView::fromUint8ArrayForWrite(JSContextRef ctx, JSValueRef value) {
    TypedArrayView view;
    view.viewKind = kUint8;
    uint32_t kind = typedArrayType(ctx, value);
    if (kind == kJSTypedArrayTypeUint8Array || kind == kJSTypedArrayTypeUint8ClampedArray) {
        view.readInPlace(ctx, value, kind);
    } else if (kind == kTypedArrayNone && jsValueIsArray(ctx, value)) {
        JSObjectRef array = const_cast<JSObjectRef>(value);
        uint32_t n = plainArrayLength(ctx, array);
        // The block starts zeroed and the array's elements are not read into it. clear() later
        // copies every byte into the array, so each element ends as the byte at its index.
        view.bytes = n ? std::calloc(n, 1) : nullptr;
        if (view.bytes) {
            view.length = n;
            view.ownsBytes = true;
            view.writeBackToPlainArray = true;
            view.writeContext = ctx;
            view.writeTarget = array;
        }
    }
    return view;
}

}  // namespace velmo
