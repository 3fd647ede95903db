/*
 * Keeps the process-wide bookkeeping that links natives to their script objects: a doubly linked
 * live list of attached natives, a hand-out list that each native indexes into, a frame counter,
 * and a mutex-guarded queue of finalized natives. Attaching a script object enters the live list.
 * getScriptObject makes a missing object, retains the native and appends it to the hand-out list,
 * and advanceScriptFrame sweeps out hand-outs older than kHandOutFrames. The engine's finalizer
 * only nulls the native's object pointer and queues the native; drainFinalizedScriptObjects
 * finishes each detach on the main thread.
 */
#include "runtime/script/CoreObject.h"

#include <mutex>
#include <utility>
#include <vector>

#include "runtime/script/ScriptHolder.h"
#include "runtime/script/ScriptPrototypes.h"

namespace velmo {

// The process-wide registries. Main thread only, except `finalized`, which the finalizer fills.
struct ScriptObjectRegistry {
    CoreObject* liveHead = nullptr;
    size_t liveCount = 0;
    std::vector<CoreObject*> handOut;
    uint32_t frameCounter = 0;

    std::mutex finalizedMutex;
    std::vector<CoreObject*> finalized;

    // A native already in the list is not linked twice, so a re-attached native keeps its single
    // entry.
    static void addLive(CoreObject* n) {
        if (n->inLive)
            return;
        ScriptObjectRegistry& r = get();
        n->inLive = true;
        n->livePrev = nullptr;
        n->liveNext = r.liveHead;
        if (r.liveHead)
            r.liveHead->livePrev = n;
        r.liveHead = n;
        ++r.liveCount;
    }
    // Unlinking takes constant time; when the native has no predecessor, the head moves on to its
    // successor.
    static void removeLive(CoreObject* n) {
        if (!n->inLive)
            return;
        ScriptObjectRegistry& r = get();
        if (n->livePrev)
            n->livePrev->liveNext = n->liveNext;
        else
            r.liveHead = n->liveNext;
        if (n->liveNext)
            n->liveNext->livePrev = n->livePrev;
        n->livePrev = n->liveNext = nullptr;
        n->inLive = false;
        --r.liveCount;
    }
    static void appendHandOut(CoreObject* n) {
        ScriptObjectRegistry& r = get();
        // The index stored on the native lets removeHandOut find its slot without searching.
        n->handOutIndex = static_cast<uint32_t>(r.handOut.size());
        r.handOut.push_back(n);
    }
    // Removes the native from the hand-out list (the last entry takes its place); true when it
    // was there. The caller then drops the list's script reference.
    static bool removeHandOut(CoreObject* n) {
        if (n->handOutIndex == CoreObject::kNotHandedOut)
            return false;
        ScriptObjectRegistry& r = get();
        uint32_t i = n->handOutIndex;
        assert(i < r.handOut.size() && r.handOut[i] == n);
        // Swap-with-last removal. From [A,B,C], removing A gives [C,B] with C at index 0. When n
        // is itself the last entry, it is written over itself and popped, and the kNotHandedOut
        // write below still marks it out.
        CoreObject* last = r.handOut.back();
        r.handOut[i] = last;
        last->handOutIndex = i;
        r.handOut.pop_back();
        n->handOutIndex = CoreObject::kNotHandedOut;
        return true;
    }
    // The hand-out list is taken away before anything is released, so destructors that run
    // meanwhile see a consistent list.
    template <class Keep>
    static void sweepHandOut(Keep keep) {
        ScriptObjectRegistry& r = get();
        // Swapping leaves r.handOut empty; reserving the old capacity means the kept natives are
        // pushed back without regrowth.
        std::vector<CoreObject*> old;
        old.swap(r.handOut);
        r.handOut.reserve(old.capacity());
        std::vector<CoreObject*> released;
        for (CoreObject* n : old) {
            // Kept natives get new indices in the compacted list, and their order is preserved.
            if (keep(n)) {
                n->handOutIndex = static_cast<uint32_t>(r.handOut.size());
                r.handOut.push_back(n);
            } else {
                n->handOutIndex = CoreObject::kNotHandedOut;
                released.push_back(n);
            }
        }
        // scriptRelease may run a destructor that reaches this list through detachScriptObject. By
        // this point each released native is already marked kNotHandedOut and each kept one has
        // its correct index.
        for (CoreObject* n : released)
            n->scriptRelease();
    }

