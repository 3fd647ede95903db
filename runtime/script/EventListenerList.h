#pragma once
// The listeners of one event of a native: (callback, this-object) pairs, each kept with a script
// reference so neither the function nor the this-object's script object is collected while
// listening.

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/script/ScriptHolder.h"

namespace velmo {

class EventListenerList {
public:
    EventListenerList() = default;
    ~EventListenerList() { clear(); }
    EventListenerList(const EventListenerList&) = delete;
    EventListenerList& operator=(const EventListenerList&) = delete;

    // A null callback and a pair already present are ignored.
    void add(ScriptFunctionHolder* callback, CoreObject* thisObject);
    // Removes the first identical pair; a null callback or an absent pair does nothing.
    void remove(ScriptFunctionHolder* callback, CoreObject* thisObject);
    void clear();
    // Calls the listeners present when the dispatch starts, skipping those removed by an
    // earlier listener of the same dispatch; listeners added meanwhile wait for the next one.
    void dispatch(uint32_t argc, const ScriptValue* args);

    size_t size() const { return listeners.size(); }
    bool empty() const { return listeners.empty(); }

private:
    using Listener = std::pair<ScriptFunctionHolder*, CoreObject*>;
    bool contains(const Listener& l) const;

    std::vector<Listener> listeners;
};

}  // namespace velmo
