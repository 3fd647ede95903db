#pragma once
// Script classes and the prototypes their objects share.
//
// A native's script object is an engine object of its class (the class gives it its name, its
// native as private data and the shared finalizer) whose prototype is a plain object holding the
// class's functions and value accessors, chained to the base class's prototype. The engine
// caches nothing about lookups through objects of classes with static tables: with the
// functions in such tables every `gl.drawElements` or `gl.TEXTURE_2D` searched the tables of
// the object's class and of each prototype's class before the property itself. With the tables
// moved into plain prototypes, a lookup is one pass over the object and an ordinary property
// read, and scripts extend or replace methods on the prototype as on any other.
//
// Each context gets its own prototypes, made on first use; they live as long as the context's
// engine. A class's constructor (makeScriptConstructor) has the prototype as its `prototype`
// and answers `instanceof` by the prototype chain.

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

class CoreObject;

// A value of a script class, read and written through accessor functions on the prototype.
// A value without a setter ignores writes, also in strict code.
struct ScriptStaticValue {
    const char* name;
    JSObjectCallAsFunctionCallback get;
    JSObjectCallAsFunctionCallback set;
    JSPropertyAttributes attributes;
};

inline constexpr JSStaticFunction kEndOfFunctions{nullptr, nullptr, 0};
inline constexpr ScriptStaticValue kEndOfValues{nullptr, nullptr, nullptr, 0};

// A script class from constexpr tables (either may be null, each ends with its end entry) with
// the shared finalizer; `parent` is the base class, whose prototype the class's prototype
// extends. The tables must outlive the class; static constexpr arrays do.
JSClassRef makeScriptClass(const char* name, const JSStaticFunction* functions,
                           const ScriptStaticValue* values, JSClassRef parent = nullptr);

// The class's prototype in the context, made on first use; null for a class makeScriptClass
// did not make.
JSObjectRef scriptPrototype(JSContextRef context, JSClassRef cls);

// A new object of the class with the native as private data and the class's prototype.
JSObjectRef makeScriptObject(JSContextRef context, JSClassRef cls, CoreObject* native);

// The class's constructor in the context: `new` calls `construct`, its `prototype` is the
// class's prototype (read-only), and `x instanceof` it looks for that prototype in x's chain.
JSObjectRef makeScriptConstructor(JSContextRef context, JSClassRef cls,
                                  JSObjectCallAsConstructorCallback construct);

}  // namespace velmo