    // Completes the detach of a native whose script object the engine finalized.
    static void completeFinalized(CoreObject* n) {
        if (!n->scriptObject()) {
            // Not re-attached since: the list entries belong to the dead object.
            n->context = nullptr;
            // scriptObject() is already null here, so this scriptRelease drops counts without
            // unprotecting anything.
            if (removeHandOut(n))
                n->scriptRelease();
            removeLive(n);
        }
        n->release();  // the dead object's reference
    }

    static ScriptObjectRegistry& get() {
        // Allocated once and never freed, so the registry stays usable however late a native is
        // released.
        static ScriptObjectRegistry* registry = new ScriptObjectRegistry;
        return *registry;
    }
};

// ---------------------------------------------------------------------------------------------
// CoreObject

CoreObject::~CoreObject() {
    detachScriptObject();
}

void CoreObject::release() {
    assert(refCount > 0);
    if (--refCount == 0)
        delete this;
}

void CoreObject::scriptRetain() {
    // Protection follows only the 0 to 1 step of scriptRefCount, so an object is protected once
    // however many ScriptRefs hold the native. Without an attached object, attachScriptObject
    // protects it later.
    if (scriptRefCount++ == 0) {
        if (JSObjectRef obj = scriptObject())
            JSValueProtect(context, obj);
    }
    ++refCount;
}

void CoreObject::scriptRelease() {
    assert(scriptRefCount > 0);
    // Unprotects only on the 1 to 0 step, matching scriptRetain; refCount drops every time, which
    // may delete the native.
    if (--scriptRefCount == 0) {
        if (JSObjectRef obj = scriptObject())
            JSValueUnprotect(context, obj);
    }
    release();
}

void CoreObject::attachScriptObject(JSContextRef ctx, JSObjectRef obj) {
    assert(!scriptObject());
    context = JSContextGetGlobalContext(ctx);
    object.store(obj, std::memory_order_relaxed);
    // The attached object's own reference, which detachScriptObject or completeFinalized gives
    // back.
    ++refCount;
    // A native already held by ScriptRefs before it had an object gets its protection here, since
    // scriptRetain found nothing to protect.
    if (scriptRefCount >= 1)
        JSValueProtect(context, obj);
    ScriptObjectRegistry::addLive(this);
}

void CoreObject::detachScriptObject() {
    JSObjectRef obj = scriptObject();
    if (!obj)
        return;
    // With the private cleared, a later finalizeScriptObject on this object finds no native and
    // queues nothing.
    JSObjectSetPrivate(obj, nullptr);
    if (scriptRefCount > 0)
        JSValueUnprotect(context, obj);
    object.store(nullptr, std::memory_order_relaxed);
    context = nullptr;
    // A handed-out native also holds a scriptRetain, which is given back here. Since object is
    // already null, scriptRelease does not unprotect a second time.
    if (ScriptObjectRegistry::removeHandOut(this))
        scriptRelease();
    ScriptObjectRegistry::removeLive(this);
    release();  // the script object's reference; may destroy this native
}

// ---------------------------------------------------------------------------------------------
// Script objects

void bindScriptObject(JSContextRef ctx, JSClassRef cls, CoreObject* native) {
    // A native that already has an object is left alone, so a second bind never replaces the
    // first; a failed make attaches nothing.
    if (!native || native->scriptObject())
        return;
    JSObjectRef obj = makeScriptObject(ctx, cls, native);
    if (obj)
        native->attachScriptObject(ctx, obj);
}

void finalizeScriptObject(JSObjectRef obj) {
    CoreObject* native = static_cast<CoreObject*>(JSObjectGetPrivate(obj));
    if (!native)
        return;
    ScriptObjectRegistry& r = ScriptObjectRegistry::get();
    std::lock_guard<std::mutex> lock(r.finalizedMutex);
    // Only the attached object holds a reference to give back.
    JSObjectRef expected = obj;
    // The exchange succeeds only while the dying object is still the native's attached one; after
    // a re-attach the pointer differs and nothing is queued.
    if (native->object.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed))
        r.finalized.push_back(native);
}

