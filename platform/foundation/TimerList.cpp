/*
 * Holds every pending timer in one process-wide list guarded by a mutex. Entries are ordered by
 * (due time, id) for firing, and a second map from id to due time lets cancel find an entry
 * without a scan. Every function but nextAfter goes through list(), which also registers
 * discardAll with ProcessReset on first use. Functions taken out of the list are destroyed or run
 * only after the lock is released, so they may schedule or cancel timers themselves.
 */
#include "platform/foundation/TimerList.h"

#include "platform/foundation/ProcessReset.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmo::platform {

namespace {

struct List {
    std::mutex mutex;
    uint64_t lastId = 0;
    // Keyed by (due, id): earliest first, ties in scheduling order.
    std::map<std::pair<int64_t, uint64_t>, TimerList::Fire> entries;
    // Holds exactly the ids that are in entries; every insertion and removal touches both maps.
    std::unordered_map<uint64_t, int64_t> dueById;
};

List& list() {
    static List* l = new List();  // timers may be scheduled from threads still running at exit
    static const bool registered = ProcessReset::add(&TimerList::discardAll);
    (void)registered;
    return *l;
}

}  // namespace

uint64_t TimerList::schedule(int64_t dueNanos, Fire fire) {
    List& l = list();
    std::lock_guard<std::mutex> lock(l.mutex);
    // Pre-increment from 0 makes the first id 1, so 0 is never handed out.
    uint64_t id = ++l.lastId;
    l.entries.emplace(std::make_pair(dueNanos, id), std::move(fire));
    l.dueById.emplace(id, dueNanos);
    return id;
}

void TimerList::cancel(uint64_t id) {
    List& l = list();
    Fire dropped;  // destroyed outside the lock: its captures may schedule or cancel
    std::lock_guard<std::mutex> lock(l.mutex);
    auto due = l.dueById.find(id);
    if (due == l.dueById.end())
        return;
    auto entry = l.entries.find(std::make_pair(due->second, id));
    dropped = std::move(entry->second);
    l.entries.erase(entry);
    l.dueById.erase(due);
}

size_t TimerList::fireDue(int64_t now) {
    List& l = list();
    std::vector<Fire> due;
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        // upper_bound with the largest id takes every entry due at or before now. An entry that a
        // fire schedules during this pass waits for the next call, even when it is already due.
        auto end = l.entries.upper_bound(std::make_pair(now, UINT64_MAX));
        for (auto it = l.entries.begin(); it != end; ++it) {
            due.push_back(std::move(it->second));
            l.dueById.erase(it->first.second);
        }
        l.entries.erase(l.entries.begin(), end);
    }
    for (Fire& fire : due)
        fire();
    return due.size();
}

int64_t TimerList::nextDue() {
    List& l = list();
    std::lock_guard<std::mutex> lock(l.mutex);
    return l.entries.empty() ? -1 : l.entries.begin()->first.first;
}

void TimerList::discardAll() {
    List& l = list();
    // Declared before the lock, so the old entries are destroyed after the lock is released.
    std::map<std::pair<int64_t, uint64_t>, Fire> dropped;
    std::lock_guard<std::mutex> lock(l.mutex);
    dropped.swap(l.entries);
    l.dueById.clear();
}

int64_t TimerList::nextAfter(int64_t start, int64_t interval, int64_t now) {
    if (start > now)
        return start;
    // Strictly after now: start 100, interval 30, now 160 gives 100 + (60/30 + 1) * 30 = 190, and
    // now 130 gives 160.
    return start + ((now - start) / interval + 1) * interval;
}

}  // namespace velmo::platform
