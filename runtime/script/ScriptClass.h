#pragma once
// The boilerplate of a script-visible native class, written once. A class derives from
// ScriptClass<Self, Base> instead of Base, names itself with VELMO_NATIVE_CLASS(Self, Base) as
// before, and defines `static JSClassRef scriptClass()` in its binding file with
// defineScriptClass:
//
//     class Image : public ScriptClass<Image> {
//         VELMO_NATIVE_CLASS(Image, CoreObject)
//         static JSClassRef scriptClass();
//         ...
//     };
//     JSClassRef Image::scriptClass() {
//         return defineScriptClass("Image", kImageFunctions, kImageValues);
//     }
//
// The native's script object is then made of that class whenever the native is first handed to
// scripts (createScriptObject), and the class itself once per process.

#include <JavaScriptCore/JavaScript.h>

#include "runtime/script/CoreObject.h"
#include "runtime/script/ScriptBinding.h"

namespace velmo {

template <class Self, class Base = CoreObject>
class ScriptClass : public Base {
public:
    void createScriptObject(JSContextRef context) override {
        bindScriptObject(context, Self::scriptClass(), static_cast<Self*>(this));
    }

protected:
    using Base::Base;

    // Self's script class, made on the first call (the engine keeps classes for the process).
    static JSClassRef defineScriptClass(const char* name, const JSStaticFunction* functions = nullptr,
                                        const ScriptStaticValue* values = nullptr,
                                        JSClassRef parent = nullptr) {
        static JSClassRef cls = makeScriptClass(name, functions, values, parent);
        return cls;
    }
};

}  // namespace velmo