size_t drainFinalizedScriptObjects() {
    ScriptObjectRegistry& r = ScriptObjectRegistry::get();
    size_t total = 0;
    for (;;) {
        std::vector<CoreObject*> batch;
        {
            std::lock_guard<std::mutex> lock(r.finalizedMutex);
            // The batch is processed after the lock is dropped, so finalizers that run during a
            // completion can take it.
            batch.swap(r.finalized);
        }
        if (batch.empty())
            return total;
        // Destructors may release script values and trigger more finalizations: loop.
        for (CoreObject* n : batch)
            ScriptObjectRegistry::completeFinalized(n);
        total += batch.size();
    }
}

JSObjectRef getScriptObject(JSContextRef ctx, CoreObject* native) {
    if (!native)
        return nullptr;
    uint32_t now = ScriptObjectRegistry::get().frameCounter;
    // An attached object is only restamped; a native joins the hand-out list only when its object
    // is made below.
    if (JSObjectRef obj = native->scriptObject()) {
        native->stamp = now;
        return obj;
    }
    // The base class makes no object; then null is returned, but the stamp is still set.
    native->createScriptObject(ctx);
    JSObjectRef obj = native->scriptObject();
    // The inHandOutList check keeps a native from gaining a second entry and a second
    // scriptRetain.
    if (obj && !native->inHandOutList()) {
        native->scriptRetain();
        ScriptObjectRegistry::appendHandOut(native);
    }
    native->stamp = now;
    return obj;
}

// ---------------------------------------------------------------------------------------------
// Hand-out aging

void releaseAgedScriptObjects() {
    uint32_t now = ScriptObjectRegistry::get().frameCounter;
    ScriptObjectRegistry::sweepHandOut(
        [now](CoreObject* n) { return now - n->handOutStamp() < kHandOutFrames; });
}

void advanceScriptFrame() {
    // Sweeping before counting means a hand-out stamped while the counter read f is released by
    // the call made when it reads f+5.
    releaseAgedScriptObjects();
    ++ScriptObjectRegistry::get().frameCounter;
}

void releaseAllHandedOutObjects() {
    ScriptObjectRegistry::sweepHandOut([](CoreObject*) { return false; });
}

uint32_t scriptFrameCounter() {
    return ScriptObjectRegistry::get().frameCounter;
}

void resetScriptFrameCounter() {
    ScriptObjectRegistry::get().frameCounter = 0;
}

// ---------------------------------------------------------------------------------------------
// Teardown

void destroyAllScriptObjects() {
    // Draining first completes already finalized natives, so their dead objects are not detached
    // here.
    drainFinalizedScriptObjects();
    ScriptObjectRegistry& r = ScriptObjectRegistry::get();
    // Loops on the head because each detach removes the head and may run destructors that change
    // the list.
    while (CoreObject* n = r.liveHead) {
        if (n->scriptObject()) {
            n->detachScriptObject();
        } else {
            // Finalized meanwhile by a destructor's own release: complete it instead.
            drainFinalizedScriptObjects();
            // If draining did not unlink n, it is unlinked here so the loop always advances.
            if (r.liveHead == n)
                ScriptObjectRegistry::removeLive(n);
        }
    }
}

void releaseScriptObjectsForTeardown() {
    destroyAllScriptObjects();
    ScriptHolder::notifyContextDestroyed();
    releaseAllHandedOutObjects();
}

size_t liveScriptObjectCount() {
    return ScriptObjectRegistry::get().liveCount;
}

size_t handedOutObjectCount() {
    return ScriptObjectRegistry::get().handOut.size();
}

size_t pendingFinalizedCount() {
    ScriptObjectRegistry& r = ScriptObjectRegistry::get();
    // Taken under the lock because the finalizer may push from another thread.
    std::lock_guard<std::mutex> lock(r.finalizedMutex);
    return r.finalized.size();
}

}  // namespace velmo
