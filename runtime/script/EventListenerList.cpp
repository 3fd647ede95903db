/*
 * Keeps each (callback, this-object) pair with one script reference on the callback and on a
 * non-null this-object, taken in add and given back in remove or clear; dispatch calls a copy of
 * the list under ordinary references instead.
 */
#include "runtime/script/EventListenerList.h"

#include <algorithm>

namespace velmo {

bool EventListenerList::contains(const Listener& l) const {
    return std::find(listeners.begin(), listeners.end(), l) != listeners.end();
}

void EventListenerList::add(ScriptFunctionHolder* callback, CoreObject* thisObject) {
    // The duplicate check comes before the retains, so a pair holds exactly one script reference
    // each, which the single release in remove balances.
    if (!callback || contains({callback, thisObject}))
        return;
    if (thisObject)
        thisObject->scriptRetain();
    callback->scriptRetain();
    listeners.emplace_back(callback, thisObject);
}

void EventListenerList::remove(ScriptFunctionHolder* callback, CoreObject* thisObject) {
    if (!callback)
        return;
    auto it = std::find(listeners.begin(), listeners.end(), Listener{callback, thisObject});
    if (it == listeners.end())
        return;
    listeners.erase(it);
    callback->scriptRelease();
    if (thisObject)
        thisObject->scriptRelease();
}

void EventListenerList::clear() {
    std::vector<Listener> old;
    // The list is emptied before any release runs, so code reached through a release finds no pair
    // left to release again.
    old.swap(listeners);
    for (const Listener& l : old) {
        l.first->scriptRelease();
        if (l.second)
            l.second->scriptRelease();
    }
}

void EventListenerList::dispatch(uint32_t argc, const ScriptValue* args) {
    // The copy holds references: a listener removed (and its holder freed) during the dispatch
    // cannot leave an address that a newly added listener might reuse.
    std::vector<Listener> snapshot = listeners;
    for (const Listener& l : snapshot) {
        l.first->retain();
        if (l.second)
            l.second->retain();
    }
    for (const Listener& l : snapshot) {
        // A pair removed by an earlier listener of this dispatch is skipped.
        if (contains(l))
            l.first->call(kScriptUndefined, l.second, argc, args);
    }
    for (const Listener& l : snapshot) {
        l.first->release();
        if (l.second)
            l.second->release();
    }
}

}  // namespace velmo
