#pragma once
// Binding native classes and functions to scripts.
//
// HOW TO EXPOSE A NATIVE CLASS
//
// 1. The native derives from CoreObject (or a subclass) through ScriptClass (ScriptClass.h),
//    which makes its script object of its class, and names itself first thing:
//
//        class Image : public ScriptClass<Image> {          // ScriptClass<Image, Base>
//            VELMO_NATIVE_CLASS(Image, CoreObject)
//            static JSClassRef scriptClass();                  // made once, see step 3
//            int width() const;
//            void setWidth(int32_t w);
//            bool decode(const std::string& src, ScriptFunctionHolder* onDone);
//            ...
//        };
//
//    The implementation takes and returns native types only; it knows nothing of the engine.
//
// 2. Beside the implementation, one constexpr table per class declares each exposed member
//    once; a template thunk per member converts the arguments, calls, converts the result:
//
//        constexpr JSStaticFunction kImageFunctions[] = {
//            bindFunction<&Image::decode>("decode"),
//            bindFunction<&imageToDataUrl>("toDataURL"),   // a free function (Image&, ...)
//            kEndOfFunctions,
//        };
//        constexpr ScriptStaticValue kImageValues[] = {
//            bindValue<&Image::width, &Image::setWidth>("width"),
//            bindValue<&Image::complete>("complete"),      // no setter: read-only
//            kEndOfValues,
//        };
//
//    A bound function is a member function, a free function whose first parameter is the
//    native (`Image&`: "this" must be an Image), or a plain free function (no "this" needed;
//    the velmo_native table's form, with bindPlainFunction into a ScriptFunctionEntry table).
//    A captureless lambda works too: bindFunction<+[](Image& i, int32_t x) { ... }>("f").
//
// 3. The class is made once per process with the shared finalizer, and each context gets a
//    constructor stored on the target object under the class name. The functions and values
//    live on the class's prototype in each context (ScriptPrototypes.h):
//
//        JSClassRef Image::scriptClass() {
//            return defineScriptClass("Image", kImageFunctions, kImageValues);
//        }
//        ScriptConstructor(ctx, Image::scriptClass(), "Image", scriptConstructor<&Image::create>)
//            .installOn(target);        // or throwNotAConstructor for classes scripts can't new
//
//    `scriptConstructor<&Image::create>` calls a factory returning a new native (with its one
//    creator reference, which the script object takes over) and attaches the object.
//
// WHAT THE THUNKS GUARANTEE (the adapter rules; bindings never throw)
// - "this" must carry a native of the bound class (or a subclass): any other object, or one
//   whose native is gone, makes the call do nothing and return undefined. A native of the wrong
//   class is never reinterpreted.
// - Arguments by position; a position past the end reads as no value. Conversions by parameter
//   type, in one place (readArg below):
//     bool                  ToBoolean; missing false
//     int32_t, uint32_t     number truncated toward zero to 64 bits, low 32 bits (NaN 0);
//                           missing 0; 0xFFFFFFFF stays all ones
//     int64_t               number truncated toward zero, saturating (NaN 0)
//     double, float         number, NaN 0; float narrowed; missing 0
//     std::string           ToString as UTF-8 (NUL and non-BMP characters kept); missing
//                           "undefined"
//     ScriptWtf8Text        the same as WTF-8: lone surrogates kept too (JsString.h)
//     JSValueRef            the value itself; missing undefined
//     ScriptValue           by the value's own type (jsValueToScriptValue)
//     CoreObject*           toCoreObject: a native, or a holder for a plain object/function
//     ScriptFunctionHolder* a function's holder; anything else null
//     T* (a native class)   the object's native when it is a T (or derives from it), else null
//     ScriptBytes           any typed array, ArrayBuffer or DataView in place; else empty
//     ScriptFloat32List     a Float32Array in place or a plain array converted; else empty
//     ScriptInt32List       an Int32Array in place or a plain array converted; else empty
//     ScriptWritableBytes   any typed array, ArrayBuffer or DataView in place, for writing
//     ScriptWritableUint8   a Uint8Array / Uint8ClampedArray in place, or a plain array
//                           written back element by element when the call ends
//     const ScriptCall&     the whole call (context, this, argc, argv), as the only parameter:
//                           for functions whose arguments vary in number or kind
//   Natives passed as arguments are held for the length of the call; references that
//   toCoreObject hands out are dropped when it returns: a callee that keeps one takes its own.
// - Results: void undefined; bool a boolean; arithmetic a number; std::string, string_view a
//   string; const char* a string or null; ScriptValue converted (and released); JSValueRef as
//   is; a native pointer or ObjectRef its script object (made on first hand-out) or null.
//
// COSTS (bench/runtime/script measures them beside bare callbacks): a trivial bound call costs what a
// bare callback costs; numbers and booleans cross without engine calls; each string, object
// test or typed-array read is one or more engine calls (tens of ns each), so hot paths batch.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runtime/script/CoreObject.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptConvert.h"
#include "runtime/script/ScriptHolder.h"
#include "runtime/script/ScriptObject.h"
#include "runtime/script/ScriptPrototypes.h"
#include "runtime/script/ScriptValue.h"
#include "runtime/script/TypedArray.h"
#include "runtime/script/ValueWords.h"

