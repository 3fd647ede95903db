#pragma once
// The base of every native object that scripts can see, and who keeps whom alive.
//
// A native (`CoreObject`) and its script object (a JavaScriptCore object whose private data is
// the native) find each other both ways. Two counts keep a native alive:
// - refCount: owning references from native code, plus one held by the script object while it
//   is attached; the virtual destructor runs when it reaches 0;
// - scriptRefCount: references that must also keep the script object alive; while it is 1 or
//   more and a script object is attached, that object is protected from collection.
// `ObjectRef` holds the first, `ScriptRef` both.
//
// A native gains its script object when scripts construct it (the class's constructor attaches
// it) or when native code first hands it to scripts (`getScriptObject`, which makes it lazily
// through the `createScriptObject` slot). A script object made by native code is protected, and
// its native held, until 5 presented frames have passed without another hand-out: a result a
// native call returns must survive until the script has stored it.
//
// Finalization never touches the engine. The engine's finalizers must not call into a context
// and may run on any thread, so the shared finalizer only unlinks the native from the dying
// object and queues it under a mutex; the main thread finishes the detach (live set, hand-out
// list, the script object's reference, possibly the destructor) when it drains the queue: once
// per tick, and before a context is torn down.
//
// Registries are process-wide and main-thread only, except the finalized queue: the live list
// of attached natives, the hand-out list, the frame counter, and the holder map and list of
// `ScriptHolder`. Without RTTI, each script-visible class names itself with VELMO_NATIVE_CLASS so
// bindings can refuse a native of the wrong class (see ScriptBinding.h).

