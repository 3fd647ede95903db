/*
 * Keeps a process-wide registry of script classes (their function and value tables and parent)
 * and, for each global context, the prototype objects built from those tables on first request.
 * scriptPrototype finds the class and the context's table under the mutex, builds what is missing
 * with the mutex released, then stores the prototype; makeScriptObject and makeScriptConstructor
 * both go through it. A context's table is owned by a protected anchor object whose finalizer
 * removes it from the registry and deletes it. Accessors are defined through the
 * Object.defineProperty captured when the table is made, and constructors get a class whose
 * hasInstance walks the prototype chain.
 */
#include "runtime/script/ScriptPrototypes.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/script/CoreObject.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ValueWords.h"

namespace velmo {

namespace {

// Filled by makeScriptClass; functions and values point at the caller's tables and are walked
// until an entry whose name is null.
struct ClassRecord {
    const JSStaticFunction* functions;
    const ScriptStaticValue* values;
    JSClassRef parent;
    // One constructor class per construct callback (in practice one per class).
    std::vector<std::pair<JSObjectCallAsConstructorCallback, JSClassRef>> constructorClasses;
};

// One context's prototypes. Owned by the anchor, a protected object of the context: the anchor
// is finalized only when the context's engine goes, and its finalizer takes the table out of
// the registry, so a later context at the same address never finds it.
struct ContextPrototypes {
    JSGlobalContextRef context = nullptr;
    // Protected once found, so it stays callable after scripts replace Object.defineProperty; null
    // if the read failed, and then no accessors are defined.
    JSObjectRef defineProperty = nullptr;
    std::unordered_map<JSClassRef, JSObjectRef> prototypes;
};

// Engine calls can run finalizers (which take the mutex) on this thread, so the mutex is never
// held across one.
struct Registry {
    std::mutex mutex;
    std::unordered_map<JSClassRef, ClassRecord> classes;
    std::unordered_map<JSGlobalContextRef, ContextPrototypes*> contexts;

    static Registry& get() {
        // Allocated and never freed, so no static destructor tears the registry down.
        static Registry* registry = new Registry;
        return *registry;
    }
};

void finalizeAnchor(JSObjectRef anchor) {
    // The private data is the table that makeContextTable gave the anchor.
    auto* table = static_cast<ContextPrototypes*>(JSObjectGetPrivate(anchor));
    if (!table)
        return;
    Registry& r = Registry::get();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.contexts.find(table->context);
        // Erases only while the entry still names this table, so a newer table registered for the
        // same context address stays.
        if (it != r.contexts.end() && it->second == table)
            r.contexts.erase(it);
    }
    delete table;
}

JSClassRef anchorClass() {
    static JSClassRef cls = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "ScriptPrototypes";
        definition.attributes = kJSClassAttributeNoAutomaticPrototype;
        definition.finalize = finalizeAnchor;
        return JSClassCreate(&definition);
    }();
    return cls;
}

ContextPrototypes* makeContextTable(JSContextRef ctx, JSGlobalContextRef global) {
    auto* table = new ContextPrototypes;
    table->context = global;
    JSObjectRef anchor = JSObjectMake(ctx, anchorClass(), table);
    // The protect keeps the anchor, and so the table, alive until the engine finalizes it.
    JSValueProtect(ctx, anchor);
    // Taken once, before any game script could replace it.
    JSObjectRef object = const_cast<JSObjectRef>(
        JSObjectGetProperty(ctx, JSContextGetGlobalObject(ctx), JsString("Object").get(), nullptr));
    // Neither read passes an exception slot; a failed read or a non-object leaves defineProperty
    // null.
    if (object && jsValueIsObject(ctx, object)) {
        JSValueRef define = JSObjectGetProperty(ctx, object, JsString("defineProperty").get(), nullptr);
        if (define && jsValueIsObject(ctx, define)) {
            table->defineProperty = const_cast<JSObjectRef>(define);
            JSValueProtect(ctx, define);
        }
    }
    Registry& r = Registry::get();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.contexts[global] = table;
    return table;
}