namespace velmo {

// The raw view of one call.
struct ScriptCall {
    JSContextRef context;
    JSObjectRef thisObject;
    size_t argc;
    const JSValueRef* argv;

    // The word at a position; 0 (no value) past the end.
    JSValueRef arg(size_t i) const { return i < argc ? argv[i] : nullptr; }
};

// Distinct argument kinds over TypedArrayView (see the table above).
struct ScriptBytes : TypedArrayView {
    ScriptBytes(TypedArrayView&& v) : TypedArrayView(std::move(v)) {}
};
struct ScriptWritableBytes : TypedArrayView {
    ScriptWritableBytes(TypedArrayView&& v) : TypedArrayView(std::move(v)) {}
};
struct ScriptFloat32List : TypedArrayView {
    ScriptFloat32List(TypedArrayView&& v) : TypedArrayView(std::move(v)) {}
};
struct ScriptInt32List : TypedArrayView {
    ScriptInt32List(TypedArrayView&& v) : TypedArrayView(std::move(v)) {}
};
struct ScriptWritableUint8 : TypedArrayView {
    ScriptWritableUint8(TypedArrayView&& v) : TypedArrayView(std::move(v)) {}
};

// A string argument that keeps what UTF-8 cannot carry: `text` is WTF-8 (see the table above).
struct ScriptWtf8Text {
    std::string text;
};

namespace binding {

template <class>
inline constexpr bool kUnsupported = false;

template <class T>
struct IsObjectRef : std::false_type {};
template <class T>
struct IsObjectRef<ObjectRef<T>> : std::true_type {};

template <class T>
inline constexpr bool kIsNativePointer =
    std::is_pointer_v<T> && std::is_base_of_v<CoreObject, std::remove_cv_t<std::remove_pointer_t<T>>>;

// -- Arguments: one conversion per parameter type. Returns what the call frame holds.
template <class P>
auto readArg(const ScriptCall& call, size_t i) {
    using T = std::remove_cvref_t<P>;
    JSContextRef ctx = call.context;
    JSValueRef v = call.arg(i);
    if constexpr (std::is_same_v<T, bool>) {
        return jsValueToBool(ctx, v);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return jsValueToInt32(ctx, v);
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        return jsValueToUInt32(ctx, v);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return jsValueToInt64(ctx, v);
    } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
        double d = jsValueToNumber(ctx, v);
        return static_cast<T>(d == d ? d : 0.0);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return jsValueToUtf8(ctx, v);
    } else if constexpr (std::is_same_v<T, ScriptWtf8Text>) {
        ScriptWtf8Text wtf8;
        jsValueToWtf8Within(ctx, v, SIZE_MAX, wtf8.text);
        return wtf8;
    } else if constexpr (std::is_same_v<T, JSValueRef>) {
        return v ? v : jsValueMakeUndefined(ctx);
    } else if constexpr (std::is_same_v<T, ScriptValue>) {
        return jsValueToScriptValue(ctx, v);
    } else if constexpr (kIsNativePointer<T>) {
        using N = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (std::is_same_v<N, CoreObject>) {
            return ObjectRef<CoreObject>::adopt(toCoreObject(ctx, v));
        } else if constexpr (std::is_same_v<N, ScriptFunctionHolder>) {
            return ObjectRef<ScriptFunctionHolder>::adopt(toScriptFunctionHolder(ctx, v));
        } else {
            N* native = jsValueIsObject(ctx, v) ? nativeOf<N>(const_cast<JSObjectRef>(v)) : nullptr;
            return ObjectRef<N>(native);
        }
    } else if constexpr (std::is_same_v<T, ScriptBytes>) {
        return ScriptBytes(TypedArrayView::fromValue(ctx, v));
    } else if constexpr (std::is_same_v<T, ScriptWritableBytes>) {
        return ScriptWritableBytes(TypedArrayView::fromValueForWrite(ctx, v));
    } else if constexpr (std::is_same_v<T, ScriptFloat32List>) {
        return ScriptFloat32List(TypedArrayView::fromFloat32Array(ctx, v));
    } else if constexpr (std::is_same_v<T, ScriptInt32List>) {
        return ScriptInt32List(TypedArrayView::fromInt32Array(ctx, v));
    } else if constexpr (std::is_same_v<T, ScriptWritableUint8>) {
        return ScriptWritableUint8(TypedArrayView::fromUint8ArrayForWrite(ctx, v));
    } else if constexpr (std::is_same_v<T, ScriptCall>) {
        return call;
    } else {
        static_assert(kUnsupported<T>, "no script conversion for this parameter type");
    }
}

// What the callee receives from the frame's holder.
template <class P, class H>
decltype(auto) passArg(H& held) {
    if constexpr (IsObjectRef<H>::value)
        return held.get();
    else if constexpr (std::is_reference_v<P>)
        return static_cast<H&>(held);
    else
        return static_cast<H&&>(held);
}

// -- Results
template <class R>
JSValueRef makeResult(JSContextRef ctx, R&& r) {
    using T = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<T, bool>) {
        return jsValueMakeBool(ctx, r);
    } else if constexpr (std::is_arithmetic_v<T>) {
        return jsValueMakeNumber(ctx, static_cast<double>(r));
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
        return makeJsStringValue(ctx, r.data(), r.size());
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return r ? makeJsStringValue(ctx, std::string_view(r)) : jsValueMakeNull(ctx);
    } else if constexpr (std::is_same_v<T, ScriptValue>) {
        return scriptValueToJsValue(ctx, r);
    } else if constexpr (std::is_same_v<T, JSValueRef> || std::is_same_v<T, JSObjectRef>) {
        return r ? static_cast<JSValueRef>(r) : jsValueMakeUndefined(ctx);
    } else if constexpr (kIsNativePointer<T>) {
        JSObjectRef object = getScriptObject(ctx, r);
        return object ? object : jsValueMakeNull(ctx);
    } else if constexpr (IsObjectRef<T>::value) {
        JSObjectRef object = getScriptObject(ctx, r.get());
        return object ? object : jsValueMakeNull(ctx);
    } else {
        static_assert(kUnsupported<T>, "no script conversion for this result type");
    }
}