#include <JavaScriptCore/JavaScript.h>

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace velmo {

// A native class's identity: its name and its base's identity. Compared by address.
struct NativeClass {
    const char* name;
    const NativeClass* base;
};

// Put first in the body of every script-visible native class; what follows it is public.
#define VELMO_NATIVE_CLASS(Type, Base)                                                      \
public:                                                                                    \
    using NativeSelf = Type;                                                               \
    static constexpr ::velmo::NativeClass kNativeClass{#Type, &Base::kNativeClass};        \
    const ::velmo::NativeClass* nativeClass() const override { return &kNativeClass; }

class CoreObject {
public:
    using NativeSelf = CoreObject;
    static constexpr NativeClass kNativeClass{"CoreObject", nullptr};
    virtual const NativeClass* nativeClass() const { return &kNativeClass; }

    CoreObject() = default;
    CoreObject(const CoreObject&) = delete;
    CoreObject& operator=(const CoreObject&) = delete;
    // Detaches a script object that is still attached.
    virtual ~CoreObject();

    // Makes and binds this native's script object (bindScriptObject with the class's script
    // class). The base has no script class and makes none.
    virtual void createScriptObject(JSContextRef context) {}

    // Whether this native is of the class `cls` or derives from it.
    bool isA(const NativeClass* cls) const {
        for (const NativeClass* c = nativeClass(); c; c = c->base) {
            if (c == cls)
                return true;
        }
        return false;
    }

    void retain() { ++refCount; }
    // refCount -= 1; the destructor runs at 0.
    void release();
    // Both counts += 1; protects an attached script object when scriptRefCount leaves 0.
    void scriptRetain();
    // Both counts -= 1; unprotects an attached script object when scriptRefCount reaches 0.
    void scriptRelease();

    // Stores the script object and its global context, adds the script object's reference,
    // protects it when scriptRefCount is 1 or more, and enters the live list.
    void attachScriptObject(JSContextRef context, JSObjectRef object);
    // Unlinks the script object (private cleared, protection dropped), leaves the hand-out
    // list and the live list and drops the script object's reference, which may destroy this
    // native. Does nothing without a script object.
    void detachScriptObject();

    JSObjectRef scriptObject() const { return object.load(std::memory_order_relaxed); }
    JSGlobalContextRef scriptContext() const { return context; }
    int32_t refCountForTesting() const { return refCount; }
    int32_t scriptRefCountForTesting() const { return scriptRefCount; }
    uint32_t handOutStamp() const { return stamp; }
    bool inHandOutList() const { return handOutIndex != kNotHandedOut; }

protected:
    // For ScriptHolder, which keeps its plain script value here without attaching it.
    void setHeldValue(JSGlobalContextRef ctx, JSObjectRef value) {
        context = ctx;
        object.store(value, std::memory_order_relaxed);
    }
    void setScriptRefCount(int32_t n) { scriptRefCount = n; }

private:
    friend struct ScriptObjectRegistry;
    friend JSObjectRef getScriptObject(JSContextRef context, CoreObject* native);
    friend void finalizeScriptObject(JSObjectRef object);
    static constexpr uint32_t kNotHandedOut = UINT32_MAX;

    // Written by the finalizer, possibly on another thread: the dying object is unlinked here
    // first so the main thread never hands it out again.
    std::atomic<JSObjectRef> object{nullptr};
    JSGlobalContextRef context = nullptr;
    int32_t refCount = 1;
    int32_t scriptRefCount = 0;
    uint32_t stamp = 0;
    uint32_t handOutIndex = kNotHandedOut;
    // Live list links; inLive marks membership (a re-attached native stays in once).
    CoreObject* livePrev = nullptr;
    CoreObject* liveNext = nullptr;
    bool inLive = false;
};

// Whether `native` is of class T (or derives from it). T must declare VELMO_NATIVE_CLASS
// itself: an identity inherited from its base would let a base object pass as a T.
template <class T>
inline bool isNativeOf(const CoreObject* native) {
    static_assert(std::is_same_v<typename T::NativeSelf, T>,
                  "the class must declare its own identity with VELMO_NATIVE_CLASS");
    return native && (std::is_same_v<T, CoreObject> || native->isA(&T::kNativeClass));
}

// `native` as a T when it is of class T (or derives from it), else null: the checked downcast
// between native classes, which carry no type information.
template <class T>
inline T* nativeCast(CoreObject* native) {
    return isNativeOf<T>(native) ? static_cast<T*>(native) : nullptr;
}

// The native behind a script object when it is of class T, else null (also for objects of no
// class, plain values and detached objects). Asks nothing of the engine's lock.
template <class T>
inline T* nativeOf(JSObjectRef object) {
    if (!object)
        return nullptr;
    CoreObject* native = static_cast<CoreObject*>(JSObjectGetPrivate(object));
    return isNativeOf<T>(native) ? static_cast<T*>(native) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Counted pointers

// Holds refCount. Assignment adds the new reference before dropping the old one.
template <class T>
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(T* p) : ptr(p) {
        if (ptr)
            ptr->retain();
    }
    ObjectRef(const ObjectRef& other) : ObjectRef(other.ptr) {}
    ObjectRef(ObjectRef&& other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
    ~ObjectRef() {
        if (ptr)
            ptr->release();
    }
    ObjectRef& operator=(T* p) {
        if (p)
            p->retain();
        T* old = ptr;
        ptr = p;
        if (old)
            old->release();
        return *this;
    }
    ObjectRef& operator=(const ObjectRef& other) { return *this = other.ptr; }
    ObjectRef& operator=(ObjectRef&& other) noexcept {
        if (this != &other) {
            T* old = ptr;
            ptr = other.ptr;
            other.ptr = nullptr;
            if (old)
                old->release();
        }
        return *this;
    }
    // Takes over a reference the caller already owns (a new object, a toCoreObject result).
    static ObjectRef adopt(T* p) {
        ObjectRef r;
        r.ptr = p;
        return r;
    }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    explicit operator bool() const { return ptr != nullptr; }

private:
    T* ptr = nullptr;
};

// Holds both counts. Assigning the object already held does nothing.
template <class T>
class ScriptRef {
public:
    ScriptRef() = default;
    ScriptRef(T* p) : ptr(p) {
        if (ptr)
            ptr->scriptRetain();
    }
    ScriptRef(const ScriptRef& other) : ScriptRef(other.ptr) {}
    ~ScriptRef() {
        if (ptr)
            ptr->scriptRelease();
    }
    ScriptRef& operator=(T* p) {
        if (p == ptr)
            return *this;
        if (p)
            p->scriptRetain();
        T* old = ptr;
        ptr = p;
        if (old)
            old->scriptRelease();
        return *this;
    }
    ScriptRef& operator=(const ScriptRef& other) { return *this = other.ptr; }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }

private:
    T* ptr = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Script objects of natives

// When the native exists and has no script object yet, makes an object of the class with the
// native as private data and attaches it. Every createScriptObject of a script class uses it.
void bindScriptObject(JSContextRef context, JSClassRef cls, CoreObject* native);

// The finalizer of every script class: unlinks the native from the dying object and queues it
// for drainFinalizedScriptObjects. Calls nothing that takes a context.
void finalizeScriptObject(JSObjectRef object);

// Finishes the detach of every native whose script object the engine has finalized; may run
// destructors. Main thread: once per tick, and before a context is torn down. Returns how many
// finalizations it completed.
size_t drainFinalizedScriptObjects();

// The native's script object for handing to scripts; null for a null native or a native of no
// script class. Stamps the hand-out with the frame counter; an object made here joins the
// hand-out list (protected, native held) until releaseAgedScriptObjects lets it go.
JSObjectRef getScriptObject(JSContextRef context, CoreObject* native);

// The native for a script value, with one reference for the caller: null for a value that is
// no object; the private native of a class instance; otherwise the ScriptHolder that stands for
// the plain object or function (made on first use, then shared).
CoreObject* toCoreObject(JSContextRef context, JSValueRef value);
class ScriptFunctionHolder;
// As toCoreObject, for functions only; any other value gives null.
ScriptFunctionHolder* toScriptFunctionHolder(JSContextRef context, JSValueRef value);

// ---------------------------------------------------------------------------------------------
// Hand-out aging. The player calls advanceScriptFrame after every presented frame.

// Releases the natives handed out 5 or more frames ago, then counts the frame.
void advanceScriptFrame();
// Keeps each hand-out younger than 5 frames; releases the others.
void releaseAgedScriptObjects();
// Empties the hand-out list, releasing every native in it (engine start and teardown).
void releaseAllHandedOutObjects();
uint32_t scriptFrameCounter();
// Engine start: the counter starts again from 0.
void resetScriptFrameCounter();
// Frames a hand-out is held for.
constexpr uint32_t kHandOutFrames = 5;

// ---------------------------------------------------------------------------------------------
// Context teardown

// Detaches every native that still has a script object (after draining the finalized queue).
void destroyAllScriptObjects();
// The whole teardown of the script objects of a context about to be released, in order:
// drain, destroyAllScriptObjects, ScriptHolder::notifyContextDestroyed,
// releaseAllHandedOutObjects. The engine calls it before JSGlobalContextRelease and
// drainFinalizedScriptObjects after.
void releaseScriptObjectsForTeardown();

// Sizes of the registries, for tests and diagnostics.
size_t liveScriptObjectCount();
size_t handedOutObjectCount();
size_t pendingFinalizedCount();

}  // namespace velmo