JSValueRef ignoreWrite(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                       JSValueRef*) {
    return jsValueMakeUndefined(ctx);
}

void defineAccessor(JSContextRef ctx, const ContextPrototypes& table, JSObjectRef prototype,
                    const ScriptStaticValue& value) {
    if (!table.defineProperty)
        return;
    JsString name(value.name);
    JSObjectRef descriptor = JSObjectMake(ctx, nullptr, nullptr);
    auto set = [&](const char* key, JSValueRef v) {
        JSObjectSetProperty(ctx, descriptor, JsString(key).get(), v, kJSPropertyAttributeNone,
                            nullptr);
    };
    set("get", JSObjectMakeFunctionWithCallback(ctx, name.get(), value.get));
    set("set", JSObjectMakeFunctionWithCallback(ctx, name.get(), value.set ? value.set : ignoreWrite));
    set("enumerable", jsValueMakeBool(ctx, !(value.attributes & kJSPropertyAttributeDontEnum)));
    set("configurable", jsValueMakeBool(ctx, !(value.attributes & kJSPropertyAttributeDontDelete)));
    JSValueRef args[] = {prototype, JSValueMakeString(ctx, name.get()), descriptor};
    // Calls defineProperty(prototype, name, descriptor) with no this and no exception slot, so a
    // failed definition leaves no trace.
    JSObjectCallAsFunction(ctx, table.defineProperty, nullptr, 3, args, nullptr);
}

JSObjectRef makePrototype(JSContextRef ctx, const ContextPrototypes& table,
                          const ClassRecord& record) {
    JSObjectRef prototype = JSObjectMake(ctx, nullptr, nullptr);
    // Protected because only the context's table refers to it from native code.
    JSValueProtect(ctx, prototype);
    if (record.parent) {
        // The parent's prototype comes through scriptPrototype, built first if needed; an
        // unregistered parent leaves the default chain.
        if (JSObjectRef base = scriptPrototype(ctx, record.parent))
            JSObjectSetPrototype(ctx, prototype, base);
    }
    // Functions become data properties keeping their table attributes.
    for (const JSStaticFunction* f = record.functions; f && f->name; ++f) {
        JsString name(f->name);
        JSObjectSetProperty(ctx, prototype, name.get(),
                            JSObjectMakeFunctionWithCallback(ctx, name.get(), f->callAsFunction),
                            f->attributes, nullptr);
    }
    for (const ScriptStaticValue* v = record.values; v && v->name; ++v)
        defineAccessor(ctx, table, prototype, *v);
    return prototype;
}

// OrdinaryHasInstance: the constructor's prototype anywhere in the value's chain.
bool hasScriptInstance(JSContextRef ctx, JSObjectRef constructor, JSValueRef value, JSValueRef*) {
    if (!jsValueIsObject(ctx, value))
        return false;
    // Read on each check, so the constructor's current prototype property is compared by identity;
    // a non-object there matches nothing in the chain.
    JSValueRef prototype =
        JSObjectGetProperty(ctx, constructor, JsString("prototype").get(), nullptr);
    // Starts at the value's prototype, not the value itself, as instanceof does.
    JSValueRef p = JSObjectGetPrototype(ctx, const_cast<JSObjectRef>(value));
    while (jsValueIsObject(ctx, p)) {
        if (p == prototype)
            return true;
        p = JSObjectGetPrototype(ctx, const_cast<JSObjectRef>(p));
    }
    return false;
}