// -- The shapes of bound functions
enum class Shape { Member, FreeWithSelf, Plain };

template <class R, class... A>
struct FreeTraits {
    static constexpr Shape shape = Shape::Plain;
    using Self = void;
    using Result = R;
    using Args = std::tuple<A...>;
};
template <class R, class X, class... A>
    requires std::is_base_of_v<CoreObject, X>
struct FreeTraits<R, X&, A...> {
    static constexpr Shape shape = Shape::FreeWithSelf;
    using Self = X;
    using Result = R;
    using Args = std::tuple<A...>;
};

template <class F>
struct Traits;
template <class R, class... A>
struct Traits<R (*)(A...)> : FreeTraits<R, A...> {};
template <class R, class... A>
struct Traits<R (*)(A...) noexcept> : FreeTraits<R, A...> {};
template <class R, class C, class... A>
struct MemberTraits {
    static_assert(std::is_base_of_v<CoreObject, C>, "bound members must belong to a native class");
    static constexpr Shape shape = Shape::Member;
    using Self = C;
    using Result = R;
    using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct Traits<R (C::*)(A...)> : MemberTraits<R, C, A...> {};
template <class R, class C, class... A>
struct Traits<R (C::*)(A...) const> : MemberTraits<R, C, A...> {};
template <class R, class C, class... A>
struct Traits<R (C::*)(A...) noexcept> : MemberTraits<R, C, A...> {};
template <class R, class C, class... A>
struct Traits<R (C::*)(A...) const noexcept> : MemberTraits<R, C, A...> {};

// Reads the arguments in order into the frame, then calls.
template <auto Fn, class T, class Self, size_t... I>
typename T::Result invoke(const ScriptCall& call, Self* self, std::index_sequence<I...>) {
    using Args = typename T::Args;
    std::tuple<decltype(readArg<std::tuple_element_t<I, Args>>(call, I))...> held{
        readArg<std::tuple_element_t<I, Args>>(call, I)...};
    if constexpr (T::shape == Shape::Member)
        return (self->*Fn)(passArg<std::tuple_element_t<I, Args>>(std::get<I>(held))...);
    else if constexpr (T::shape == Shape::FreeWithSelf)
        return Fn(*self, passArg<std::tuple_element_t<I, Args>>(std::get<I>(held))...);
    else
        return Fn(passArg<std::tuple_element_t<I, Args>>(std::get<I>(held))...);
}

template <class T>
using ArgIndices = std::make_index_sequence<std::tuple_size_v<typename T::Args>>;

template <auto Fn>
JSValueRef call(const ScriptCall& c) {
    using T = Traits<decltype(Fn)>;
    typename T::Self* self = nullptr;
    if constexpr (T::shape != Shape::Plain) {
        self = nativeOf<typename T::Self>(c.thisObject);
        if (!self)
            return jsValueMakeUndefined(c.context);
    }
    if constexpr (std::is_void_v<typename T::Result>) {
        invoke<Fn, T>(c, self, ArgIndices<T>{});
        return jsValueMakeUndefined(c.context);
    } else {
        return makeResult(c.context, invoke<Fn, T>(c, self, ArgIndices<T>{}));
    }
}

}  // namespace binding

