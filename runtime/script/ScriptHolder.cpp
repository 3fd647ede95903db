/*
 * Keeps a registry of holders: a doubly linked list with the newest at the head, a count, and a
 * map from script value to holder, all reached through holders(). Constructing a holder links it,
 * maps the value to it and protects the value in the global context; releaseScriptObject removes
 * the map entry and the protection, and the destructor runs it before unlinking. toCoreObject and
 * toScriptFunctionHolder turn a script value into a native, reusing an attached native or a mapped
 * holder before making a new one, and ScriptFunctionHolder::call runs a held function in a script
 * turn.
 */
#include "runtime/script/ScriptHolder.h"

#include <unordered_map>

#include "runtime/script/ScriptContextHost.h"
#include "runtime/script/ScriptConvert.h"
#include "runtime/script/ScriptTurnLimit.h"
#include "runtime/script/ValueWords.h"

namespace velmo {

namespace {

// Main thread only, like the holders themselves.
struct HolderRegistry {
    ScriptHolder* head = nullptr;
    size_t count = 0;
    std::unordered_map<JSValueRef, ScriptHolder*> map;
};

HolderRegistry& holders() {
    // Allocated once and never deleted, so holders destroyed during static teardown still find the
    // registry.
    static auto* registry = new HolderRegistry;
    return *registry;
}

}  // namespace

ScriptHolder::ScriptHolder(JSContextRef ctx, JSObjectRef value) {
    HolderRegistry& r = holders();
    next = r.head;
    if (r.head)
        r.head->prev = this;
    r.head = this;
    ++r.count;
    setScriptRefCount(1);
    JSGlobalContextRef global = JSContextGetGlobalContext(ctx);
    // A second holder for the same value replaces the first in the map; releaseScriptObject
    // therefore erases an entry only when it still names this holder.
    r.map[value] = this;
    JSValueProtect(global, value);
    setHeldValue(global, value);
}

ScriptHolder::~ScriptHolder() {
    // The value is let go first, while the holder is still linked, and only then is the holder
    // unlinked.
    releaseScriptObject();
    HolderRegistry& r = holders();
    if (prev)
        prev->next = next;
    else
        r.head = next;
    if (next)
        next->prev = prev;
    --r.count;
    setScriptRefCount(0);
}

void ScriptHolder::releaseScriptObject() {
    JSObjectRef value = scriptObject();
    // Null after a context teardown or an earlier release, so calling this twice is harmless.
    if (!value)
        return;
    JSGlobalContextRef ctx = scriptContext();
    HolderRegistry& r = holders();
    auto it = r.map.find(value);
    if (it != r.map.end() && it->second == this)
        r.map.erase(it);
    // The holder forgets the value before unprotecting it, so holdsValue is false from here on.
    setHeldValue(nullptr, nullptr);
    JSValueUnprotect(ctx, value);
}

void ScriptHolder::notifyContextDestroyed() {
    HolderRegistry& r = holders();
    // Each release erases its own map entry; the clear below removes any entry left under a
    // replaced holder.
    for (ScriptHolder* h = r.head; h; h = h->next)
        h->releaseScriptObject();
    r.map.clear();
}

ScriptHolder* ScriptHolder::find(JSValueRef value) {
    HolderRegistry& r = holders();
    auto it = r.map.find(value);
    return it == r.map.end() ? nullptr : it->second;
}

size_t ScriptHolder::count() {
    return holders().count;
}

ScriptValue ScriptFunctionHolder::call(uint32_t resultType, CoreObject* thisObject, uint32_t argc,
                                       const ScriptValue* args) {
    JSObjectRef function = scriptObject();
    // A holder emptied by a context teardown calls nothing.
    if (!function)
        return ScriptValue::undefined();
    JSGlobalContextRef ctx = scriptContext();
    JsValueArray argv(ctx, argc);
    // Arguments are copied and converted; the caller's values are left unchanged.
    for (uint32_t i = 0; i < argc; ++i)
        argv.set(i, args[i]);
    JSObjectRef self = thisObject ? getScriptObject(ctx, thisObject) : nullptr;
    JSValueRef exception = nullptr;
    JSValueRef result = nullptr;
    runScriptTurn(ctx,
                  [&] { result = JSObjectCallAsFunction(ctx, function, self, argv.size(), argv.data(), &exception); });
    if (exception) {
        reportUncaughtException(ctx, exception);
        // With an exception, the null result converts to the empty form of resultType.
        result = nullptr;
    }
    return jsValueToScriptValueAs(ctx, resultType, result);
}

// ---------------------------------------------------------------------------------------------

CoreObject* toCoreObject(JSContextRef ctx, JSValueRef value) {
    // Each path hands the caller one reference: an existing native or holder is retained, and a
    // new holder starts with a count of 1.
    if (!jsValueIsObject(ctx, value))
        return nullptr;
    JSObjectRef object = const_cast<JSObjectRef>(value);
    // An object carrying private data is the script object of a native, which is returned
    // directly.
    if (CoreObject* native = static_cast<CoreObject*>(JSObjectGetPrivate(object))) {
        native->retain();
        return native;
    }
    if (ScriptHolder* holder = ScriptHolder::find(value)) {
        holder->retain();
        return holder;
    }
    // Functions get the function kind, so that call can run them later.
    if (JSObjectIsFunction(ctx, object))
        return new ScriptFunctionHolder(ctx, object);
    return new ScriptObjectHolder(ctx, object);
}

ScriptFunctionHolder* toScriptFunctionHolder(JSContextRef ctx, JSValueRef value) {
    if (!jsValueIsObject(ctx, value))
        return nullptr;
    JSObjectRef object = const_cast<JSObjectRef>(value);
    if (!JSObjectIsFunction(ctx, object))
        return nullptr;
    if (ScriptHolder* holder = ScriptHolder::find(value)) {
        // A value already mapped to a non-function holder gives null rather than a second holder.
        if (!isNativeOf<ScriptFunctionHolder>(holder))
            return nullptr;
        holder->retain();
        return static_cast<ScriptFunctionHolder*>(holder);
    }
    return new ScriptFunctionHolder(ctx, object);
}

}  // namespace velmo
