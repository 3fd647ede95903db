#pragma once
// ScriptObject: a {context, value} pair and the small operations that read and write properties
// and call functions with one failure rule. None of them throws into native code: a failed read
// gives the word 0, a failed write leaves the object as it was, a failed call gives the word 0.
// Operations with an exception slot store the exception there when the caller passes one;
// otherwise they print their message ("Failed to get property", "Failed to set property",
// "Failed toString") and the exception's text on standard output.
//
// The value word is not protected: a ScriptObject kept in heap memory while the engine may
// collect must hold something that keeps the value alive (a ScriptHolder, a protect).

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <string>

namespace velmo {

// The 16-byte plain function table entry: installed as function properties on a plain object
// (the velmo_native object, the file-system object), with its entry count.
struct ScriptFunctionEntry {
    const char* name;
    JSObjectCallAsFunctionCallback callback;
};
static_assert(sizeof(ScriptFunctionEntry) == 16);

struct ScriptObject {
    JSContextRef context = nullptr;
    JSValueRef value = nullptr;

    JSObjectRef object() const { return const_cast<JSObjectRef>(value); }
    bool isObject() const;
    bool isFunction() const;

    // Reads a property; the word 0 on failure (also when the value is no object).
    ScriptObject getProperty(const char* name, JSValueRef* exception = nullptr) const;
    ScriptObject getProperty(JSStringRef name, JSValueRef* exception = nullptr) const;
    ScriptObject getPropertyAtIndex(unsigned index, JSValueRef* exception = nullptr) const;

    // Writes a property without attributes; false on failure.
    bool setProperty(const char* name, JSValueRef v, JSValueRef* exception = nullptr) const;
    bool setProperty(JSStringRef name, JSValueRef v, JSValueRef* exception = nullptr) const;
    // The same with the do-not-enumerate attribute.
    bool setPropertyDontEnum(const char* name, JSValueRef v,
                             JSValueRef* exception = nullptr) const;
    bool setPropertyAtIndex(unsigned index, JSValueRef v, JSValueRef* exception = nullptr) const;

    // The value's ToString, retained for the caller; on failure the empty name string, retained.
    JSStringRef toJsString(JSValueRef* exception = nullptr) const;
    // The engine's JSON text with indent 0; "" on failure.
    std::string toJSON(JSValueRef* exception = nullptr) const;

    // Calls the value as a function; the word 0 when it is none or throws.
    ScriptObject callAsFunction(JSObjectRef thisObject, size_t argc, const JSValueRef argv[],
                                JSValueRef* exception = nullptr) const;
    // Calls the named property with this value as this; only when the property is a function,
    // else the word 0 without a report.
    ScriptObject callMethod(const char* name, size_t argc, const JSValueRef argv[],
                            JSValueRef* exception = nullptr) const;
    ScriptObject callAsConstructor(size_t argc, const JSValueRef argv[],
                                   JSValueRef* exception = nullptr) const;

    // For each entry, a function named after it set as the property of that name.
    void defineFunctions(const ScriptFunctionEntry* table, size_t count) const;

    static ScriptObject makePlain(JSContextRef context);
    static ScriptObject makeArray(JSContextRef context, size_t count, const JSValueRef words[]);
};
static_assert(sizeof(ScriptObject) == 16);

// A script class's constructor: made from the class and a construct callback and stored on a
// target object under the class name. Classes that scripts may not construct use
// throwNotAConstructor.
class ScriptConstructor {
public:
    ScriptConstructor(JSContextRef context, JSClassRef cls, const char* className,
                      JSObjectCallAsConstructorCallback construct);
    ~ScriptConstructor();
    ScriptConstructor(const ScriptConstructor&) = delete;
    ScriptConstructor& operator=(const ScriptConstructor&) = delete;

    // Sets the constructor on the target under the class name; false on failure.
    bool installOn(JSObjectRef target) const;
    JSObjectRef constructor() const { return ctor; }

private:
    JSContextRef context;
    JSObjectRef ctor;
    JSStringRef className;
};

// The construct callback of classes scripts may not construct: the exception is the string
// "TypeError: function is not a constructor" (a string, not an Error object); no object.
JSObjectRef throwNotAConstructor(JSContextRef context, JSObjectRef constructor, size_t argc,
                                 const JSValueRef argv[], JSValueRef* exception);

}  // namespace velmo
