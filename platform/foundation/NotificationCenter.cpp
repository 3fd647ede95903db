/*
 * Keeps a list of observer entries, each a block under one name or under the empty name for every
 * name. post copies the matching entries while holding the mutex and calls them after releasing
 * it. The entries are shared pointers, so a copied entry outlives its removal from the list.
 * removeObserver marks the entry removed under the same mutex, so a delivery that already holds
 * the copy skips it. Tokens come from a counter that starts at 1 and is only advanced under the
 * lock.
 */
#include "platform/foundation/NotificationCenter.h"

#include <atomic>

namespace velmo::platform {

struct NotificationCenter::Entry {
    ObserverId id;
    std::string name;
    Block block;
    // Atomic because post reads it after releasing the mutex, while removeObserver may set it from
    // another thread.
    std::atomic<bool> removed{false};
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter();  // lives for the process
    return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const std::string& name, Block block) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->block = std::move(block);
    std::lock_guard<std::mutex> lock(mutex);
    entry->id = nextId++;
    entries.push_back(entry);
    return entry->id;
}

void NotificationCenter::removeObserver(ObserverId id) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if ((*it)->id == id) {
            (*it)->removed.store(true);
            entries.erase(it);
            return;
        }
    }
}

void NotificationCenter::post(const std::string& name, Value::Dictionary userInfo, const void* object) {
    std::vector<std::shared_ptr<Entry>> receivers;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& entry : entries)
            if (entry->name.empty() || entry->name == name)
                receivers.push_back(entry);
    }
    // Observers run without the lock, so they may post, add and remove.
    Notification notification{name, std::move(userInfo), object};
    for (const auto& entry : receivers)
        if (!entry->removed.load() && entry->block)
            entry->block(notification);
}

}  // namespace velmo::platform