// ---------------------------------------------------------------------------------------------
// Thunks: the engine's callbacks, one instantiation per bound function.

template <auto Fn>
JSValueRef scriptFunction(JSContextRef ctx, JSObjectRef, JSObjectRef thisObject, size_t argc,
                          const JSValueRef argv[], JSValueRef*) {
    return binding::call<Fn>(ScriptCall{ctx, thisObject, argc, argv});
}

// A getter, the get function of an accessor: Fn takes no arguments besides the native.
template <auto Fn>
JSValueRef scriptGetter(JSContextRef ctx, JSObjectRef, JSObjectRef thisObject, size_t,
                        const JSValueRef[], JSValueRef*) {
    static_assert(binding::Traits<decltype(Fn)>::shape != binding::Shape::Plain,
                  "a getter needs a native");
    return binding::call<Fn>(ScriptCall{ctx, thisObject, 0, nullptr});
}

// A setter, the set function of an accessor: Fn takes the new value. An object without a
// native ignores the write.
template <auto Fn>
JSValueRef scriptSetter(JSContextRef ctx, JSObjectRef, JSObjectRef thisObject, size_t argc,
                        const JSValueRef argv[], JSValueRef*) {
    static_assert(binding::Traits<decltype(Fn)>::shape != binding::Shape::Plain,
                  "a setter needs a native");
    binding::call<Fn>(ScriptCall{ctx, thisObject, argc ? 1u : 0u, argv});
    return jsValueMakeUndefined(ctx);
}

// A constructor: Factory returns a new native (its one reference passes to the script object)
// of a class with a static scriptClass(). A factory that gives null leaves an object of the
// class without a native, on which every function does nothing.
template <auto Factory>
JSObjectRef scriptConstructor(JSContextRef ctx, JSObjectRef, size_t argc, const JSValueRef argv[],
                              JSValueRef*) {
    using T = binding::Traits<decltype(Factory)>;
    using Native = std::remove_pointer_t<typename T::Result>;
    static_assert(T::shape == binding::Shape::Plain && binding::kIsNativePointer<typename T::Result>,
                  "a factory is a plain function returning a new native");
    ScriptCall c{ctx, nullptr, argc, argv};
    Native* native = binding::invoke<Factory, T>(c, static_cast<void*>(nullptr),
                                                 binding::ArgIndices<T>{});
    JSObjectRef object = makeScriptObject(ctx, Native::scriptClass(), native);
    if (native) {
        native->attachScriptObject(ctx, object);
        native->release();
    }
    return object;
}

// -- Table entries

template <auto Fn>
constexpr JSStaticFunction bindFunction(const char* name,
                                        JSPropertyAttributes attributes = kJSPropertyAttributeNone) {
    return {name, &scriptFunction<Fn>, attributes};
}

template <auto Get, auto Set = nullptr>
constexpr ScriptStaticValue bindValue(const char* name,
                                      JSPropertyAttributes attributes = kJSPropertyAttributeNone) {
    if constexpr (std::is_null_pointer_v<decltype(Set)>)
        return {name, &scriptGetter<Get>, nullptr, attributes | kJSPropertyAttributeReadOnly};
    else
        return {name, &scriptGetter<Get>, &scriptSetter<Set>, attributes};
}

// A 16-byte entry for plain function tables (ScriptObject::defineFunctions).
template <auto Fn>
constexpr ScriptFunctionEntry bindPlainFunction(const char* name) {
    return {name, &scriptFunction<Fn>};
}

}  // namespace velmo