// Null for unregistered classes, which makeScriptConstructor then answers with the engine's plain
// constructor.
JSClassRef constructorClass(JSClassRef cls, JSObjectCallAsConstructorCallback construct) {
    Registry& r = Registry::get();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.classes.find(cls);
        if (it == r.classes.end())
            return nullptr;
        for (const auto& [callback, made] : it->second.constructorClasses) {
            if (callback == construct)
                return made;
        }
    }
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.attributes = kJSClassAttributeNoAutomaticPrototype;
    definition.callAsConstructor = construct;
    definition.hasInstance = hasScriptInstance;
    // Created with the mutex released, as the Registry rule asks of engine calls.
    JSClassRef made = JSClassCreate(&definition);
    std::lock_guard<std::mutex> lock(r.mutex);
    r.classes[cls].constructorClasses.emplace_back(construct, made);
    return made;
}

}  // namespace

JSClassRef makeScriptClass(const char* name, const JSStaticFunction* functions,
                           const ScriptStaticValue* values, JSClassRef parent) {
    // No static tables and no parent class in the engine: the prototypes hold what they held,
    // and the finalizer runs once per object.
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = name;
    definition.attributes = kJSClassAttributeNoAutomaticPrototype;
    definition.finalize = finalizeScriptObject;
    JSClassRef cls = JSClassCreate(&definition);
    Registry& r = Registry::get();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The tables are kept only as pointers, so they must outlive the class.
    r.classes[cls] = ClassRecord{functions, values, parent, {}};
    return cls;
}

JSObjectRef scriptPrototype(JSContextRef ctx, JSClassRef cls) {
    JSGlobalContextRef global = JSContextGetGlobalContext(ctx);
    Registry& r = Registry::get();
    const ClassRecord* record = nullptr;
    ContextPrototypes* table = nullptr;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto c = r.classes.find(cls);
        if (c == r.classes.end())
            return nullptr;
        // The pointer stays valid after unlocking: unordered_map inserts never move elements, and
        // classes are never erased here.
        record = &c->second;
        auto t = r.contexts.find(global);
        if (t != r.contexts.end()) {
            table = t->second;
            auto p = table->prototypes.find(cls);
            if (p != table->prototypes.end())
                return p->second;
        }
    }
    // The first class used in this context makes its table, anchor and defineProperty capture.
    if (!table)
        table = makeContextTable(ctx, global);
    // Built unlocked, because makePrototype calls the engine and, for a parent, scriptPrototype
    // again, which takes the mutex.
    JSObjectRef prototype = makePrototype(ctx, *table, *record);
    std::lock_guard<std::mutex> lock(r.mutex);
    // emplace does not overwrite an entry already stored for cls.
    table->prototypes.emplace(cls, prototype);
    return prototype;
}

JSObjectRef makeScriptObject(JSContextRef ctx, JSClassRef cls, CoreObject* native) {
    JSObjectRef object = JSObjectMake(ctx, cls, native);
    // A failed JSObjectMake skips the lookup; an unregistered class keeps the engine's default
    // prototype.
    if (JSObjectRef prototype = object ? scriptPrototype(ctx, cls) : nullptr)
        JSObjectSetPrototype(ctx, object, prototype);
    return object;
}

JSObjectRef makeScriptConstructor(JSContextRef ctx, JSClassRef cls,
                                  JSObjectCallAsConstructorCallback construct) {
    // A null cls, or one makeScriptClass did not make, falls back to the engine's own constructor
    // object.
    JSClassRef made = cls ? constructorClass(cls, construct) : nullptr;
    if (!made)
        return JSObjectMakeConstructor(ctx, cls, construct);
    // An instance of the constructor class: new calls construct and instanceof calls
    // hasScriptInstance.
    JSObjectRef constructor = JSObjectMake(ctx, made, nullptr);
    // Read-only, hidden and undeletable; this may be the call that first builds the context's
    // prototype.
    JSObjectSetProperty(ctx, constructor, JsString("prototype").get(), scriptPrototype(ctx, cls),
                        kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum |
                            kJSPropertyAttributeDontDelete,
                        nullptr);
    return constructor;
}

}  // namespace velmo
